// ORB_Handle: the template from which every handle class derives, generated ones and the small
// handles of the tests alike.
//
// A handle is one counted pointer to the implementation object (the proxy) of its class. A
// non-null handle holds one reference; copying counts another, destroying releases one, and
// the last release deletes the proxy. Assignment counts the new object before it releases the
// old one, so assigning a handle to itself keeps the object alive. Two handles are equal when
// they point to the same proxy, which for the ORB means the same object. Member access through
// -> first fetches the object when its state word says it is not yet fetched.
//
// The template takes the handle class itself (Self, so that create and narrow answer it), the
// proxy class P and the class descriptor D. Only the members that need nothing of P are defined
// here, so a handle header needs P declared, not defined: the other members are in
// orb/ORB_HandleMembers.h, which the class file of the handle includes together with the
// proxy's header and instantiates there once (template class ORB_Handle<...>).
//
// Handles are built from identifiers through ORB_findOrCreateTyped, which checks that the
// descriptor's class is registered with P's type, so the pointer it answers is a P.
#pragma once

#include <cstdint>
#include <typeinfo>

class OBID;
class ORB_object;
class ORB_proxy;
struct ORB_ClassInfo;

// The proxy for the identifier as the descriptor's registered class (ORB_admin's
// findOrCreateProxy: null for the nil identifier, for an object of another class, or when no
// proxy can be had, with its messages). When the descriptor's class is registered with another
// implementation type than `type`, nothing is looked up: INTERNAL 120017 and null.
void* ORB_findOrCreateTyped(const ORB_ClassInfo& descriptor, const OBID& id,
                            const std::type_info& type);

// ORB_findOrCreateTyped for the proxy class P.
template <class P>
P* ORB_typedProxy(const ORB_ClassInfo& descriptor, const OBID& id) {
    return static_cast<P*>(ORB_findOrCreateTyped(descriptor, id, typeid(P)));
}

template <class Self, class P, const ORB_ClassInfo& D>
class ORB_Handle {
public:
    using Proxy = P;

    // The null handle.
    ORB_Handle() = default;
    // Takes the pointer (null allowed), counting a reference on a non-null one.
    ORB_Handle(P* proxy);
    // The proxy for the identifier (ORB_typedProxy with D), counted when not null.
    ORB_Handle(const OBID& id);
    ORB_Handle(const ORB_Handle& other);
    // Releases the reference of a non-null handle.
    ~ORB_Handle();

    // Each counts the new object first, then releases the old one.
    ORB_Handle& operator=(const ORB_Handle& other);
    Self& operator=(P* proxy);
    Self& operator=(const OBID& id);

    // The proxy, without fetching.
    P* get() const { return proxy_; }
    // The proxy, fetched first when its state word is 1 (the new state is stored, not tested).
    P* operator->() const;
    bool isNull() const { return proxy_ == nullptr; }
    // The identifier of the object, the nil identifier for a null handle; without fetching.
    // (Defined with the other members, so that a user of the handle needs no proxy class.)
    OBID objectId() const;
    // The proxy as its ORB_proxy part, without fetching; null for a null handle. (Defined with
    // the other members too: a user of the handle reaches the object's other interfaces from it,
    // with no proxy class.)
    ORB_proxy* orbProxy() const;
    explicit operator bool() const { return proxy_ != nullptr; }
    bool operator==(const ORB_Handle& other) const { return proxy_ == other.proxy_; }
    bool operator!=(const ORB_Handle& other) const { return proxy_ != other.proxy_; }

    static const ORB_ClassInfo& descriptor() { return D; }
    // A brand-new object of the class (ORB_object::create with D), narrowed: null when the
    // class's factory makes nothing (an abstract class; the ORB pushed 120043).
    static Self create(uint32_t implemId, uint32_t extra);
    // The object as this class (its castTo of P's type), or null; the argument is released on
    // return.
    static Self narrow(ORB_object object);

private:
    P* proxy_ = nullptr;
};
