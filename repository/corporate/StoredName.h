// storedName: a name of the repository's objects (the corporate, its users, roles, groups,
// projects, models and custom files; a system version's file links, group links and saved
// groups) as it is stored and looked up: without white space, cut to kStoredNameLength
// characters.
#pragma once

#include "base/String.h"

// The length a stored name is cut to.
constexpr int kStoredNameLength = 80;

inline String storedName(const String& name) {
    return removeWhiteSpace(name, kStoredNameLength);
}
