// ConversionTotals: what one run converted, for the line at the end of a successful run:
//     Converted 12 tables, 1234 rows and 56 stored versions in 3.4 s.
// The tables and their rows are counted as each table step ends (convert/TableProgress.h),
// the stored versions as each is stored in its compressed history; the time runs from the
// start of the process.
//
// Process-wide counters, on the main thread.
#pragma once

#include <string>

class ConversionTotals {
public:
    static void tableDone(int rows);
    static void versionStored();

    static long tables();
    static long rows();
    static long versions();
    // The line above, with the time since the start of the process.
    static std::string summary();
    // The line for the given totals and seconds.
    static std::string summary(long tables, long rows, long versions, double seconds);
};
