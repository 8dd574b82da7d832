// ControlledMember: a list member's proxy as the ControlledObject the owned lists hand to the
// object cache and the access checks.
#pragma once

#include "orb/ORB_proxy.h"
#include "repository/ControlledObject.h"
#include "repository/core/ControlledObject_proxy.h"

// proxy as a ControlledObject handle: null when it is not a controlled object.
inline ControlledObject controlledObjectOf(ORB_proxy* proxy) {
    return ControlledObject(dynamic_cast<ControlledObject_proxy*>(proxy));
}
