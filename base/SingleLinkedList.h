// SingleLinkedList: a singly linked list of untyped pointers with a pointer to its last link
// for constant-time appending, and SingleLinkedListIterator to walk it and to mark a position
// for insertion and removal. The list owns its links, never the elements; SList<T> adds a
// typed face with deleting operations. A walk ends at the first null element, so these
// lists do not hold null elements.
#pragma once

struct SingleLink {
    SingleLink* next;
    void* data;

    // Follows the links from this one to the first holding p: p, or null when none does.
    void* find(const void* p) const;
};

class SingleLinkedListIterator;

class SingleLinkedList {
public:
    SingleLinkedList();
    // New links holding the same element pointers, in order.
    SingleLinkedList(const SingleLinkedList& other);
    // Empties this list, then appends every element of other.
    SingleLinkedList& operator=(const SingleLinkedList& other);
    // Deletes the links, not the elements.
    ~SingleLinkedList();

    // Deletes every link; the list is empty.
    void clear();
    bool isEmpty() const { return head_.next == nullptr; }
    // Number of links (walks the list).
    int count() const;
    // The first element, or null for an empty list.
    void* first() const { return head_.next == nullptr ? nullptr : head_.next->data; }

    void prepend(void* p);
    void append(void* p);
    // Inserts the other list's elements at the front, in their order.
    void prependAll(const SingleLinkedList& other);
    void appendAll(const SingleLinkedList& other);

    // Inserts p before the iterator's current link; into an empty list it prepends; when
    // the iterator is not on a link of this list, p is appended.
    void insertBefore(const SingleLinkedListIterator& position, void* p);
    void insertBefore(const SingleLinkedListIterator& position, const SingleLinkedList& other);
    // Inserts p after the iterator's current link (after the head when the iterator stands
    // before the first element); into an empty list, or when the iterator is past the end
    // or on another list, p is appended.
    void insertAfter(const SingleLinkedListIterator& position, void* p);
    void insertAfter(const SingleLinkedListIterator& position, const SingleLinkedList& other);

    // Removes the iterator's current link and leaves the iterator on its predecessor (before
    // the first element when the first was removed), so advancing yields the element that
    // followed. Nothing happens unless the iterator stands on an element of this list.
    void removeCurrent(SingleLinkedListIterator& position);
    // Removes the first link holding p; nothing when p is absent.
    void remove(const void* p);

private:
    friend class SingleLinkedListIterator;

    // The link before `link`, or null when link is not one of this list's links.
    SingleLink* predecessorOf(const SingleLink* link);
    // A new link holding p after `after` (the head or a link of this list).
    SingleLink* linkAfter(SingleLink* after, void* p);
    // Unlinks and deletes the link after `before`, which must exist.
    void unlinkAfter(SingleLink* before);
    // The link behind which insertAfter puts its first element.
    SingleLink* insertionPointAfter(const SingleLinkedListIterator& position);

    SingleLink head_;  // head_.next is the first link; head_.data is always null
    SingleLink* tail_;  // the last link, null exactly when the list is empty
};

class SingleLinkedListIterator {
public:
    // Stands before the first element of list.
    explicit SingleLinkedListIterator(const SingleLinkedList& list);
    SingleLinkedListIterator(const SingleLinkedListIterator& other) = default;
    SingleLinkedListIterator& operator=(const SingleLinkedListIterator& other) = default;

    // Moves to the next link and yields its element; null at the end (past the last link or
    // at a null element), where it stays.
    void* next();
    // The element at the current position; null before the first element and at the end.
    void* current() const;
    // Back to before the first element.
    void reset();

private:
    friend class SingleLinkedList;

    SingleLinkedList* list_;
    SingleLink* current_;  // the list's head before the first element, null at the end
};
