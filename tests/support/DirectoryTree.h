// The whole contents of a directory tree for a test to compare: every entry below a root by its
// path relative to the root, a file with its bytes and a directory as "<dir>", so that two
// snapshots are equal exactly when no file was changed, removed or added.
#pragma once

#include "tests/support/TempDir.h"

#include <filesystem>
#include <map>
#include <string>

namespace testsupport {

inline std::map<std::string, std::string> treeOf(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        tree[relative] = entry.is_directory() ? "<dir>" : TempDir::read(entry.path().string());
    }
    return tree;
}

}  // namespace testsupport
