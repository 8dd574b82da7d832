// CompactList: an ordered, counted list of untyped pointers over a FlexibleArray, growing by
// a rule fixed at construction. It never owns the objects it points to; QZList<T> puts a
// typed face on it. Every index fault aborts with the FlexibleArray index-error line.
#pragma once

#include <cstdint>

#include "base/FlexibleArray.h"

class CompactList : public FlexibleArray {
public:
    // Capacity n and growth rule g: g > 0 grows by 2*g slots at a time, g < 0 multiplies
    // the capacity by 1 - g at each step (-1 doubles), g = 0 makes a fixed-capacity list.
    // A list that grows from no storage first gets 2 slots.
    explicit CompactList(unsigned n = 0, int g = -1);
    // Copies the slots, the count and the growth rule; the elements are shared.
    CompactList(const CompactList& other) = default;
    CompactList& operator=(const CompactList& other);

    int count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }

    // Empties the list; the storage stays.
    void clear() { count_ = 0; }
    // Resizes the storage to n slots and empties the list.
    void reset(unsigned n);
    // Makes room for n slots by the growth rule; true when storage exists afterwards.
    // Growing a fixed-capacity list beyond its capacity is a fatal allocation failure.
    bool reserve(unsigned n);

    // Stores p behind the last element; answers the new slot, or null when no room could
    // be made (the pointer is then not stored).
    void** append(void* p);
    // Appends every element of other (also of this list itself), in order.
    void appendAll(const CompactList& other);
    // Inserts p at index i (0 <= i <= count; i = count appends).
    void insert(int i, void* p);
    // Inserts every element of other at index i, in order; other may be this list.
    void insert(int i, const CompactList& other);

    void removeLast();
    void removeAt(int i);
    // Removes the slots i to j inclusive (0 <= i <= j < count).
    void removeRange(int i, int j);
    // Removes the first slot holding p; nothing when p is not in the list.
    void remove(void* p);
    // The index of the first slot holding p, or -1.
    int indexOf(const void* p) const;

    // Element i (0 <= i < count).
    void* at(int i) const;
    void set(int i, void* p);

protected:
    // Sorts the slots in use with the C library's qsort; adapter compares two slot addresses.
    void sortSlots(int (*adapter)(const void*, const void*));
    // Aborts with the index error unless 0 <= i < count.
    void checkIndex(int i) const;
    // Aborts with the index error unless 0 <= i <= j < count.
    void checkRange(int i, int j) const;

    int32_t count_;
    int32_t growth_;
};
