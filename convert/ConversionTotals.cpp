// ConversionTotals: the run's counters and the summary line.
#include "convert/ConversionTotals.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
// Room for the seconds of any run, with one decimal (snprintf would cut what does not fit).
constexpr int kSecondsTextSize = 32;

struct Totals {
    long tables = 0;
    long rows = 0;
    long versions = 0;
    long takenUp = 0;
    long historiesKept = 0;
};

Totals& totals() {
    static Totals counted;
    return counted;
}

// count and the noun, singular for one.
std::string counted(long count, const char* one, const char* more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

// The process's start, as near as static initialisation comes to it.
const Clock::time_point kStart = Clock::now();

}  // namespace

void ConversionTotals::tableDone(int rows) {
    ++totals().tables;
    totals().rows += rows;
}

void ConversionTotals::versionStored() {
    ++totals().versions;
}

void ConversionTotals::versionTakenUp() {
    ++totals().takenUp;
}

void ConversionTotals::historyKept() {
    ++totals().historiesKept;
}

long ConversionTotals::tables() {
    return totals().tables;
}

long ConversionTotals::rows() {
    return totals().rows;
}

long ConversionTotals::versions() {
    return totals().versions;
}

long ConversionTotals::takenUp() {
    return totals().takenUp;
}

long ConversionTotals::historiesKept() {
    return totals().historiesKept;
}

std::string ConversionTotals::summary() {
    const double seconds = std::chrono::duration<double>(Clock::now() - kStart).count();
    return summary(tables(), rows(), versions(), seconds, historiesKept(), takenUp());
}

std::string ConversionTotals::summary(long tables, long rows, long versions, double seconds, long historiesKept,
                                      long takenUp) {
    char secondsText[kSecondsTextSize];
    std::snprintf(secondsText, sizeof secondsText, "%.1f", seconds);
    std::string text = "Converted " + counted(tables, "table", "tables") + ", " + counted(rows, "row", "rows") +
                       " and " + counted(versions, "stored version", "stored versions") + " in " + secondsText + " s";
    if (takenUp > 0) text += "; " + std::to_string(takenUp) + " taken up from an earlier run";
    if (historiesKept > 0) text += "; " + counted(historiesKept, "6.1 history", "6.1 histories") + " kept";
    return text + ".";
}
