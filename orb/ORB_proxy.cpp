// The proxy base: identity in the object dictionary, state word, observers, the destruction
// protocol, and object references with packed images on ORB streams.
#include "orb/ORB_proxy.h"

#include "base/ExceptionHandler.h"
#include "orb/ClassRegistry.h"
#include "orb/ImplementationSeam.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "orb/ORB_stream.h"
#include "orb/PackedObject.h"
#include "orb/RemoteSeam.h"
#include "orb/Subscriber.h"

namespace {

// Hands the proxy to the subscribe operation of the implementation that serves it.
void subscribeAtImplementation(ORB_proxy* proxy) {
    if (Implementation* implementation = proxy->implementation()) {
        implementation->subscribe(proxy);
    }
}

}  // namespace

ORB_proxy::ORB_proxy() : state_(kNoId) {}

ORB_proxy::ORB_proxy(const OBID& id, int state) : id_(id), state_(state) {
    enter();
}

ORB_proxy::ORB_proxy(const ORB_ClassInfo& descriptor, uint32_t implemId, uint32_t extra)
    : id_(OBID::create(descriptor.className, implemId, extra)), state_(kPresent) {
    enter();
}

ORB_proxy::ORB_proxy(const ORB_ClassInfo& descriptor, const OBID& id)
    : id_(id), state_(kPresent) {
    // The class name is settled before enter(), so that the proxy goes into the dictionary under
    // its final identifier.
    if (id_.implemId != 0) id_.className = descriptor.className;
    enter();
}

// Derived parts are already destroyed here, so virtual calls that observers make on the proxy
// reach ORB_proxy's own versions: state(), for one, answers the state word and fetches nothing.
ORB_proxy::~ORB_proxy() {
    // Handles made while the observers are told must not delete the proxy again.
    addReference();
    notifyObservers(&Subscriber::objectReleased);
    // Runs until the list is empty: an unsubscribe that answers 0 is relied on to have removed the
    // observer itself; after any other answer it is removed here.
    while (observers_.count() > 0) {
        Subscriber* last = observers_[observers_.count() - 1];
        if (last->unsubscribe(ORB_object(this)) != 0) removeObserver(last);
    }
    // Whatever the state word now says: the dictionary takes the proxy out only when this
    // proxy is the one entered under its identifier.
    if (ORB_admin* admin = ORB_admin::existing()) admin->objects().removeProxy(this);
}

const std::type_info& ORB_proxy::typeId() const {
    return typeid(ORB_proxy);
}

void* ORB_proxy::castTo(const std::type_info& type) {
    if (type == typeid(ORB_proxy)) return this;
    return RTTI::castTo(type);
}

RTTI* ORB_proxy::localObject() {
    return nullptr;
}

void ORB_proxy::packObject(PackedObject& /*image*/) {
    subscribeAtImplementation(this);
}

void ORB_proxy::unpackObject(PackedObject& /*image*/) {
    subscribeAtImplementation(this);
}

int ORB_proxy::state() {
    return state_;
}

int ORB_proxy::state2() {
    return state_;
}

void ORB_proxy::dropCachedState() {}

void ORB_proxy::setId(const OBID& id, int state) {
    id_ = id;
    state_ = state;
    enter();
}

// A plain proxy's state() just answers the state word, so there 1 stays 1 and the next access asks
// again; a derived class that answers 2 ends the asking.
int ORB_proxy::fetched() {
    if (state_ == kNotFetched) state_ = state();
    return state_;
}

Implementation* ORB_proxy::implementation() const {
    return ORB_admin::instance()->implementationFor(id_);
}

void ORB_proxy::addObserver(Subscriber* observer) {
    // New observers go to the front, so notices reach the newest first, while the destructor,
    // working from the end, unsubscribes the oldest first.
    observers_.insert(0, observer);
}

void ORB_proxy::removeObserver(Subscriber* observer) {
    observers_.remove(observer);
}

void ORB_proxy::notifyObservers(ObserverOperation operation) {
    // This handle's reference keeps the proxy alive through the loop even if an observer drops the
    // last other handle on it.
    const ORB_object self(this);
    for (int i = 0; i < observers_.count(); ++i) (observers_[i]->*operation)(self);
}

void ORB_proxy::markDeleted() {
    // Set before the notices, so an observer that asks finds state 4, and a notifyChanged called
    // from within one stays silent.
    state_ = kDeleted;
    notifyObservers(&Subscriber::objectDeleted);
}

void ORB_proxy::notifyChanged() {
    if (state_ != kDeleted) notifyObservers(&Subscriber::objectChanged);
}

int ORB_proxy::refresh() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    if (state_ == kDeleted) {
        errors.add(ERROR, 120064) << id_.asString();
        return state_;
    }
    state_ = state2();
    // The whole error stack is counted, so an entry from before the call also keeps 120010 from
    // being added.
    if (state_ != kPresent && errors.count() == 0) errors.add(ERROR, 120010);
    return state_;
}

int ORB_proxy::fetchImage(const ORB_ClassInfo& descriptor) {
    ORB_admin* admin = ORB_admin::instance();
    ORB_RemoteSeam* remote = admin->remoteSeam();
    ExceptionHandler& errors = ExceptionHandler::instance();
    if (remote == nullptr) {
        errors.add(INTERNAL, 120017) << "orb_proxy" << __LINE__;
        return state_;
    }
    PackedObject image(PackedObject::kDecode);
    const int before = errors.count();
    const int result = remote->fetchImage(id_, descriptor, image);
    // The stack may already hold entries, so the count is compared with the earlier one: going
    // from 2 to 3 means a reported failure, and the image is not unpacked even when the result is
    // 0.
    if (result == 0 && errors.count() == before) takeImage(image);
    return state_;
}

int ORB_proxy::unpackState(ORB_istream& s) {
    if (!s.readable() || s.packing() != 1) return state_;
    PackedObject image(PackedObject::kDecode);
    s >> image;
    // The block has been read in either case; an empty one, as sent for an object served
    // elsewhere, leaves the state word alone.
    if (s.good() && image.unreadCount() > 0) takeImage(image);
    return state_;
}

void ORB_proxy::takeImage(PackedObject& image) {
    unpackObject(image);
    state_ = image.good() ? kPresent : kStale;
}

void ORB_proxy::enter() {
    ORB_admin::instance()->objects().enter(this);
}

ORB_ostream& operator<<(ORB_ostream& s, ORB_proxy* proxy) {
    if (!s.writable()) return s;
    const OBID& id = proxy->id();
    s << id;
    if (s.packing() == 0) return s;
    // The image stays empty unless the test below passes, and is written even then, because the
    // reader expects a block after a non-nil identifier.
    PackedObject image(PackedObject::kEncode);
    if (s.needsImage(id) && ORB_admin::instance()->localImplementationFor(id) != nullptr) {
        proxy->packObject(image);
        s.addPacked(id);
    }
    if (image.good()) {
        s << image;
    } else {
        s.setFlag();
    }
    return s;
}

std::unique_ptr<PackedObject> ORB_packObjectImage(const OBID& target) {
    const ORB_object object(target);
    if (object.isNull()) return nullptr;
    std::unique_ptr<PackedObject> image(new PackedObject(PackedObject::kEncode));
    // An object that is not present still gets an image, only an empty one; null is kept for a
    // missing handle.
    if (object.get()->fetched() == ORB_proxy::kPresent) object.get()->packObject(*image);
    return image;
}

void ORB_skipImage(ORB_istream& s) {
    // The same test as in unpackState, so skipping and unpacking consume the same block.
    if (!s.readable() || s.packing() != 1) return;
    PackedObject dropped(PackedObject::kDecode);
    s >> dropped;
}

bool ORB_readReferenceId(ORB_istream& s, OBID& id) {
    if (!s.readable()) return false;
    s >> id;
    return s.good();
}

void ORB_finishReference(ORB_istream& s, const OBID& id, bool haveProxy) {
    // A null handle is written as the nil identifier alone, so there is no block to read after it.
    if (id.isNil()) return;
    ORB_proxy* proxy = haveProxy ? ORB_admin::findProxy(id) : nullptr;
    if (proxy == nullptr) {
        ORB_skipImage(s);
        return;
    }
    proxy->unpackState(s);
}

int ORB_checkPointer(ORB_ostream& out, const void* object, const char* argName) {
    if (object != nullptr) return 0;
    ExceptionHandler::instance().add(ERROR, 120039) << (argName != nullptr ? argName : "?");
    out.setFlag();
    return -1;
}
