// The members of ORB_Handle (orb/ORB_Handle.h) that need the proxy class defined.
//
// Included by the one file that instantiates a handle class (its generated class file, or a
// test's own handles), after the proxy's header:
//     template class ORB_Handle<Widget, Widget_proxy, Widget_classInfo>;
// Every other user of the handle sees only its header and links with that instance.
#pragma once

#include "base/RefCounted.h"
#include "orb/ORB_Handle.h"
#include "orb/ORB_narrow.h"
#include "orb/ORB_object.h"
#include "orb/ORB_proxy.h"

// The reference count goes through the proxy's RefCounted part: a proxy class may have a
// member of its own named release (the corporate answers its repository release so).
inline void ORB_releaseCounted(RefCounted* counted) {
    counted->release();
}

template <class Self, class P, const ORB_ClassInfo& D>
ORB_Handle<Self, P, D>::ORB_Handle(P* proxy) : proxy_(proxy) {
    if (proxy_ != nullptr) proxy_->addReference();
}

template <class Self, class P, const ORB_ClassInfo& D>
ORB_Handle<Self, P, D>::ORB_Handle(const OBID& id) : ORB_Handle(ORB_typedProxy<P>(D, id)) {}

template <class Self, class P, const ORB_ClassInfo& D>
ORB_Handle<Self, P, D>::ORB_Handle(const ORB_Handle& other) : ORB_Handle(other.proxy_) {}

template <class Self, class P, const ORB_ClassInfo& D>
ORB_Handle<Self, P, D>::~ORB_Handle() {
    if (proxy_ != nullptr) ORB_releaseCounted(proxy_);
}

template <class Self, class P, const ORB_ClassInfo& D>
ORB_Handle<Self, P, D>& ORB_Handle<Self, P, D>::operator=(const ORB_Handle& other) {
    *this = other.proxy_;
    return *this;
}

template <class Self, class P, const ORB_ClassInfo& D>
Self& ORB_Handle<Self, P, D>::operator=(P* proxy) {
    if (proxy != nullptr) proxy->addReference();
    P* old = proxy_;
    proxy_ = proxy;
    if (old != nullptr) ORB_releaseCounted(old);
    return static_cast<Self&>(*this);
}

template <class Self, class P, const ORB_ClassInfo& D>
Self& ORB_Handle<Self, P, D>::operator=(const OBID& id) {
    return *this = ORB_typedProxy<P>(D, id);
}

template <class Self, class P, const ORB_ClassInfo& D>
P* ORB_Handle<Self, P, D>::operator->() const {
    if (proxy_ != nullptr) proxy_->fetched();
    return proxy_;
}

template <class Self, class P, const ORB_ClassInfo& D>
OBID ORB_Handle<Self, P, D>::objectId() const {
    if (proxy_ == nullptr) return OBID::nil();
    return static_cast<const ORB_proxy*>(proxy_)->id();
}

template <class Self, class P, const ORB_ClassInfo& D>
ORB_proxy* ORB_Handle<Self, P, D>::orbProxy() const {
    return proxy_;
}

template <class Self, class P, const ORB_ClassInfo& D>
Self ORB_Handle<Self, P, D>::create(uint32_t implemId, uint32_t extra) {
    return narrow(ORB_object::create(D, implemId, extra));
}

template <class Self, class P, const ORB_ClassInfo& D>
Self ORB_Handle<Self, P, D>::narrow(ORB_object object) {
    return ORB_narrow<Self>(object);
}
