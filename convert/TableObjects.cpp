// The objects kept for the table being converted. See convert/TableObjects.h.
#include "convert/TableObjects.h"

#include <unordered_map>

namespace {

std::unordered_map<const ORB_proxy*, ORB_object>& heldObjects() {
    static std::unordered_map<const ORB_proxy*, ORB_object> objects;
    return objects;
}

unsigned long& releaseCount() {
    static unsigned long count = 0;
    return count;
}

}  // namespace

void TableObjects::keep(const ORB_object& object) {
    if (!object.isNull()) heldObjects().emplace(object.get(), object);
}

void TableObjects::release() {
    // Moved out first: releasing a proxy may run code that keeps another object.
    std::unordered_map<const ORB_proxy*, ORB_object> objects;
    objects.swap(heldObjects());
    ++releaseCount();
}

int TableObjects::count() { return static_cast<int>(heldObjects().size()); }

unsigned long TableObjects::releases() { return releaseCount(); }
