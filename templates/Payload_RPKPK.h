// Payload_RPKPK<T,K1,K2>: one entry of a two-key index (templates/AutoIndex2.h) named apart
// from its node: the index, the element's two key attributes and the element. A node owns
// one payload; the payload outlives its node while the entry is parked in a suspended index
// or in transit during a change of one of its key attributes' values, and it can file the
// entry again (regenerate), take it out (unregister) and mark its index for rebuilding
// (invalidate).
//
// The keys are never copied: they are the attributes' values whenever they are read. The
// element handle counts one reference on the element; index and attributes are not owned.
#pragma once

#include "templates/IndexRegenerator.h"

template <class T, class K1, class K2> class AutoIndex2;
template <class T> class KeyedValue;

template <class T, class K1, class K2>
class Payload_RPKPK : public IndexRegenerator {
public:
    Payload_RPKPK(AutoIndex2<T, K1, K2>* index, KeyedValue<K1>* key1, KeyedValue<K2>* key2, const T& element)
        : index(index), key1(key1), key2(key2), element(element) {}
    // Names the same index, attributes and element (one more reference on the element).
    Payload_RPKPK(const Payload_RPKPK& other) = default;
    Payload_RPKPK& operator=(const Payload_RPKPK&) = delete;
    // Releases the element handle.
    ~Payload_RPKPK() override = default;

    // Files the element in its index under the attributes' current values: 0, 1 (an equal
    // key pair is present, message pushed) or -1 (no node).
    int regenerate() override { return index->insertEntry(element, key1, key2); }
    // Takes out the element's entry under the attributes' current values: non-zero when one
    // was taken out.
    int unregister() { return index->removeEntry(element, key1, key2); }
    // Suspends the index when it is valid, then marks it suspended.
    void invalidate() { index->invalidate(); }

    AutoIndex2<T, K1, K2>* index;
    KeyedValue<K1>* key1;
    KeyedValue<K2>* key2;
    T element;
};
