// The file store of the sample 6.1 repository (support/SampleRepository.h says what it holds):
// every stored version with its history and every working file, their 6.1 bytes and the bytes
// a complete conversion leaves. Paths are relative to the repository directory.
//
// Items files and "phases" files are written as text from their formats: an items file is the
// header "@(#)ITEMS 1.1", the number of work items, six lines per work item (its identifier,
// its item's, scope, reuse count, creation and update time) and, unless the scope is 2, its
// property block (the number of properties; per property its name, the number of value lines,
// the value lines, the number of item references and per reference its item type, scope, name
// begin, name length and qualifier identifier). A "phases" file is a custom text file of one
// phase name per record; its rewrite keeps one line per record with every '/' made '_' and
// drops comments.
#pragma once

#include "support/SampleRepository.h"

#include <vector>

namespace sample {

struct SampleFileStore {
    std::vector<StoredVersion> versions;
    std::vector<WorkingFile> workingFiles;
};

SampleFileStore sampleFileStore(const SampleOptions& options);

}  // namespace sample
