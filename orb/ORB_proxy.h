// ORB_proxy: the virtual base of every object the ORB can name, the in-process implementation
// classes of the repository and the client stubs of remote services alike.
//
// A proxy holds the object's identifier, a state word that says whether the object's data are
// present, and the observers (the connections that subscribed to the object's changes). State
// words: 0 no identifier yet (built by the default constructor, waiting for setId), 1 not yet
// fetched (every handle access fetches through state()), 2 present, 3 stale (an image failed to
// unpack, or a server declared every cached object stale), 4 deleted (refresh refuses, change
// notices are silent).
//
// A proxy with an identifier is entered in the ORB's object dictionary (orb/ObjectCache.h) by
// its constructor or setId and leaves it in its destructor. The destructor first tells every
// observer that the object is released, then asks each remaining observer to unsubscribe it.
//
// Object references on ORB streams: the identifier, then, on a stream that packs objects, a
// counted block holding the object's packed image. The image is written only at the object's
// first occurrence on the stream and only for objects served by this process; otherwise the
// block is empty.
//
// Proxies live on the ORB's single thread; the reference count is not atomic.
#pragma once

#include "base/QZList.h"
#include "base/RTTI.h"
#include "base/RefCounted.h"
#include "orb/OBID.h"
#include "orb/ORB_Handle.h"

#include <memory>

class Implementation;
class ORB_istream;
class ORB_object;
class ORB_ostream;
class PackedObject;
class Subscriber;
struct ORB_ClassInfo;

class ORB_proxy : public virtual RTTI, public virtual RefCounted {
public:
    // State words.
    static constexpr int kNoId = 0;
    static constexpr int kNotFetched = 1;
    static constexpr int kPresent = 2;
    static constexpr int kStale = 3;
    static constexpr int kDeleted = 4;

    // The nil identifier, state 0; not entered (setId follows).
    ORB_proxy();
    // The identifier and state; entered under the identifier.
    ORB_proxy(const OBID& id, int state);
    // A new object of the descriptor's class: a new identifier, state 2, entered.
    ORB_proxy(const ORB_ClassInfo& descriptor, uint32_t implemId, uint32_t extra);
    // The identifier, its class name replaced by the descriptor's when its implemId is not 0;
    // state 2; entered.
    ORB_proxy(const ORB_ClassInfo& descriptor, const OBID& id);
    ORB_proxy(const ORB_proxy&) = delete;
    ORB_proxy& operator=(const ORB_proxy&) = delete;
    ~ORB_proxy() override;

    const std::type_info& typeId() const override;
    // This for ORB_proxy, else RTTI's answer.
    void* castTo(const std::type_info& type) override;

    // The in-process object that serves a stub, which its methods then call directly; null
    // here.
    virtual RTTI* localObject();
    // Hands the proxy to the subscribe operation of its implementation; derived classes then
    // write their class level.
    virtual void packObject(PackedObject& image);
    // The same subscribe call; derived classes then read their level.
    virtual void unpackObject(PackedObject& image);
    // The state word; derived classes fetch the object when it is 1 and answer the new state.
    virtual int state();
    // The state word; derived classes reload the object and answer the new state.
    virtual int state2();
    // Drops what the object holds of its cached state; does nothing here. Called by
    // ObjectCache::resetAll.
    virtual void dropCachedState();

    // Assigns identifier and state and enters the proxy under the identifier (for the
    // intermediate constructors of classes with ORB_proxy as a virtual base).
    void setId(const OBID& id, int state);

    const OBID& id() const { return id_; }
    int stateWord() const { return state_; }
    void setStateWord(int state) { state_ = state; }
    // Fetches through state() when the state word is 1 and stores the result; answers the
    // state word.
    int fetched();

    // The implementation that serves the identifier.
    Implementation* implementation() const;

    // Observers, told about changes, deletion and release; not owned.
    void addObserver(Subscriber* observer);
    void removeObserver(Subscriber* observer);
    using ObserverOperation = void (Subscriber::*)(const ORB_object& object);
    // Calls the operation with one handle on this proxy for every observer, first to last.
    void notifyObservers(ObserverOperation operation);
    const QZList<Subscriber>& observers() const { return observers_; }

    // State 4, then every observer's objectDeleted.
    void markDeleted();
    // Unless the state is 4, every observer's objectChanged.
    void notifyChanged();
    // Reloads through state2: ERROR 120064 for a deleted object; ERROR 120010 when the object
    // is still not present and nothing else was reported. Answers the new state word.
    int refresh();
    // Asks the serving process for the object's image and unpacks it: state 2, or 3 when the
    // image fails. Answers the state word, changed or not.
    int fetchImage(const ORB_ClassInfo& descriptor);
    // Reads the block that follows a reference on a packing stream and unpacks a non-empty
    // image: state 2, or 3 when it fails. Nothing when the stream is not readable or does not
    // pack. Answers the state word.
    int unpackState(ORB_istream& s);

private:
    // Unpacks a received image: state 2, or 3 when it failed.
    void takeImage(PackedObject& image);
    void enter();

    QZList<Subscriber> observers_;
    OBID id_;
    int state_;
};

// Writes the reference of proxy (never null): the identifier, then on a packing stream the
// counted image block. A failed image fails the stream.
ORB_ostream& operator<<(ORB_ostream& s, ORB_proxy* proxy);

// Reads the identifier of a reference; false when the stream was not readable or failed.
bool ORB_readReferenceId(ORB_istream& s, OBID& id);
// After the handle of a non-nil identifier was set: the image block is unpacked into the
// identifier's proxy when one resulted, and skipped otherwise.
void ORB_finishReference(ORB_istream& s, const OBID& id, bool haveProxy);

// Reads an object reference into a handle of the descriptor's class. The handle type gives
// its proxy class as Handle::Proxy and is built from a pointer to it. When the stream is still
// good after the identifier, the handle is set to the proxy for it (null for the nil
// identifier, or when no proxy of that class can be had; the look-up is typed, see
// orb/ORB_Handle.h), and then a non-null handle's proxy reads the image that may follow
// (unpackState). When a non-nil identifier gives no proxy (unknown class, an object of another
// class) the block that follows on a packing stream is still read and dropped, so the rest of
// the message is read in step.
template <class Handle>
ORB_istream& ORB_readReference(ORB_istream& s, Handle& handle, const ORB_ClassInfo& descriptor) {
    using Proxy = typename Handle::Proxy;
    OBID id;
    if (!ORB_readReferenceId(s, id)) return s;
    handle = Handle(ORB_typedProxy<Proxy>(descriptor, id));
    ORB_finishReference(s, id, handle.get() != nullptr);
    return s;
}
// The image that method 0, "_packObject()", of every ORB class answers for target: null when
// no handle results for the identifier (the look-up makes a missing proxy); otherwise a new
// encoding image, into which the proxy (fetched first when its state word is 1) packs itself
// when it is then present. The dispatcher wraps it as the one output argument of its list.
std::unique_ptr<PackedObject> ORB_packObjectImage(const OBID& target);

// Reads and drops the image block of a reference on a packing stream.
void ORB_skipImage(ORB_istream& s);

// The check of the marshallers before they write an object reference: a null object pushes
// ERROR 120039 with the argument's name ("?" when none), fails the stream and answers -1;
// else 0.
int ORB_checkPointer(ORB_ostream& out, const void* object, const char* argName);
template <class Handle>
int ORB_checkReference(ORB_ostream& out, const Handle& handle, const char* argName) {
    return ORB_checkPointer(out, handle.get(), argName);
}
