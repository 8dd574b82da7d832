// RefCounted: the base of every reference-counted object (repository implementation
// objects and the like). Holders take a reference with addReference and give it back with
// release; the release that brings the count to 0 calls lastReferenceGone and then deletes
// the object through its virtual destructor, so such objects must be created with new.
#pragma once

#include <cstdint>

class RefCounted {
public:
    RefCounted() : count_(0) {}
    // A copy is a new object: it starts without references.
    RefCounted(const RefCounted&) : count_(0) {}
    // Assignment copies the object's state, never its references.
    RefCounted& operator=(const RefCounted&) { return *this; }
    virtual ~RefCounted();

    // Called once when the last reference goes, just before the object is deleted.
    // Does nothing by default.
    virtual void lastReferenceGone();

    void addReference() { ++count_; }
    // Drops one reference; at 0 calls lastReferenceGone and deletes the object.
    void release();
    // Gives back a reference taken with addReference without ending the object's life when it
    // was the last: for a holder that must not decide when the object goes (an object nobody
    // else holds stays as it was before, unheld, and goes with the next release of a later
    // holder).
    void dropReference() {
        if (count_ > 0) --count_;
    }
    int32_t referenceCount() const { return count_; }

private:
    int32_t count_;
};
