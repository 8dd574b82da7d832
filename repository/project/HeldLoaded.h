// heldLoaded: a handle passed on with its object fetched, for the project's classes that go on
// with the handle rather than its proxy.
#pragma once

#include "repository/core/HandleAccess.h"

// The handle, its object fetched first when it is not yet fetched.
template <class Handle>
Handle heldLoaded(const Handle& handle) {
    loadedProxy(handle);
    return handle;
}
