// The rows of the sample 6.1 repository's dump files (support/SampleRepository.h says what they
// hold): per table base name, the rows of the corporate tables and of each project's tables,
// for the options given. A table without rows is written as a dump of the header alone.
#pragma once

#include "support/SampleLayouts.h"
#include "support/SampleRepository.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sample {

// The rows of a set of tables, by table base name, each table's rows in dump order.
using TableRows = std::map<std::string, std::vector<Row>>;

TableRows corporateRows(const SampleOptions& options);
TableRows projectTwoRows(const SampleOptions& options);

// Project one's tables hold, each in this order, their own rows, the copies of a scaled sample
// (SampleOptions::extraRows) and the rows of its added files (extraDeactivatedVersions).
TableRows projectOneOwnRows(const SampleOptions& options);
TableRows addedFileRows(const SampleOptions& options);

// The copies of a scaled sample, spread evenly over project one's tables but those that
// SampleRepository.h names, each a copy of its table's first own row. A copy is made when
// asked for, so that a sample of millions of rows is written without holding them.
class CopiedRows {
public:
    CopiedRows(const TableRows& ownRows, const SampleOptions& options);

    // The number of copies of table.
    int count(const std::string& table) const;
    // Copy number (from 1 to count) of table.
    Row copy(const std::string& table, int number) const;

private:
    struct Copies {
        Row original;
        int count;
        std::uint32_t firstSequence;  // of the identifiers of the first copy
        int identifiers;              // that each copy takes
    };
    std::map<std::string, Copies> copies_;
};

// Project one's rows: the three parts above in one, for samples small enough to hold.
TableRows projectOneRows(const SampleOptions& options);

// The number of rows of every dump of the sample.
long sampleRowCount(const SampleOptions& options);

// The number of files a scaled sample adds, and the versions of one of them.
int extraFileCount(const SampleOptions& options);
int extraVersionCount(const SampleOptions& options, int file);

}  // namespace sample
