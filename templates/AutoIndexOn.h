// AutoIndexOn<T>: the base of every self-maintaining index over elements of the handle class
// T (AutoIndex<T,K>, AutoIndex2<T,K1,K2>) and the link of the chain of indexes that an owner
// keeps over one set of elements.
//
// It carries the index's validity: a valid index (dirty 0) holds its entries in its skip
// list; a suspended one (dirty 1) has parked them, to be filed again under the current key
// values at its next use (ensureValid). It declares the operations every index provides, so
// that one chain drives indexes of different key types alike.
//
// The chain runs from its head (head null) through next; every other index of the chain has
// head pointing at the head, and an index alone is a chain of one. An owner constructs its
// indexes, links each further one to the first (link puts it directly behind the head, so
// the chain runs through the linked indexes in the reverse order of linking), adds, removes
// and clears through the chain (addAll, removeAll, clearAll, on any index of the chain), and
// destroys the indexes together. The chain owns neither its indexes nor the elements, and
// pushes no message of its own: a refusal comes with the refusing index's duplicate message.
#pragma once

#include "templates/ORB_Sequence.h"

template <class T>
class AutoIndexOn {
public:
    // A valid index outside any chain.
    AutoIndexOn() = default;
    AutoIndexOn(const AutoIndexOn&) = delete;
    AutoIndexOn& operator=(const AutoIndexOn&) = delete;
    // Takes the index out of its chain (a head hands the rest on), so that the indexes of a
    // chain may be destroyed in any order.
    virtual ~AutoIndexOn() { unlink(); }

    // Adds every element of this index, in its order, to target's chain (target's addAll);
    // stops at the first non-zero result and returns it; 0 when all were added. A suspended
    // index copies nothing.
    virtual int copyTo(AutoIndexOn* target) = 0;
    // The number of entries; while suspended, the number of parked entries.
    virtual int count() const = 0;
    // The elements in index order; empty when the index cannot be made valid.
    virtual ORB_Sequence<T> elements() = 0;
    // Files element under its current key: 0 filed, 1 an equal key is present (the index's
    // duplicate message is pushed), -1 no entry could be made.
    virtual int add(const T& element) = 0;
    // Takes out element's entry, looked up under its current key and its identity: non-zero
    // when one was taken out, 0 when there was none.
    virtual int remove(const T& element) = 0;
    // Drops every entry, parked ones included; the validity mark stays.
    virtual void clear() = 0;
    // Parks every entry and empties the skip list; the validity mark stays.
    virtual void suspend() = 0;
    // Files the parked entries again: 0, or -1 when an entry could not be made.
    virtual int regenerate() = 0;

    // Makes the index valid: regenerates a suspended one. 0 when it is valid afterwards, -1
    // when the rebuild failed (it then stays suspended and the next use tries again).
    int ensureValid();

    // Called when an entry's key attribute was refreshed: suspends a valid index, then marks
    // it suspended (an index suspended already is only marked again).
    void invalidate();

    // Files element in every index of the chain (called on any index, it works from the
    // head). Every index is made valid first (-1 at the first that cannot be, with nothing
    // added; the ones rebuilt before it stay valid); when an index refuses the element, the
    // indexes before it give it up again and the refusing index's result (1 or -1) is
    // returned, the chain being left as it was. 0 when every index filed it.
    int addAll(const T& element);
    // Takes element out of every index of the chain (called on any index, it works from the
    // head). Every index is made valid first (-1 at the first that cannot be, with nothing
    // removed); then every index gives up its entry, whether or not an earlier one had one.
    // 0 when every index had an entry, -1 when some index had none.
    int removeAll(const T& element);
    // Empties every index of the chain (called on any index of it). The validity marks stay:
    // a suspended index finds nothing to file at its next ensureValid.
    void clearAll();

    // Makes this index a member of the chain of headIndex (or of the chain headIndex is a
    // member of), directly behind its head: this index leaves its own chain, is emptied and
    // filled with the head's elements (refusals are not looked at), then joins. -1 with
    // nothing changed when headIndex is null or this index, or when the head cannot be made
    // valid (a suspended head would copy nothing); 0 when linked.
    int link(AutoIndexOn* headIndex);
    // Takes this index out of its chain; it stands alone afterwards. A head with further
    // indexes hands the chain on to the next one.
    void unlink();

    // 1 while the index is suspended.
    int isSuspended() const { return dirty; }
    // The head of the chain (null when this index is the head or stands alone) and the next
    // index of the chain (null at its end).
    AutoIndexOn* chainHead() const { return head; }
    AutoIndexOn* chainNext() const { return next; }

protected:
    // 0: valid, the entries are in the skip list; 1: suspended, they wait in the pending list.
    int dirty = 0;
    AutoIndexOn* head = nullptr;
    AutoIndexOn* next = nullptr;

private:
    // The head of this index's chain (this index when it is the head or alone).
    AutoIndexOn* chainStart() { return head != nullptr ? head : this; }
    // Makes every index of the chain from this one on valid: 0, or -1 at the first failure.
    int ensureChainValid();
};

template <class T>
int AutoIndexOn<T>::ensureValid() {
    if (dirty == 0) return 0;
    if (regenerate() < 0) return -1;
    dirty = 0;
    return 0;
}

template <class T>
void AutoIndexOn<T>::invalidate() {
    if (dirty == 0) suspend();
    dirty = 1;
}

template <class T>
int AutoIndexOn<T>::ensureChainValid() {
    for (AutoIndexOn* index = this; index != nullptr; index = index->next) {
        if (index->ensureValid() < 0) return -1;
    }
    return 0;
}

template <class T>
int AutoIndexOn<T>::addAll(const T& element) {
    if (head != nullptr) return head->addAll(element);
    if (ensureChainValid() < 0) return -1;
    // A handle of our own: element may live in an entry that the roll-back removes.
    const T held(element);
    AutoIndexOn* refusing = this;
    int result = 0;
    for (; refusing != nullptr; refusing = refusing->next) {
        result = refusing->add(held);
        if (result != 0) break;
    }
    if (result == 0) return 0;
    for (AutoIndexOn* index = this; index != refusing; index = index->next) index->remove(held);
    return result;
}

template <class T>
int AutoIndexOn<T>::removeAll(const T& element) {
    if (head != nullptr) return head->removeAll(element);
    if (ensureChainValid() < 0) return -1;
    // A handle of our own: element may live in an entry that an earlier removal deletes.
    const T held(element);
    int result = 0;
    for (AutoIndexOn* index = this; index != nullptr; index = index->next) {
        if (index->remove(held) == 0) result = -1;
    }
    return result;
}

template <class T>
void AutoIndexOn<T>::clearAll() {
    for (AutoIndexOn* index = chainStart(); index != nullptr; index = index->next) index->clear();
}

template <class T>
int AutoIndexOn<T>::link(AutoIndexOn* headIndex) {
    if (headIndex == nullptr || headIndex == this) return -1;
    AutoIndexOn* target = headIndex->chainStart();
    // This index heads the given one's chain: once it leaves, the next index heads it.
    if (target == this) target = next;
    if (target == nullptr || target->ensureValid() < 0) return -1;
    unlink();
    clearAll();
    target->copyTo(this);
    next = target->next;
    target->next = this;
    head = target;
    return 0;
}

template <class T>
void AutoIndexOn<T>::unlink() {
    if (head == nullptr) {
        // The head (or an index alone): the next index heads the rest.
        if (next != nullptr) {
            next->head = nullptr;
            for (AutoIndexOn* index = next->next; index != nullptr; index = index->next) index->head = next;
        }
    } else {
        AutoIndexOn* before = head;
        while (before != nullptr && before->next != this) before = before->next;
        if (before != nullptr) before->next = next;
    }
    head = nullptr;
    next = nullptr;
}
