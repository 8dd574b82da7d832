// The generic handle, the "ORB_class" descriptor and its registration.
#include "orb/ORB_object.h"

#include "base/ExceptionHandler.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_stream.h"

namespace {

constexpr char kOrbClassName[] = "ORB_class";

const ORB_MethodEntry kOrbClassMethods[] = {
    {"_packObject()", 0, nullptr},
};

const ORB_ClassInfo kOrbClassInfo = {
    kOrbClassName, kOrbClassName,
    sizeof kOrbClassMethods / sizeof kOrbClassMethods[0], kOrbClassMethods, {0, 0, 0}};

// A plain proxy, not yet fetched, for an identifier of any class.
ORB_proxy* makePlainProxy(const OBID& id) {
    // State word 1 makes the first access through -> call state(); the constructor itself only
    // enters the proxy in the object dictionary.
    return new ORB_proxy(id, ORB_proxy::kNotFetched);
}

const ORB_ClassRegistration kOrbRegistrations[] = {
    {&kOrbClassInfo, &typeid(ORB_proxy), &makePlainProxy},
};

}  // namespace

ORB_object::ORB_object(const OBID& id)
    : proxy_(static_cast<ORB_proxy*>(ORB_admin::instance()->findOrCreateProxy(kOrbClassInfo, id))) {
    if (proxy_ != nullptr) proxy_->addReference();
}

ORB_object::ORB_object(ORB_proxy* proxy) : proxy_(proxy) {
    if (proxy_ != nullptr) proxy_->addReference();
}

ORB_object::~ORB_object() {
    if (proxy_ != nullptr) proxy_->release();
}

ORB_object ORB_object::fromObject(RTTI* object) {
    if (object == nullptr) return ORB_object();
    // RTTI is a virtual base of ORB_proxy, so static_cast cannot go down from it; castTo finds the
    // address of the ORB_proxy part instead.
    return ORB_object(static_cast<ORB_proxy*>(object->castTo(typeid(ORB_proxy))));
}

ORB_object& ORB_object::operator=(ORB_proxy* proxy) {
    // Counting the new proxy first keeps self-assignment alive: with one reference the count goes
    // 1, 2, 1, whereas releasing first would delete the proxy about to be stored.
    if (proxy != nullptr) proxy->addReference();
    ORB_proxy* old = proxy_;
    proxy_ = proxy;
    // The member is switched before this release, because a last release runs the proxy's
    // destructor, which calls observers; they then find the handle already on its new proxy.
    if (old != nullptr) old->release();
    return *this;
}

ORB_object& ORB_object::operator=(const OBID& id) {
    // The local handle keeps the looked-up proxy counted until the assignment has taken its own
    // reference.
    const ORB_object found(id);
    return *this = found.proxy_;
}

ORB_proxy* ORB_object::operator->() const {
    if (proxy_ != nullptr) proxy_->fetched();
    return proxy_;
}

void* ORB_object::castTo(const std::type_info& type) const {
    return proxy_ == nullptr ? nullptr : proxy_->castTo(type);
}

ORB_object ORB_object::create(uint32_t implemId, uint32_t extra) {
    return create(kOrbClassInfo, implemId, extra);
}

ORB_object ORB_object::create(const ORB_ClassInfo& descriptor, uint32_t implemId,
                              uint32_t extra) {
    // The identifier carries the descriptor's class name, but the handle's look-up uses the
    // "ORB_class" descriptor, as for any ORB_object built from an OBID.
    return ORB_object(OBID::create(descriptor.className, implemId, extra));
}

String ORB_object::idString() const {
    return proxy_ == nullptr ? OBID::nil().asString() : proxy_->id().asString();
}

ORB_object ORB_object::fromString(const String& text) {
    OBID id;
    if (id.fromString(text) != 0) {
        ExceptionHandler::instance().add(ERROR, 120015) << text;
        return ORB_object();
    }
    return ORB_object(id);
}

const ORB_ClassInfo& ORB_object::descriptor() {
    return kOrbClassInfo;
}

const ORB_ClassRegistration* ORB_object::registrations(size_t* count) {
    *count = sizeof kOrbRegistrations / sizeof kOrbRegistrations[0];
    return kOrbRegistrations;
}

ORB_ostream& operator<<(ORB_ostream& s, const ORB_object& object) {
    // A null handle has to be caught here, since the proxy's operator<< dereferences its pointer
    // to get the identifier.
    if (object.isNull()) return s << OBID::nil();
    return s << object.get();
}

ORB_istream& operator>>(ORB_istream& s, ORB_object& object) {
    return ORB_readReference(s, object, ORB_object::descriptor());
}
