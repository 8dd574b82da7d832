// AutoIndex2Iter<T,K1,K2>: walks the elements of one two-key index (templates/AutoIndex2.h)
// in key-pair order. The walk has always advanced before its caller sees an element:
// `position` is the entry that the next operator++ loads, never the one just returned, so the
// caller may remove or re-key the element just returned (and add or remove other entries)
// while it walks. The entry at `position` must stay, and the index must not be cleared,
// suspended or destroyed during the walk. Copies share the index and the position.
//
//     AutoIndex2Iter<Phase, String, String> walk(&index);
//     walk.reset();  // as the owners do right after constructing or copying one
//     then assign ++walk to a handle repeatedly and stop at the first null handle.
#pragma once

#include "templates/AutoIndex2.h"

template <class T, class K1, class K2>
class AutoIndex2Iter {
public:
    using Index = AutoIndex2<T, K1, K2>;
    using Node = AutoSkipNode2<T, K1, K2>;

    // Stands before the first entry; a suspended index is rebuilt first (a failed rebuild
    // leaves the walk over whatever the index holds).
    explicit AutoIndex2Iter(Index* index) : index_(index) {
        index_->ensureValid();
        reset();
    }
    // Stands at the first entry whose key pair does not sort before (firstKey, secondKey)
    // and has loaded it: current holds that entry's element (null when every entry sorts
    // before the pair) and the first operator++ returns the entry after it.
    AutoIndex2Iter(Index* index, const K1& firstKey, const K2& secondKey) : index_(index) {
        index_->ensureValid();
        const typename Index::KeyPair pair{&firstKey, &secondKey};
        SkipNode* found = nullptr;
        index_->search(&pair, found);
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
