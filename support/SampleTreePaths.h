// The directory names of the sample 6.1 tree that its writers share, and the joining of a
// directory and a name into a path below it.
#pragma once

#include <string>

namespace sample {

// The history directory of an object's directory, and the items directory of a system.
constexpr char kBackup[] = "BACKUP";
constexpr char kItems[] = "items";

// directory/name; name alone when directory is empty (a path relative to the tree's root).
inline std::string joined(const std::string& directory, const std::string& name) {
    return directory.empty() ? name : directory + "/" + name;
}

}  // namespace sample
