// ConversionTotals: what one run converted, for the line at the end of a successful run:
//     Converted 12 tables, 1234 rows and 56 stored versions in 3.4 s.
// then, when versions an earlier run had stored were taken up as they were, their number:
//     Converted 12 tables, 1234 rows and 1 stored version in 3.4 s; 55 taken up from an earlier run.
// and, when the clean-up kept 6.1 edit histories (one holding a version that was not
// converted, or one that cannot be read; convert/app/OldFiles.h), their number last:
//     Converted 12 tables, 1234 rows and 56 stored versions in 3.4 s; 2 6.1 histories kept.
// A count of one takes the singular ("1 table", "1 row", "1 stored version").
// The tables and their rows are counted as each table step ends (convert/TableProgress.h),
// the stored versions as each is stored in its compressed history (a version that 6.1 kept
// compressed already counts as stored), the versions taken up as each is found in a
// compressed history that an earlier conversion made beside its 6.1 edit history, the kept
// histories as each is decided; the time runs from the start of the process.
//
// Process-wide counters, on the main thread.
#pragma once

#include <string>

class ConversionTotals {
public:
    static void tableDone(int rows);
    static void versionStored();
    static void versionTakenUp();
    static void historyKept();

    static long tables();
    static long rows();
    static long versions();
    static long takenUp();
    static long historiesKept();
    // The line above, with the time since the start of the process.
    static std::string summary();
    // The line for the given totals and seconds.
    static std::string summary(long tables, long rows, long versions, double seconds, long historiesKept = 0,
                               long takenUp = 0);
};
