// AutoIndexOn<T>: the base of every self-maintaining index over elements of the handle class
// T (AutoIndex<T,K>, AutoIndex2<T,K1,K2>) and the link of the chain of indexes that an owner
// keeps over one set of elements.
//
// It carries the index's validity: a valid index (dirty 0) holds its entries in its skip
// list; a suspended one (dirty 1) has parked them, to be filed again under the current key
// values at its next use (ensureValid). It declares the operations every index provides, so
// that one chain drives indexes of different key types alike. The chain runs from its head
// (head null) through next; an index alone is a chain of one. The chain owns neither its
// indexes nor the elements.
#pragma once

#include "templates/ORB_Sequence.h"

template <class T>
class AutoIndexOn {
public:
    // A valid index outside any chain.
    AutoIndexOn() = default;
    AutoIndexOn(const AutoIndexOn&) = delete;
    AutoIndexOn& operator=(const AutoIndexOn&) = delete;
    // Leaves the chain as it is: an owner destroys all indexes of a chain together.
    virtual ~AutoIndexOn() = default;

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
    int ensureValid() {
        if (dirty == 0) return 0;
        if (regenerate() < 0) return -1;
        dirty = 0;
        return 0;
    }

    // Called when an entry's key attribute was refreshed: suspends a valid index, then marks
    // it suspended (an index suspended already is only marked again).
    void invalidate() {
        if (dirty == 0) suspend();
        dirty = 1;
    }

    // Files element in every index of the chain (called on any index, it works from the
    // head). Every index is made valid first (-1 at the first that cannot be, with nothing
    // added); when an index refuses the element, the indexes before it give it up again and
    // the refusing index's result (1 or -1) is returned. 0 when every index filed it.
    int addAll(const T& element);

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
};

template <class T>
int AutoIndexOn<T>::addAll(const T& element) {
    if (head != nullptr) return head->addAll(element);
    for (AutoIndexOn* index = this; index != nullptr; index = index->next) {
        if (index->ensureValid() < 0) return -1;
    }
    AutoIndexOn* refusing = this;
    int result = 0;
    for (; refusing != nullptr; refusing = refusing->next) {
        result = refusing->add(element);
        if (result != 0) break;
    }
    if (result == 0) return 0;
    for (AutoIndexOn* index = this; index != refusing; index = index->next) index->remove(element);
    return result;
}
