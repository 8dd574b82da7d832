// AutoIndexIter<T,K>: walks the elements of one single-key index (templates/AutoIndex.h) in
// key order. The walk has always advanced before its caller sees an element: `position` is
// the entry that the next operator++ loads, never the one just returned, so the caller may
// remove or re-key the element just returned (and add or remove other entries) while it
// walks. The entry at `position` must stay, and the index must not be cleared, suspended or
// destroyed during the walk.
//
//     AutoIndexIter<Config, String> walk(&index);
//     then assign ++walk to a handle repeatedly and stop at the first null handle.
#pragma once

#include "templates/AutoIndex.h"

template <class T, class K>
class AutoIndexIter {
public:
    using Index = AutoIndex<T, K>;
    using Node = AutoSkipNode<T, K>;

    // Stands before the first entry; a suspended index is rebuilt first (a failed rebuild
    // leaves the walk over whatever the index holds).
    explicit AutoIndexIter(Index* index) : index_(index) {
        index_->ensureValid();
        reset();
    }
    // Stands at the first entry whose key does not sort before key and has loaded it: the
    // first operator++ returns the entry after it.
    AutoIndexIter(Index* index, const K& key) : index_(index) {
        index_->ensureValid();
        SkipNode* found = nullptr;
        index_->search(&key, found);
        position_ = static_cast<Node*>(found);
        ++*this;
    }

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

private:
    T current_;
    Node* position_ = nullptr;
    Index* index_;
};
