// AutoSkipNode2<T,K1,K2>: one entry of a two-key index (templates/AutoIndex2.h) as a node of
// the index's skip list. It owns the entry's payload (while ownsPayload is 1), is listed with
// both of the element's key attributes (first key1's list, then key2's), so that a change of
// either attribute reaches it, and counts one reference on the owner of each attribute from
// its construction to its destruction (two on one object when both attributes are its own).
// With the payload's element handle an indexed object stays alive until its last entry goes.
//
// Only the index creates nodes (AutoIndex2::createNode, in the block the skip list's node
// allocation provides); the skip list destroys them.
#pragma once

#include "base/RefCounted.h"
#include "templates/AutoSkipNodeBase.h"
#include "templates/KeyTraits.h"
#include "templates/KeyedValue.h"
#include "templates/Payload_RPKPK.h"

template <class T, class K1, class K2>
class AutoSkipNode2 : public AutoSkipNodeBase {
public:
    using Payload = Payload_RPKPK<T, K1, K2>;

    // Takes ownership of ownPayload (a copy of the inserting call's payload), joins both key
    // attributes' node lists and counts a reference on each attribute's owner; links are
    // those of the node's allocation.
    AutoSkipNode2(const SkipNodeLinks& links, Payload* ownPayload);
    // Leaves both attributes' lists and releases their owners (key1's first), then deletes
    // the payload when it owns it.
    ~AutoSkipNode2() override;

    // 1 when the given payload names the same element object as this node's payload.
    int matches(const void* value) const override;
    // The node's payload, as the skip list's value.
    void* value() const override { return payload_; }
    Payload* payload() const { return payload_; }

    IndexRegenerator* detach(int keepPayload) override;
    void keyChanged() override;

    // Hands the payload to another holder (the suspending index's pending list).
    void releasePayload() { ownsPayload_ = 0; }

private:
    static void join(RefKey* key, AutoSkipNodeBase* node);
    static void leave(RefKey* key, AutoSkipNodeBase* node);

    Payload* payload_;
    int ownsPayload_;
};

template <class T, class K1, class K2>
AutoSkipNode2<T, K1, K2>::AutoSkipNode2(const SkipNodeLinks& links, Payload* ownPayload)
    : AutoSkipNodeBase(links), payload_(ownPayload), ownsPayload_(1) {
    join(payload_->key1, this);
    join(payload_->key2, this);
}

template <class T, class K1, class K2>
AutoSkipNode2<T, K1, K2>::~AutoSkipNode2() {
    // Each attribute's owner is released only after the node has left that attribute's
    // list, so an owner destroyed here does not reach the node; the reference counted for
    // key2 keeps key2's owner alive while key1's is released.
    leave(payload_->key1, this);
    leave(payload_->key2, this);
    if (ownsPayload_ != 0) delete payload_;
}

template <class T, class K1, class K2>
void AutoSkipNode2<T, K1, K2>::join(RefKey* key, AutoSkipNodeBase* node) {
    if (key->owner() != nullptr) key->owner()->addReference();
    key->addNode(node);
}

template <class T, class K1, class K2>
void AutoSkipNode2<T, K1, K2>::leave(RefKey* key, AutoSkipNodeBase* node) {
    key->removeNode(node);
    if (key->owner() != nullptr) key->owner()->release();
}

template <class T, class K1, class K2>
int AutoSkipNode2<T, K1, K2>::matches(const void* value) const {
    const T& other = static_cast<const Payload*>(value)->element;
    return HandleTraits<T>::target(other) == HandleTraits<T>::target(payload_->element) ? 1 : 0;
}

template <class T, class K1, class K2>
IndexRegenerator* AutoSkipNode2<T, K1, K2>::detach(int keepPayload) {
    Payload* kept = nullptr;
    if (keepPayload != 0) {
        kept = payload_;
        ownsPayload_ = 0;
    }
    AutoIndex2<T, K1, K2>* index = payload_->index;
    // Found under the unchanged keys, the node is destroyed by the removal. Should the key
    // search miss it (the key order changed under the index), it is unlinked by address.
    if (payload_->unregister() == 0) index->discardNode(this);
    return kept;
}

template <class T, class K1, class K2>
void AutoSkipNode2<T, K1, K2>::keyChanged() {
    // Suspending destroys this node; the payload survives in the index's pending list.
    payload_->invalidate();
}
