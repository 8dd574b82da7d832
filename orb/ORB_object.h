// ORB_object: the generic counted handle on any ORB proxy.
//
// A non-null handle holds one reference on its proxy; copying counts another, destroying
// releases one, and the last release deletes the proxy. Two handles are equal when they point
// to the same proxy, which for the ORB means the same object. Member access through -> first
// fetches the object when its state word says it is not yet fetched.
//
// The handle's ORB class is "ORB_class" (no methods besides "_packObject()"); its registration
// makes any identifier reachable as an ORB_object, as a plain proxy in state 1, even when its
// class is not known here.
//
// On ORB streams a handle travels as an object reference (orb/ORB_proxy.h); a null handle as
// the nil identifier alone.
#pragma once

#include "orb/ORB_proxy.h"

#include <typeinfo>

class String;
struct ORB_ClassInfo;
struct ORB_ClassRegistration;

class ORB_object {
public:
    using Proxy = ORB_proxy;

    // Null.
    ORB_object() : proxy_(nullptr) {}
    // The proxy for the identifier (ORB_admin::findOrCreateProxy with the "ORB_class"
    // descriptor); null for the nil identifier or when none can be made.
    ORB_object(const OBID& id);
    // Counts a reference on a non-null proxy.
    ORB_object(ORB_proxy* proxy);
    ORB_object(const ORB_object& other) : ORB_object(other.proxy_) {}
    ~ORB_object();

    // The ORB_proxy part of any object of the castTo scheme (null for null).
    static ORB_object fromObject(RTTI* object);

    // Each takes the new reference first, then releases the old one.
    ORB_object& operator=(const ORB_object& other) { return *this = other.proxy_; }
    ORB_object& operator=(ORB_proxy* proxy);
    ORB_object& operator=(const OBID& id);

    bool operator==(const ORB_object& other) const { return proxy_ == other.proxy_; }
    bool operator!=(const ORB_object& other) const { return proxy_ != other.proxy_; }
    bool operator==(const ORB_proxy* proxy) const { return proxy_ == proxy; }
    bool operator!=(const ORB_proxy* proxy) const { return proxy_ != proxy; }

    // The proxy, without fetching.
    ORB_proxy* get() const { return proxy_; }
    // The proxy, fetched first when its state word is 1.
    ORB_proxy* operator->() const;
    bool isNull() const { return proxy_ == nullptr; }
    explicit operator bool() const { return proxy_ != nullptr; }

    // Null for a null handle, else the proxy's castTo.
    void* castTo(const std::type_info& type) const;

    // A brand-new object of class "ORB_class".
    static ORB_object create(uint32_t implemId, uint32_t extra);
    // A brand-new object of the descriptor's class: a new identifier, then the handle of it.
    static ORB_object create(const ORB_ClassInfo& descriptor, uint32_t implemId, uint32_t extra);

    // The text form of the object's identifier (of the nil identifier for a null handle).
    String idString() const;
    // The object of an identifier's text form; a text that does not parse pushes ERROR 120015
    // with the text and gives a null handle.
    static ORB_object fromString(const String& text);

    // The descriptor of "ORB_class".
    static const ORB_ClassInfo& descriptor();
    // The registrations of the ORB's own classes ("ORB_class"), entered by ORB_admin::open.
    static const ORB_ClassRegistration* registrations(size_t* count);

private:
    ORB_proxy* proxy_;
};

// The nil identifier for a null handle, else the object reference.
ORB_ostream& operator<<(ORB_ostream& s, const ORB_object& object);
// Reads an object reference into the handle (see ORB_readReference); the handle changes only
// when the stream is still good after the identifier.
ORB_istream& operator>>(ORB_istream& s, ORB_object& object);
