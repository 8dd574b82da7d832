// Index<T,K>: an ordered index over objects of class T, held by plain pointer and sorted by
// a key of type K that the key function reads from each object at every comparison. Several
// indexes over one set of objects join a ring (IndexOn<T>, templates/IndexOn.h): addAll and
// removeAll reach every index of the ring and set the others back when one refuses.
//
// The index is a skip list of IndexNode<T> entries. It stores no handle and counts nothing,
// and it does not notice when an object's key changes: the key function must answer a key
// that stays unchanged while the object is filed, so an owner takes the object out before
// changing its key and files it again afterwards. Among equal keys (when allowed) a later
// object goes right after the first one filed under the key, and look-ups find that first
// one. Nothing is reported on the error stack: refusals are result codes (1 an equal key
// where none are allowed, -1 no node) and an absent object is a null result.
// IndexIter<T,K> (templates/IndexIter.h) walks the index in key order.
//
// K needs operator== and operator<; T is any class.
#pragma once

#include "base/GSkipList.h"
#include "templates/IndexNode.h"
#include "templates/IndexOn.h"

// A test that firstThat applies to the objects of an index.
template <class T>
class IndexPredicate {
public:
    virtual ~IndexPredicate() = default;
    // Non-zero stops the walk at object.
    virtual int test(T* object) = 0;
};

template <class T, class K>
class Index : public IndexOn<T>, public GSkipList {
public:
    using KeyFunction = const K* (*)(T*);
    using Node = IndexNode<T>;

    // An empty index alone in its ring; ascending other than 1 orders descending.
    explicit Index(KeyFunction keyFunction, int allowEqualKeys = 0, int ascending = 1)
        : GSkipList(allowEqualKeys, ascending), keyFunction_(keyFunction) {}
    // As above, then joins sibling's ring, filled with sibling's objects (link).
    Index(KeyFunction keyFunction, IndexOn<T>& sibling, int allowEqualKeys = 0, int ascending = 1)
        : Index(keyFunction, allowEqualKeys, ascending) {
        this->link(sibling);
    }
    // Deletes every node (the objects stay), then leaves the ring.
    ~Index() override { GSkipList::clear(); }

    int copyTo(IndexOn<T>* target) override;
    int add(T* object) override;
    T* remove(T* object) override;

    // The skip list's node factory: a node holding the object, or null.
    SkipNode* createNode(const void* key, void* value, unsigned level) override;
    // The node's object's current key against *static_cast<const K*>(key): -1 before, 0
    // equal, 1 after (reversed when ascending is 0).
    int compare(SkipNode* node, const void* key, int ascending) override;

    // The first object filed under key, or null.
    T* find(const K& key);
    // Takes the first object filed under *key out of every index of the ring and answers it;
    // null when none is filed under the key (or the ring would not give it up).
    T* removeKey(const K* key);
    // Applies predicate to the objects in index order, from the first one, or from the first
    // whose key does not sort before key, to the end: 1 at the first object it accepts, 0
    // when it accepted none.
    int firstThat(IndexPredicate<T>& predicate);
    int firstThat(IndexPredicate<T>& predicate, const K& key);

private:
    static Node* nodeOf(SkipNode* node) { return static_cast<Node*>(node); }
    static int firstThatFrom(SkipNode* node, IndexPredicate<T>& predicate);

    KeyFunction keyFunction_;
};

template <class T, class K>
int Index<T, K>::copyTo(IndexOn<T>* target) {
    for (SkipNode* node = first(); node != nullptr; node = node->forward[0]) {
        const int result = target->addAll(nodeOf(node)->object());
        if (result != 0) return result;
    }
    return 0;
}

template <class T, class K>
int Index<T, K>::add(T* object) {
    return insert(keyFunction_(object), object);
}

template <class T, class K>
T* Index<T, K>::remove(T* object) {
    return static_cast<T*>(GSkipList::remove(keyFunction_(object), object));
}

template <class T, class K>
SkipNode* Index<T, K>::createNode(const void* /*key*/, void* value, unsigned level) {
    SkipNodeLinks links(level);
    return new (links) Node(links, static_cast<T*>(value));
}

template <class T, class K>
int Index<T, K>::compare(SkipNode* node, const void* key, int ascending) {
    const K& nodeKey = *keyFunction_(nodeOf(node)->object());
    const K& wanted = *static_cast<const K*>(key);
    if (nodeKey == wanted) return 0;
    const int order = nodeKey < wanted ? -1 : 1;
    return ascending ? order : -order;
}

template <class T, class K>
T* Index<T, K>::find(const K& key) {
    SkipNode* found = nullptr;
    return search(&key, found) ? nodeOf(found)->object() : nullptr;
}

template <class T, class K>
T* Index<T, K>::removeKey(const K* key) {
    // A null key would make the search answer the first node.
    if (key == nullptr) return nullptr;
    if (this->next == this) return static_cast<T*>(GSkipList::remove(key, nullptr));
    T* object = find(*key);
    return object != nullptr ? this->removeAll(object) : nullptr;
}

template <class T, class K>
int Index<T, K>::firstThat(IndexPredicate<T>& predicate) {
    return firstThatFrom(first(), predicate);
}

template <class T, class K>
int Index<T, K>::firstThat(IndexPredicate<T>& predicate, const K& key) {
    SkipNode* found = nullptr;
    search(&key, found);
    return firstThatFrom(found, predicate);
}

template <class T, class K>
int Index<T, K>::firstThatFrom(SkipNode* node, IndexPredicate<T>& predicate) {
    for (; node != nullptr; node = node->forward[0]) {
        if (predicate.test(nodeOf(node)->object()) != 0) return 1;
    }
    return 0;
}
