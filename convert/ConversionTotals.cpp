// ConversionTotals: the run's counters and the summary line.
#include "convert/ConversionTotals.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

struct Totals {
    long tables = 0;
    long rows = 0;
    long versions = 0;
    long historiesKept = 0;
};

Totals& totals() {
    static Totals counted;
    return counted;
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

long ConversionTotals::historiesKept() {
    return totals().historiesKept;
}

std::string ConversionTotals::summary() {
    const double seconds = std::chrono::duration<double>(Clock::now() - kStart).count();
    return summary(tables(), rows(), versions(), seconds, historiesKept());
}

std::string ConversionTotals::summary(long tables, long rows, long versions, double seconds, long historiesKept) {
    char line[160];
    std::snprintf(line, sizeof line, "Converted %ld tables, %ld rows and %ld stored versions in %.1f s", tables, rows,
                  versions, seconds);
    std::string text = line;
    if (historiesKept > 0) {
        text += "; " + std::to_string(historiesKept) + " 6.1 " + (historiesKept == 1 ? "history" : "histories") + " kept";
    }
    return text + ".";
}
