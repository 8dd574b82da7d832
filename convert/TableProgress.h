// TableProgress: the row count of one table being restored or converted, shown on a terminal.
//
// When standard error is a terminal and a table takes longer than the delay (the setting
// ZQ_progress_delay in milliseconds, default 2000), one line "  <table>: <n> rows" shows its
// inserted rows so far; it is rewritten in place (carriage return, the text, erase to the end
// of the line) at most every kRewriteMs and erased when the table ends, so it leaves nothing
// among the program's other lines. When standard error is not a terminal nothing is written.
// Every table's rows, shown or not, are added to the run's totals (convert/ConversionTotals.h)
// when it ends.
//
// One per table, on the main thread; the table's step keeps it for as long as it inserts.
#pragma once

#include "base/String.h"

#include <chrono>

class TableProgress {
public:
    // Rewrites of the line are at least this far apart.
    static constexpr int kRewriteMs = 250;
    // The delay without a setting.
    static constexpr int kDefaultDelayMs = 2000;

    explicit TableProgress(const String& table);
    TableProgress(const TableProgress&) = delete;
    TableProgress& operator=(const TableProgress&) = delete;
    // end().
    ~TableProgress();

    // Counts one inserted row and shows the count when it is time to.
    void rowDone();
    // Erases the line when it is shown and adds the table to the totals; later calls do
    // nothing.
    void end();

    int rows() const { return rows_; }

    // Whether the line is shown at all: standard error is a terminal (looked at once).
    static bool onTerminal();
    // The delay: ZQ_progress_delay when it holds a number of 0 or more, else the default.
    static int delayMs();

private:
    using Clock = std::chrono::steady_clock;

    void show();

    String table_;
    int rows_ = 0;
    bool active_;
    bool shown_ = false;
    bool ended_ = false;
    Clock::time_point next_;
};
