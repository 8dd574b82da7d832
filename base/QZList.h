// QZList<T>: the typed face of CompactList, an ordered list of T* (one instance per element
// type). Copies are shallow and the list never deletes an element by itself; holders that
// own their elements call the destroying operations, which take each element out of the list
// before deleting it, so an element's destructor already sees the list without it.
#pragma once

#include "base/CompactList.h"

template <class T>
class QZList : public CompactList {
public:
    // Comparison of two elements for sort: negative when the first goes first, 0 when equal.
    using Compare = int (*)(T*, T*);

    // Every list of the system uses (0, -1): no storage until the first append, then 2
    // slots, doubling.
    explicit QZList(unsigned n = 0, int g = -1) : CompactList(n, g) {}

    // Element i (0 <= i < count, otherwise the index error).
    T* operator[](int i) const { return static_cast<T*>(CompactList::at(i)); }
    T* at(int i) const { return static_cast<T*>(CompactList::at(i)); }
    void set(int i, T* p) { CompactList::set(i, p); }

    // Typed forms of the CompactList operations: pointers of derived classes are converted
    // to T* before they are stored, so that they come back out unchanged.
    void append(T* p) { CompactList::append(p); }
    void appendAll(const QZList& other) { CompactList::appendAll(other); }
    void insert(int i, T* p) { CompactList::insert(i, p); }
    void insert(int i, const QZList& other) { CompactList::insert(i, other); }
    void remove(T* p) { CompactList::remove(p); }
    int indexOf(const T* p) const { return CompactList::indexOf(p); }

    // Sorts the elements in place (not stable). Not re-entrant for one element type.
    void sort(Compare compare);

    // Deletes every element and empties the list; an empty list is left alone.
    void clearAndDestroy();
    // Removes the elements first..last (0 <= first <= last < count, otherwise the index
    // error), then deletes the non-null ones in index order.
    void destroyRange(int first, int last);
    // Removes the first slot holding p (if any), then deletes p when it is not null.
    void destroy(T* p);
    // Removes and deletes element i; an index outside the list does nothing.
    void destroyAt(int i);
    // Removes and deletes the last element; an empty list is left alone.
    void destroyLast();

private:
    static int compareSlots(const void* a, const void* b);

    // The comparison of the sort in progress, one per element type.
    static inline Compare sortCompare_ = nullptr;
};

template <class T>
int QZList<T>::compareSlots(const void* a, const void* b) {
    return sortCompare_(static_cast<T*>(*static_cast<void* const*>(a)),
                        static_cast<T*>(*static_cast<void* const*>(b)));
}

template <class T>
void QZList<T>::sort(Compare compare) {
    sortCompare_ = compare;
    sortSlots(&QZList<T>::compareSlots);
}

template <class T>
void QZList<T>::clearAndDestroy() {
    if (count_ > 0) destroyRange(0, count_ - 1);
}

template <class T>
void QZList<T>::destroyRange(int first, int last) {
    checkRange(first, last);
    // One fixed-size array for the whole range: the pointers leave the list first.
    CompactList taken(unsigned(last - first + 1), 0);
    for (int k = first; k <= last; ++k) taken.append(data_[k]);
    removeRange(first, last);
    for (int k = 0; k < taken.count(); ++k) delete static_cast<T*>(taken.at(k));
}

template <class T>
void QZList<T>::destroy(T* p) {
    remove(p);
    delete p;
}

template <class T>
void QZList<T>::destroyAt(int i) {
    if (unsigned(i) >= unsigned(count_)) return;
    T* p = at(i);
    removeAt(i);
    delete p;
}

template <class T>
void QZList<T>::destroyLast() {
    if (count_ == 0) return;
    T* p = at(count_ - 1);
    removeLast();
    delete p;
}
