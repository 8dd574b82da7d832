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
#include "templates/SkipIndexWalk.h"

template <class T, class K1, class K2>
class AutoIndex2Iter : public SkipIndexWalk<T, AutoIndex2<T, K1, K2>, AutoSkipNode2<T, K1, K2>> {
public:
    using Index = AutoIndex2<T, K1, K2>;
    using Node = AutoSkipNode2<T, K1, K2>;

    // Stands before the first entry; a suspended index is rebuilt first.
    explicit AutoIndex2Iter(Index* index) : SkipIndexWalk<T, Index, Node>(index) {}
    // Stands at the first entry whose key pair does not sort before (firstKey, secondKey)
    // and has loaded it: current holds that entry's element (null when every entry sorts
    // before the pair) and the first operator++ returns the entry after it.
    AutoIndex2Iter(Index* index, const K1& firstKey, const K2& secondKey)
        : SkipIndexWalk<T, Index, Node>(index, typename Index::KeyPair{&firstKey, &secondKey}) {}
};
