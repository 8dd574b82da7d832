// TableProgress: the in-place row count on standard error's terminal.
#include "convert/TableProgress.h"

#include "base/ZQEnvironment.h"
#include "base/ZQVar.h"
#include "convert/ConversionTotals.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kDelaySetting[] = "ZQ_progress_delay";
// Back to the line's start; erase from the cursor to the line's end.
constexpr char kLineStart[] = "\r";
constexpr char kEraseToEnd[] = "\033[K";

}  // namespace

bool TableProgress::onTerminal() {
    static const bool terminal = ::isatty(STDERR_FILENO) != 0;
    return terminal;
}

int TableProgress::delayMs() {
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(kDelaySetting);
    if (setting == nullptr) return kDefaultDelayMs;
    char* end = nullptr;
    const long value = std::strtol(setting->value().chars(), &end, 10);
    if (end == setting->value().chars() || *end != '\0' || value < 0) return kDefaultDelayMs;
    return static_cast<int>(value);
}

TableProgress::TableProgress(const String& table) : table_(table), active_(onTerminal()) {
    if (active_) next_ = Clock::now() + std::chrono::milliseconds(delayMs());
}

TableProgress::~TableProgress() {
    end();
}

void TableProgress::rowDone() {
    ++rows_;
    if (!active_) return;
    const Clock::time_point now = Clock::now();
    if (now < next_) return;
    next_ = now + std::chrono::milliseconds(kRewriteMs);
    show();
}

void TableProgress::show() {
    // What the program wrote to standard output comes first on a shared terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s  %s: %d rows%s", kLineStart, table_.chars(), rows_, kEraseToEnd);
    std::fflush(stderr);
    shown_ = true;
}

void TableProgress::end() {
    if (ended_) return;
    ended_ = true;
    ConversionTotals::tableDone(rows_);
    if (!shown_) return;
    std::fprintf(stderr, "%s%s", kLineStart, kEraseToEnd);
    std::fflush(stderr);
}
