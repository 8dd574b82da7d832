// The ordered handle set of the reactor (see orb/Handle_Set.h).
#include "orb/Handle_Set.h"

#include <algorithm>

void Handle_Set::set(int handle) {
    // Finds the first handle not below the new one. With 3 and 7 present, 5 lands before 7,
    // keeping the ascending order that clear() and isSet() search by.
    auto position = std::lower_bound(handles_.begin(), handles_.end(), handle);
    if (position != handles_.end() && *position == handle) return;
    handles_.insert(position, handle);
}

void Handle_Set::clear(int handle) {
    auto position = std::lower_bound(handles_.begin(), handles_.end(), handle);
    if (position != handles_.end() && *position == handle) handles_.erase(position);
}

bool Handle_Set::isSet(int handle) const {
    return std::binary_search(handles_.begin(), handles_.end(), handle);
}
