// ConversionTotals: what one run converted, for the line at the end of a successful run:
//     Converted 12 tables, 1234 rows and 56 stored versions in 3.4 s.
// and, when the clean-up kept 6.1 edit histories (one holding a version that was not
// converted, or one that cannot be read; convert/app/OldFiles.h), their number after it:
//     Converted 12 tables, 1234 rows and 56 stored versions in 3.4 s; 2 6.1 histories kept.
// The tables and their rows are counted as each table step ends (convert/TableProgress.h),
// the stored versions as each is stored in its compressed history, the kept histories as each
// is decided; the time runs from the start of the process.
//
// Process-wide counters, on the main thread.
#pragma once

#include <string>

class ConversionTotals {
public:
    static void tableDone(int rows);
    static void versionStored();
    static void historyKept();

    static long tables();
    static long rows();
    static long versions();
    static long historiesKept();
    // The line above, with the time since the start of the process.
    static std::string summary();
    // The line for the given totals and seconds.
    static std::string summary(long tables, long rows, long versions, double seconds, long historiesKept = 0);
};
