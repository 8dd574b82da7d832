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
#include "templates/SkipIndexWalk.h"

template <class T, class K>
class AutoIndexIter : public SkipIndexWalk<T, AutoIndex<T, K>, AutoSkipNode<T, K>> {
public:
    using Index = AutoIndex<T, K>;
    using Node = AutoSkipNode<T, K>;

    // Stands before the first entry; a suspended index is rebuilt first.
    explicit AutoIndexIter(Index* index) : SkipIndexWalk<T, Index, Node>(index) {}
    // Stands at the first entry whose key does not sort before key and has loaded it: the
    // first operator++ returns the entry after it.
    AutoIndexIter(Index* index, const K& key) : SkipIndexWalk<T, Index, Node>(index, key) {}
};
