// HandleAccess: small helpers over the repository's handles for the core, which calls the
// classes above it only through interfaces of its own, and for the classes above it.
//
//   handleId(h)        the identifier of the handle's object, nil for a null handle;
//   objectHandle(p)    a repository proxy as the RepositoryObject handle messages name;
//   callsOf<Calls>(h)  the handle's object as the core interface Calls that its class
//                      implements beside its ORB interface (ItemCalls, ProjectCalls, ...),
//                      null for a null handle or an object that does not implement it;
//   argumentPresent(h, module, line)
//                      whether a handle given as an argument is there, else false after
//                      ERROR 112173 with its class name.
//
// They need the proxy class of the handle complete where they are used.
#pragma once

#include "base/Message.h"
#include "orb/OBID.h"
#include "orb/ORB_proxy.h"
#include "repository/RepositoryObject.h"
#include "repository/core/RepositoryObject_proxy.h"
#include "repository/core/ServerMessages.h"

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

// The object of a repository proxy as a RepositoryObject handle (null for null), the form in
// which messages name objects.
template <class Proxy>
RepositoryObject objectHandle(Proxy* proxy) {
    return RepositoryObject(static_cast<RepositoryObject_proxy*>(proxy));
}

// The message of a null handle given as an argument: "%1 no longer exists in the database."
constexpr int kMessageArgumentMissing = 112173;

// Whether handle is there; otherwise ERROR 112173 with the handle's class name, raised at
// module and line.
template <class Handle>
bool argumentPresent(const Handle& handle, const char* module, int line) {
    if (!handle.isNull()) return true;
    raiseServerError(kMessageArgumentMissing, module, line) << Handle::descriptor().name;
    return false;
}
