// The root of the service interfaces.
#include "orb/ORB_interface.h"

ORB_interface::~ORB_interface() = default;

const std::type_info& ORB_interface::typeId() const {
    return typeid(ORB_interface);
}

void* ORB_interface::castTo(const std::type_info& type) {
    // The void* carries the ORB_interface address, so callers must cast back to exactly that type;
    // the virtual RTTI base may lie elsewhere.
    if (type == typeid(ORB_interface)) return this;
    return RTTI::castTo(type);
}
