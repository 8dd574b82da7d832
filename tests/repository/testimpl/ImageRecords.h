#pragma once
// The class records every repository image starts with: the controlled-object chain.

#include <initializer_list>
#include <string>
#include <vector>

namespace repositorytest {

inline const std::vector<std::string> kControlledChain = {"RepositoryObject", "PropertyObject",
                                                          "Controlled", "ControlledObject"};

// The controlled-object chain followed by the given class records.
inline std::vector<std::string> chainThen(std::initializer_list<const char*> more) {
    std::vector<std::string> names = kControlledChain;
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

}  // namespace repositorytest
