// SList<T>: a typed singly linked list of T* over SingleLinkedList, with SListIter<T>. Copying,
// assigning, clearing and destroying the list never delete elements; owners that own the
// elements call clearAndDestroy, destroy or destroyCurrent.
#pragma once

#include "base/SingleLinkedList.h"

template <class T>
class SListIter;

template <class T>
class SList : public SingleLinkedList {
public:
    SList() = default;

    // Typed forms of the base operations: a derived pointer is converted to T* before it
    // is stored, so it comes back out unchanged.
    void append(T* p) { SingleLinkedList::append(p); }
    void prepend(T* p) { SingleLinkedList::prepend(p); }
    void remove(T* p) { SingleLinkedList::remove(p); }
    T* first() const { return static_cast<T*>(SingleLinkedList::first()); }

    // Deletes the elements in list order, stopping at the end or at the first null element
    // (elements behind it are not deleted), then frees every link. The elements' destructors
    // must not use the list: their pointers are still in it while they run.
    void clearAndDestroy();
    // Removes the first link holding p, then deletes p when it is not null, whether or not
    // the list held it.
    void destroy(T* p);
    // Deletes the element at the iterator's position and removes its link; the iterator is
    // left on the predecessor, so advancing yields the element that followed.
    void destroyCurrent(SListIter<T>& position);
};

template <class T>
class SListIter : public SingleLinkedListIterator {
public:
    explicit SListIter(const SList<T>& list) : SingleLinkedListIterator(list) {}

    T* next() { return static_cast<T*>(SingleLinkedListIterator::next()); }
    T* current() const { return static_cast<T*>(SingleLinkedListIterator::current()); }
};

template <class T>
void SList<T>::clearAndDestroy() {
    SListIter<T> walk(*this);
    while (T* element = walk.next()) delete element;
    clear();
}

template <class T>
void SList<T>::destroy(T* p) {
    remove(p);
    delete p;
}

template <class T>
void SList<T>::destroyCurrent(SListIter<T>& position) {
    delete position.current();
    removeCurrent(position);
}
