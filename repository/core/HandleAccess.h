// HandleAccess: small helpers over the repository's handles for the core, which calls the
// classes above it only through interfaces of its own.
//
//   handleId(h)        the identifier of the handle's object, nil for a null handle;
//   objectHandle(p)    a repository proxy as the RepositoryObject handle messages name;
//   callsOf<Calls>(h)  the handle's object as the core interface Calls that its class
//                      implements beside its ORB interface (ItemCalls, ProjectCalls, ...),
//                      null for a null handle or an object that does not implement it;
//   loadedProxy(h)     the handle's proxy, its row loaded first when it is not fetched yet
//                      (state 1); null for a null handle. A failed load leaves its message
//                      on the stack and the proxy unfetched;
//   tableOwnerIdOf(h)  the table id of the handle's object's table owner, 0 for a null handle
//                      or an object without one: the extra word of the new objects it owns;
//   refusedNull(h)     the check of a handle a caller passes: true, after ERROR 112173 naming
//                      the handle's class ("ControlledObject no longer exists in the
//                      database."), when it is null. The operation then pushes its own closing
//                      message, if it has one, and answers its failure value unchanged.
//
// They need the proxy class of the handle complete where they are used.
#pragma once

#include "base/ExceptionHandler.h"
#include "orb/ClassRegistry.h"
#include "orb/OBID.h"
#include "orb/ORB_proxy.h"
#include "repository/RepositoryObject.h"
#include "repository/core/RepositoryObject_proxy.h"

#include <cstdint>

template <class Handle>
OBID handleId(const Handle& handle) {
    if (handle.isNull()) return OBID::nil();
    return static_cast<ORB_proxy*>(handle.get())->id();
}

template <class Calls, class Handle>
Calls* callsOf(const Handle& handle) {
    if (handle.isNull()) return nullptr;
    return dynamic_cast<Calls*>(static_cast<ORB_proxy*>(handle.get()));
}

template <class Handle>
auto loadedProxy(const Handle& handle) -> decltype(handle.get()) {
    auto* proxy = handle.get();
    if (proxy != nullptr && proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    return proxy;
}

template <class Handle>
uint32_t tableOwnerIdOf(const Handle& handle) {
    TableOwner* tables = handle.isNull() ? nullptr : handle.get()->tableOwner();
    return tables == nullptr ? 0 : static_cast<uint32_t>(tables->tableId());
}

// A null handle stands for an object that does not exist (any more).
inline constexpr int kMessageNullHandle = 112173;

template <class Handle>
bool refusedNull(const Handle& handle) {
    if (!handle.isNull()) return false;
    ExceptionHandler::instance().add(ERROR, kMessageNullHandle) << Handle::descriptor().name;
    return true;
}

// The object of a repository proxy as a RepositoryObject handle (null for null), the form in
// which messages name objects.
template <class Proxy>
RepositoryObject objectHandle(Proxy* proxy) {
    return RepositoryObject(static_cast<RepositoryObject_proxy*>(proxy));
}
