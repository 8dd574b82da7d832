// AutoSkipNode<T,K>: one entry of a single-key index (templates/AutoIndex.h) as a node of the
// index's skip list. It owns the entry's payload (while ownsPayload is 1), is listed with the
// element's key attribute, so that a change of the attribute reaches it, and counts one
// reference on the attribute's owner from its construction to its destruction. Together with
// the payload's element handle that makes two references per entry: an indexed object stays
// alive until its last entry goes.
//
// Only the index creates nodes (AutoIndex::createNode, in the block the skip list's node
// allocation provides); the skip list destroys them.
#pragma once

#include "base/RefCounted.h"
#include "templates/AutoSkipNodeBase.h"
#include "templates/KeyTraits.h"
#include "templates/KeyedValue.h"
#include "templates/Payload_RPK.h"

template <class T, class K>
class AutoSkipNode : public AutoSkipNodeBase {
public:
    using Payload = Payload_RPK<T, K>;

    // Takes ownership of ownPayload (a copy of the inserting call's payload), joins the key
    // attribute's node list and counts a reference on its owner; links are those of the
    // node's allocation.
    AutoSkipNode(const SkipNodeLinks& links, Payload* ownPayload);
    // Leaves the attribute's list, releases the owner, deletes the payload when it owns it.
    ~AutoSkipNode() override;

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
    Payload* payload_;
    int ownsPayload_;
};

template <class T, class K>
AutoSkipNode<T, K>::AutoSkipNode(const SkipNodeLinks& links, Payload* ownPayload)
    : AutoSkipNodeBase(links), payload_(ownPayload), ownsPayload_(1) {
    KeyedValue<K>* key = payload_->key;
    if (key->owner() != nullptr) key->owner()->addReference();
    key->addNode(this);
}

template <class T, class K>
AutoSkipNode<T, K>::~AutoSkipNode() {
    KeyedValue<K>* key = payload_->key;
    key->removeNode(this);
    // The node has left the list, so a destruction of the owner here does not reach it.
    if (key->owner() != nullptr) key->owner()->release();
    if (ownsPayload_ != 0) delete payload_;
}

template <class T, class K>
int AutoSkipNode<T, K>::matches(const void* value) const {
    const T& other = static_cast<const Payload*>(value)->element;
    return HandleTraits<T>::target(other) == HandleTraits<T>::target(payload_->element) ? 1 : 0;
}

template <class T, class K>
IndexRegenerator* AutoSkipNode<T, K>::detach(int keepPayload) {
    Payload* kept = nullptr;
    if (keepPayload != 0) {
        kept = payload_;
        ownsPayload_ = 0;
    }
    AutoIndex<T, K>* index = payload_->index;
    // Found under the unchanged key, the node is destroyed by the removal. Should the key
    // search miss it (the key order changed under the index), it is unlinked by address.
    if (payload_->unregister() == 0) index->discardNode(this);
    return kept;
}

template <class T, class K>
void AutoSkipNode<T, K>::keyChanged() {
    // Suspending destroys this node; the payload survives in the index's pending list.
    payload_->invalidate();
}
