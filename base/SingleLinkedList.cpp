// SingleLinkedList: link management, keeping the invariant that tail_ is null exactly when
// the list is empty and otherwise is the link whose next is null.
#include "base/SingleLinkedList.h"

// Compares the pointers themselves, not what they point to. The search begins with this link, so
// links in front of it are not seen.
void* SingleLink::find(const void* p) const {
    for (const SingleLink* link = this; link != nullptr; link = link->next) {
        if (link->data == p) return link->data;
    }
    return nullptr;
}

SingleLinkedList::SingleLinkedList() : head_{nullptr, nullptr}, tail_(nullptr) {}

// Delegating first makes this a valid empty list before a link is allocated. Should an allocation
// throw part-way, the destructor still runs and deletes the links made so far.
SingleLinkedList::SingleLinkedList(const SingleLinkedList& other) : SingleLinkedList() {
    appendAll(other);
}

SingleLinkedList& SingleLinkedList::operator=(const SingleLinkedList& other) {
    // Without this test clear would delete the very links that are about to be copied.
    if (this == &other) return *this;
    clear();
    appendAll(other);
    return *this;
}

SingleLinkedList::~SingleLinkedList() { clear(); }

void SingleLinkedList::clear() {
    SingleLink* link = head_.next;
    while (link != nullptr) {
        // Read before the delete, since the link's next is gone afterwards.
        SingleLink* following = link->next;
        delete link;
        link = following;
    }
    head_.next = nullptr;
    tail_ = nullptr;
}

int SingleLinkedList::count() const {
    int n = 0;
    for (const SingleLink* link = head_.next; link != nullptr; link = link->next) ++n;
    return n;
}

SingleLink* SingleLinkedList::linkAfter(SingleLink* after, void* p) {
    SingleLink* link = new SingleLink{after->next, p};
    after->next = link;
    // A new link with nothing behind it is the new last one. All insertions come through here, so
    // this line keeps tail_ right for them.
    if (link->next == nullptr) tail_ = link;
    return link;
}

void SingleLinkedList::prepend(void* p) { linkAfter(&head_, p); }

void SingleLinkedList::append(void* p) { linkAfter(tail_ == nullptr ? &head_ : tail_, p); }

void SingleLinkedList::prependAll(const SingleLinkedList& other) {
    // Copy first: other may be this list.
    const SingleLinkedList source(other);
    // Moves along with each new link, which keeps the order: prepending 3, 4 to 1, 2 gives 3, 4,
    // 1, 2.
    SingleLink* after = &head_;
    for (const SingleLink* link = source.head_.next; link != nullptr; link = link->next) {
        after = linkAfter(after, link->data);
    }
}

void SingleLinkedList::appendAll(const SingleLinkedList& other) {
    // Stop at the other's last link as it is now, so appending a list to itself terminates.
    const SingleLink* last = other.tail_;
    for (const SingleLink* link = other.head_.next; link != nullptr; link = link->next) {
        append(link->data);
        if (link == last) break;
    }
}

SingleLink* SingleLinkedList::predecessorOf(const SingleLink* link) {
    // Starts at the head, so the first link has a predecessor too. A null link, or the head
    // itself, matches nothing and gives null.
    for (SingleLink* before = &head_; before->next != nullptr; before = before->next) {
        if (before->next == link) return before;
    }
    return nullptr;
}

void SingleLinkedList::insertBefore(const SingleLinkedListIterator& position, void* p) {
    if (isEmpty()) {
        prepend(p);
        return;
    }
    SingleLink* before = position.list_ == this ? predecessorOf(position.current_) : nullptr;
    if (before == nullptr) {
        append(p);
        return;
    }
    linkAfter(before, p);
}

void SingleLinkedList::insertBefore(const SingleLinkedListIterator& position,
                                    const SingleLinkedList& other) {
    // Walking a copy keeps the loop finite when other is this list. Each element goes in front of
    // the same current link, or to the end, so the elements keep their order.
    const SingleLinkedList source(other);
    for (const SingleLink* link = source.head_.next; link != nullptr; link = link->next) {
        insertBefore(position, link->data);
    }
}

SingleLink* SingleLinkedList::insertionPointAfter(const SingleLinkedListIterator& position) {
    if (position.list_ == this && position.current_ != nullptr) return position.current_;
    return tail_ == nullptr ? &head_ : tail_;
}

void SingleLinkedList::insertAfter(const SingleLinkedListIterator& position, void* p) {
    linkAfter(insertionPointAfter(position), p);
}

void SingleLinkedList::insertAfter(const SingleLinkedListIterator& position,
                                   const SingleLinkedList& other) {
    const SingleLinkedList source(other);
    SingleLink* after = insertionPointAfter(position);
    for (const SingleLink* link = source.head_.next; link != nullptr; link = link->next) {
        after = linkAfter(after, link->data);
    }
}

void SingleLinkedList::removeCurrent(SingleLinkedListIterator& position) {
    if (position.list_ != this || position.current_ == nullptr) return;
    SingleLink* removed = position.current_;
    // The head's data is null, so this also turns away an iterator that stands before the first
    // element.
    if (removed->data == nullptr) return;
    SingleLink* before = predecessorOf(removed);
    if (before == nullptr) return;
    unlinkAfter(before);
    // The old link is deleted, so the iterator must leave it. With 1, 2, 3 and the iterator on 2,
    // it ends on 1 and next yields 3.
    position.current_ = before;
}

void SingleLinkedList::remove(const void* p) {
    for (SingleLink* before = &head_; before->next != nullptr; before = before->next) {
        if (before->next->data == p) {
            unlinkAfter(before);
            return;
        }
    }
}

void SingleLinkedList::unlinkAfter(SingleLink* before) {
    SingleLink* removed = before->next;
    before->next = removed->next;
    // When the removed link was the only one, its predecessor is the head, which must not become
    // the tail: append relies on null there.
    if (tail_ == removed) tail_ = before == &head_ ? nullptr : before;
    delete removed;
}

SingleLinkedListIterator::SingleLinkedListIterator(const SingleLinkedList& list)
    : list_(const_cast<SingleLinkedList*>(&list)), current_(&list_->head_) {}

void* SingleLinkedListIterator::next() {
    if (current_ == nullptr) return nullptr;
    current_ = current_->next;
    if (current_ == nullptr || current_->data == nullptr) {
        // Null marks the end for good: later calls return at the first test until reset puts the
        // iterator back on the head.
        current_ = nullptr;
        return nullptr;
    }
    return current_->data;
}

void* SingleLinkedListIterator::current() const {
    return current_ == nullptr ? nullptr : current_->data;
}

void SingleLinkedListIterator::reset() { current_ = &list_->head_; }
