// HandleAccess: small helpers over the repository's handles for the core, which calls the
// classes above it only through interfaces of its own.
//
//   handleId(h)        the identifier of the handle's object, nil for a null handle;
//   objectHandle(p)    a repository proxy as the RepositoryObject handle messages name;
//   callsOf<Calls>(h)  the handle's object as the core interface Calls that its class
//                      implements beside its ORB interface (ItemCalls, ProjectCalls, ...),
//                      null for a null handle or an object that does not implement it;
//   partOf<Part>(h)    the same for any part of the object: its generated interface
//                      (Corporate_operations, ...) or a core proxy class it derives from;
//   fetchedPartOf<Part>(h)  partOf, the object fetched first when its state word says it
//                      is not (as the handle's -> does);
//   objectHandleOf(h)  the handle's object as the RepositoryObject handle messages name;
//   handleAs<T>(h)     the handle's object as a handle of the class T, null when it is not
//                      of T (T::narrow: the class's own castTo decides): the one way a
//                      handle is narrowed; proxyAs<T>(p) the same for an object given by
//                      its proxy (the handle answered counts its own reference);
//   widened<B>(h)      the handle's object as a handle of B, a class that the handle's class
//                      derives from (no ORB call: the handle's proxy class must be complete
//                      where it is used);
//   loadedProxy(h)     the handle's proxy, its row loaded first when it is not fetched yet
//                      (state 1); null for a null handle. A failed load leaves its message
//                      on the stack and the proxy unfetched;
//   tableOwnerOfHandle(h)  the handle's object's table owner, null for a null handle or an
//                      object without one;
//   tableOwnerIdOf(h)  the table id of the handle's object's table owner, 0 for a null handle
//                      or an object without one: the extra word of the new objects it owns;
//   refusedNull(h)     the check of a handle a caller passes: true, after ERROR 112173 naming
//                      the handle's class ("ControlledObject no longer exists in the
//                      database."), when it is null. The operation then pushes its own closing
//                      message, if it has one, and answers its failure value unchanged.
//
// All but objectHandle and loadedProxy go through the handle's ORB_proxy part and need no proxy
// class: with them the core reaches the classes above it through their handles and interfaces
// alone. Those two need the proxy class complete where they are used.
#pragma once

#include "base/ExceptionHandler.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/OBID.h"
#include "orb/ORB_object.h"
#include "orb/ORB_proxy.h"
#include "repository/RepositoryObject.h"
#include "repository/core/RepositoryObject_proxy.h"

#include <cstdint>

template <class Handle>
OBID handleId(const Handle& handle) {
    if (handle.isNull()) return OBID::nil();
    return handle.orbProxy()->id();
}

template <class Part, class Handle>
Part* partOf(const Handle& handle) {
    if (handle.isNull()) return nullptr;
    return dynamic_cast<Part*>(handle.orbProxy());
}

template <class Calls, class Handle>
Calls* callsOf(const Handle& handle) {
    return partOf<Calls>(handle);
}

template <class Part, class Handle>
Part* fetchedPartOf(const Handle& handle) {
    if (handle.isNull()) return nullptr;
    handle.orbProxy()->fetched();
    return partOf<Part>(handle);
}

template <class Handle>
RepositoryObject objectHandleOf(const Handle& handle) {
    return RepositoryObject(partOf<RepositoryObject_proxy>(handle));
}

template <class Handle>
auto loadedProxy(const Handle& handle) -> decltype(handle.get()) {
    auto* proxy = handle.get();
    if (proxy != nullptr && proxy->stateWord() == ORB_proxy::kNotFetched) proxy->ensureLoaded();
    return proxy;
}

template <class Target>
Target proxyAs(ORB_proxy* object) {
    return Target::narrow(ORB_object(object));
}

template <class Target, class Handle>
Target handleAs(const Handle& handle) {
    return proxyAs<Target>(handle.orbProxy());
}

template <class Base, class Handle>
Base widened(const Handle& handle) {
    return Base(static_cast<typename Base::Proxy*>(handle.get()));
}

template <class Handle>
TableOwner* tableOwnerOfHandle(const Handle& handle) {
    Persistent_proxy* object = partOf<Persistent_proxy>(handle);
    return object == nullptr ? nullptr : object->tableOwner();
}

template <class Handle>
uint32_t tableOwnerIdOf(const Handle& handle) {
    TableOwner* tables = tableOwnerOfHandle(handle);
    return tables == nullptr ? 0 : static_cast<uint32_t>(tables->tableId());
}

// A null handle stands for an object that does not exist (any more): true after pushing
// kMessageMissing with the handle's class name.
template <class Handle>
bool refusedNull(const Handle& handle) {
    if (!handle.isNull()) return false;
    ExceptionHandler::instance().add(ERROR, kMessageMissing) << Handle::descriptor().name;
    return true;
}

// The object of a repository proxy as a RepositoryObject handle (null for null), the form in
// which messages name objects.
template <class Proxy>
RepositoryObject objectHandle(Proxy* proxy) {
    return RepositoryObject(static_cast<RepositoryObject_proxy*>(proxy));
}
