// Payload_RPK<T,K>: one entry of a single-key index (templates/AutoIndex.h) named apart from
// its node: the index, the element's key attribute and the element. A node owns one payload;
// the payload outlives its node while the entry is parked in a suspended index or in transit
// during a change of its key attribute's value, and it can file the entry again (regenerate),
// take it out (unregister) and mark its index for rebuilding (invalidate).
//
// The key is never copied: it is the attribute's value whenever it is read. The element
// handle counts one reference on the element; index and attribute are not owned.
#pragma once

#include "templates/IndexRegenerator.h"

template <class T, class K> class AutoIndex;
template <class T> class KeyedValue;

template <class T, class K>
class Payload_RPK : public IndexRegenerator {
public:
    Payload_RPK(AutoIndex<T, K>* index, KeyedValue<K>* key, const T& element)
        : index(index), key(key), element(element) {}
    // Names the same index, attribute and element (one more reference on the element).
    Payload_RPK(const Payload_RPK& other) = default;
    Payload_RPK& operator=(const Payload_RPK&) = delete;
    // Releases the element handle.
    ~Payload_RPK() override = default;

    // Files the element in its index under the attribute's current value: 0, 1 (an equal key
    // is present, message pushed) or -1 (no node).
    int regenerate() override { return index->insertEntry(element, key); }
    // Takes out the element's entry under the attribute's current value: non-zero when one
    // was taken out.
    int unregister() { return index->removeEntry(element, key); }
    // Suspends the index when it is valid, then marks it suspended.
    void invalidate() { index->invalidate(); }

    AutoIndex<T, K>* index;
    KeyedValue<K>* key;
    T element;
};
