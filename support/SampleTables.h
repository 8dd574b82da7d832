// The rows of the sample 6.1 repository's dump files (support/SampleRepository.h says what they
// hold): per table base name, the rows of the corporate tables and of each project's tables,
// for the options given. A table without rows is written as a dump of the header alone.
#pragma once

#include "support/SampleLayouts.h"
#include "support/SampleRepository.h"

#include <map>
#include <string>
#include <vector>

namespace sample {

// The rows of a set of tables, by table base name, each table's rows in dump order.
using TableRows = std::map<std::string, std::vector<Row>>;

TableRows corporateRows(const SampleOptions& options);
TableRows projectOneRows(const SampleOptions& options);
TableRows projectTwoRows(const SampleOptions& options);

// The number of files a scaled sample adds, and the versions of one of them.
int extraFileCount(const SampleOptions& options);
int extraVersionCount(const SampleOptions& options, int file);

}  // namespace sample
