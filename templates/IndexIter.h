// IndexIter<T,K>: walks the objects of one plain keyed index (templates/Index.h) in key
// order. It stands on an object from its construction on (current, null at the end) and has
// already noted the node after it, so the caller may take the current object out of the
// index (or re-file it) before moving on. The noted node must stay in the index while the
// walk goes on. Copies share the index and the position.
//
//     for (IndexIter<ObjectDelta, OBID> walk(&deltas); walk.current() != nullptr; ++walk) ...
#pragma once

#include "templates/Index.h"

template <class T, class K>
class IndexIter {
public:
    using Node = IndexNode<T>;

    // Stands on the first object of index (null when it is empty).
    explicit IndexIter(Index<T, K>* index) : index_(index) { standOn(index_->first()); }
    // Stands on the first object whose key does not sort before key (null when there is
    // none).
    IndexIter(Index<T, K>* index, const K& key) : index_(index) {
        SkipNode* found = nullptr;
        index_->search(&key, found);
        standOn(found);
    }

    // The object the walk stands on; null at the end.
    T* current() const { return current_; }
    // Moves to the next object and answers it; at the end answers null and stays there.
    T* operator++() {
        standOn(next_);
        return current_;
    }
    // Back to the first object of the index.
    void reset() { standOn(index_->first()); }

private:
    void standOn(SkipNode* node) {
        current_ = node != nullptr ? static_cast<Node*>(node)->object() : nullptr;
        next_ = node != nullptr ? node->forward[0] : nullptr;
    }

    T* current_ = nullptr;
    SkipNode* next_ = nullptr;
    Index<T, K>* index_;
};
