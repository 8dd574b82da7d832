// ORB_Sequence<T>: the ordered, growable list of values passed between repository objects
// and across the ORB.
//
// The elements live in a singly linked list of chunks. A chunk is an array allocated once at
// a fixed capacity and never reallocated; the sequence grows by linking a further chunk whose
// capacity equals the current length, so the total capacity doubles under repeated appending
// (chunks of 4, 4, 8, 16, ...) and the slot of an element keeps its address until the
// sequence is cleared, assigned or destroyed. Copies, assignments and sequences read from a
// stream are built in one exactly fitting chunk. A cursor remembers the chunk of the last
// access, so a walk in index order costs constant time per step.
//
// Users read `length` directly, read element i through at(i, 0) (or [i] on a const sequence)
// and append through at(length, 1). Element access checks no bounds: an index must lie below `length`, within
// the allocated capacity, or at the append position. A sequence owns its elements, copies
// them in with T's assignment and destroys them (spare slots included) with their chunk.
//
// T needs a default constructor, a copy assignment and a destructor. The wire form (an XDR
// int count, then the elements) is in orb/ORB_SequenceStream.h.
//
// Not thread-safe: even at(i, 0) moves the cursor.
#pragma once

#include "base/String.h"  // Range

#include <cstdint>

template <class T>
class ORB_Sequence {
public:
    // One chunk: `range` = {index of its first element, capacity}.
    struct SeqChunk {
        explicit SeqChunk(int32_t start, int32_t capacity)
            : elements(capacity > 0 ? new T[capacity] : nullptr), range(start, capacity) {}
        SeqChunk(const SeqChunk&) = delete;
        SeqChunk& operator=(const SeqChunk&) = delete;
        ~SeqChunk() { delete[] elements; }

        T* elements;
        Range range;
        SeqChunk* next = nullptr;
    };

    // An empty sequence; implicit, so that a structure holding one can be value-initialised.
    ORB_Sequence() = default;
    // With n > 0 a first chunk of n default elements is made at once.
    explicit ORB_Sequence(unsigned n) {
        if (n > 0) allocFirstChunk(n);
    }
    // One chunk of exactly n copies of items[0..n-1]; no chunk when n is 0.
    ORB_Sequence(const T* items, unsigned n) { copyFrom(items, n); }
    // One chunk of exactly other.length copies; reading other moves only its cursor.
    ORB_Sequence(const ORB_Sequence& other) { copyFrom(other); }
    ~ORB_Sequence() { clear(); }

    // Self-assignment does nothing; otherwise clear, then as the copy constructor.
    ORB_Sequence& operator=(const ORB_Sequence& other) {
        if (this == &other) return *this;
        clear();
        copyFrom(other);
        return *this;
    }

    // Clear, then one chunk of exactly n copies of items (none for n = 0).
    void assign(const T* items, unsigned n) {
        clear();
        copyFrom(items, n);
    }

    // The slot of element `index`, growing the sequence when `extend` is set and the index is
    // the append position of a full sequence. An index at or beyond `length` (inside the
    // capacity) makes `length` index + 1.
    T* at(int32_t index, int extend);
    // Element `index` of a sequence the caller may only read; the index must lie below
    // `length`. Moves only the cursor.
    const T& operator[](int32_t index) const { return *at(index, 0); }

    // Appends copies of other's elements in index order; appending a sequence to itself
    // doubles it (the count is taken before the first append, and slots never move).
    void append(const ORB_Sequence& other) {
        const int32_t count = other.length;
        for (int32_t i = 0; i < count; ++i) *at(length, 1) = *other.at(i, 0);
    }

    // Destroys every chunk with all its elements; no chunk and length 0 afterwards.
    void clear();

    // The first chunk (null when the sequence has none), for walking the chunks in order.
    const SeqChunk* firstChunk() const { return first; }

    // Hands every element, in index order, to visit (called with a const T&, answering true
    // to go on). Answers false when visit stopped the walk, else true. The cursor stays.
    template <class Visit>
    bool forEach(Visit visit) const;

    // Number of elements: one more than the highest index in use.
    int32_t length = 0;

private:
    // Makes the first chunk {0, n} with n default elements; only while there is no chunk.
    void allocFirstChunk(unsigned n) {
        first = new SeqChunk(0, static_cast<int32_t>(n));
        cursor = first;
    }
    void copyFrom(const ORB_Sequence& other);
    void copyFrom(const T* items, unsigned n);
    // at() on a const sequence still moves the cursor; copies read their source through it.
    T* at(int32_t index, int extend) const { return const_cast<ORB_Sequence*>(this)->at(index, extend); }

    // Capacity of the first chunk made by element access.
    static constexpr unsigned kFirstChunk = 4;

    SeqChunk* first = nullptr;
    SeqChunk* cursor = nullptr;
};

template <class T>
T* ORB_Sequence<T>::at(int32_t index, int extend) {
    if (index < 0) return nullptr;  // excluded by the contract
    if (first == nullptr) allocFirstChunk(kFirstChunk);
    SeqChunk* chunk = index >= cursor->range.start ? cursor : first;
    SeqChunk* last = chunk;
    while (chunk != nullptr && index > chunk->range.start + chunk->range.length - 1) {
        last = chunk;
        chunk = chunk->next;
    }
    if (chunk == nullptr) {
        if (!extend) return nullptr;  // outside the capacity: excluded by the contract
        int32_t start = last->range.start + last->range.length;
        // The new chunk holds as many elements as the sequence has; should the index skip
        // past the append position, it is made large enough to hold the index as well.
        int32_t capacity = length > index - start ? length : index - start + 1;
        chunk = new SeqChunk(start, capacity);
        last->next = chunk;
    }
    if (index >= length) length = index + 1;
    cursor = chunk;
    return chunk->elements + (index - chunk->range.start);
}

template <class T>
template <class Visit>
bool ORB_Sequence<T>::forEach(Visit visit) const {
    int32_t remaining = length;
    for (const SeqChunk* chunk = first; chunk != nullptr && remaining > 0; chunk = chunk->next) {
        const int32_t n = chunk->range.length < remaining ? chunk->range.length : remaining;
        for (int32_t i = 0; i < n; ++i) {
            if (!visit(static_cast<const T&>(chunk->elements[i]))) return false;
        }
        remaining -= n;
    }
    return true;
}

template <class T>
void ORB_Sequence<T>::clear() {
    while (first != nullptr) {
        SeqChunk* next = first->next;
        delete first;
        first = next;
    }
    cursor = nullptr;
    length = 0;
}

template <class T>
void ORB_Sequence<T>::copyFrom(const ORB_Sequence& other) {
    int32_t n = other.length;
    if (n == 0) return;
    allocFirstChunk(static_cast<unsigned>(n));
    for (int32_t i = 0; i < n; ++i) {
        first->elements[i] = *other.at(i, 0);
        ++length;
    }
}

template <class T>
void ORB_Sequence<T>::copyFrom(const T* items, unsigned n) {
    if (n == 0) return;
    allocFirstChunk(n);
    for (unsigned i = 0; i < n; ++i) {
        first->elements[i] = items[i];
        ++length;
    }
}
