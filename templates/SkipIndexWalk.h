// SkipIndexWalk<T, Index, Node>: the walk shared by the iterators of the keyed skip-list
// indexes (AutoIndexIter, AutoIndex2Iter). The walk has always advanced before its caller
// sees an element: `position` is the entry that the next operator++ loads, never the one just
// returned, so the caller may remove or re-key the element just returned while it walks.
#pragma once

#include "base/GSkipList.h"

template <class T, class Index, class Node>
class SkipIndexWalk {
public:
    // Loads the element at the position and moves to the following entry; at the end loads
    // the null handle and stays there.
    const T& operator++() {
        if (position_ == nullptr) {
            current_ = T();
        } else {
            current_ = position_->payload()->element;
            position_ = static_cast<Node*>(position_->forward[0]);
        }
        return current_;
    }

    // Back to the first entry, without rebuilding; current keeps its value until the next
    // operator++.
    void reset() { position_ = static_cast<Node*>(index_->first()); }

    // The element loaded by the last operator++.
    const T& current() const { return current_; }

protected:
    // Stands before the first entry; a suspended index is rebuilt first (a failed rebuild
    // leaves the walk over whatever the index holds).
    explicit SkipIndexWalk(Index* index) : index_(index) {
        index_->ensureValid();
        reset();
    }

    // Stands at the first entry whose key does not sort before key (the index's search key)
    // and loads it: the first operator++ returns the entry after it.
    template <class SearchKey>
    SkipIndexWalk(Index* index, const SearchKey& key) : index_(index) {
        index_->ensureValid();
        SkipNode* found = nullptr;
        index_->search(&key, found);
        position_ = static_cast<Node*>(found);
        ++*this;
    }

private:
    T current_;
    Node* position_ = nullptr;
    Index* index_;
};
