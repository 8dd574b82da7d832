// AutoIndex<T,K>: an ordered index over a set of repository objects of one class (T, a handle
// class), keyed by one attribute of those objects (a KeyedValue<K> that the key function
// finds for each element), that maintains itself as the keys change.
//
// The index is a skip list whose nodes (AutoSkipNode<T,K>) own payloads (Payload_RPK<T,K>)
// naming the element, its key attribute and the index. Keys are never copied: every
// comparison reads the attribute's current value (compareKeys, templates/KeyTraits.h). When
// an attribute is assigned a new value it moves its entries itself (templates/KeyedValue.h);
// when its holder drops its cached attributes the index is suspended: its payloads are parked
// in `pending` and filed again, under the keys current then, at the index's next use, leaving
// out objects deleted meanwhile. Every entry holds two references on its element's object
// (node and payload), so an indexed object stays alive until its last entry goes.
//
// Results: 0 done; 1 an equal key is present (with message 112092: the key, then the class
// name of the element's identifier); -1 no node could be made. Look-ups answer the null
// handle. Owners add and remove through the chain (AutoIndexOn<T>::addAll and its kin), read
// with find, count and elements, and walk with AutoIndexIter<T,K> (templates/AutoIndexIter.h).
//
// T needs HandleTraits<T> and K KeyTraits<K> (templates/KeyTraits.h).
#pragma once

#include "base/GSkipList.h"
#include "base/QZList.h"
#include "templates/AutoIndexOn.h"
#include "templates/AutoSkipNode.h"
#include "templates/KeyTraits.h"
#include "templates/KeyedValue.h"
#include "templates/Payload_RPK.h"

#include <new>
#include <vector>

// Pushes ERROR 112092 with the key's text and the element's class name.
void reportDuplicateIndexKey(const String& keyText, const String& className);

template <class T, class K>
class AutoIndex : public AutoIndexOn<T>, public GSkipList {
public:
    using KeyFunction = KeyedValue<K>* (*)(const T&);
    using Node = AutoSkipNode<T, K>;
    using Payload = Payload_RPK<T, K>;

    // An empty, valid index outside any chain. Every index of the program passes 0 and 1
    // (equal keys refused, ascending); ascending other than 1 orders descending.
    explicit AutoIndex(KeyFunction keyFunction, int allowDuplicates = 0, int ascending = 1)
        : GSkipList(allowDuplicates, ascending), keyFunction_(keyFunction), pending_(0, -1) {}
    // Deletes every entry, parked ones included; the index then leaves its chain.
    ~AutoIndex() override;

    // The key function, for an index of the same kind over the same elements.
    KeyFunction keyFunction() const { return keyFunction_; }

    int copyTo(AutoIndexOn<T>* target) override;
    int count() const override;
    ORB_Sequence<T> elements() override;
    // Files element under its key attribute's current value (0, 1 or -1).
    int add(const T& element) override;
    // Takes out element's entry under its key attribute's current value (non-zero when one
    // was taken out, 0 when none matched).
    int remove(const T& element) override;
    void clear() override;
    void suspend() override;
    // Files every parked payload whose element is not null and not deleted under its
    // attribute's current value, then deletes the parked payloads; a duplicate stays out
    // with message 112092. -1 when a node cannot be made: the entries filed so far are taken
    // out again, so the index is left as it was (suspended, everything parked).
    int regenerate() override;

    // The skip list's node factory: a node owning a copy of the payload value, or null.
    SkipNode* createNode(const void* key, void* value, unsigned level) override;
    // The node's key value against *static_cast<const K*>(key): -1, 0 or 1.
    int compare(SkipNode* node, const void* key, int ascending) override;

    // The element filed under an equal key, or the null handle (also when the index cannot
    // be made valid).
    T find(const K& key);
    // Files element under the attribute's current value: 0, 1 (message 112092) or -1.
    int insertEntry(const T& element, KeyedValue<K>* key);
    // Takes out the entry of element (by identity) under the attribute's current value:
    // non-zero when one was taken out.
    int removeEntry(const T& element, KeyedValue<K>* key);

    // Unlinks node by its address and destroys it: for a node that the key search could not
    // find because its key's order changed under the index.
    void discardNode(Node* node);

    // The parked payloads of a suspended index, in the key order they had; empty while valid.
    const QZList<Payload>& pending() const { return pending_; }

private:
    static Node* nodeOf(SkipNode* node) { return static_cast<Node*>(node); }
    // Takes out again the entries of pending_[0..end) that regenerate filed (filed[i]).
    void unfile(int end, const std::vector<bool>& filed);

    KeyFunction keyFunction_;
    QZList<Payload> pending_;
};

template <class T, class K>
AutoIndex<T, K>::~AutoIndex() {
    pending_.clearAndDestroy();
    // The nodes go while the whole index still exists (the skip list's own destructor then
    // finds nothing left).
    GSkipList::clear();
}

template <class T, class K>
int AutoIndex<T, K>::copyTo(AutoIndexOn<T>* target) {
    for (SkipNode* node = first(); node != nullptr; node = node->forward[0]) {
        const T element = nodeOf(node)->payload()->element;
        const int result = target->addAll(element);
        if (result != 0) return result;
    }
    return 0;
}

template <class T, class K>
int AutoIndex<T, K>::count() const {
    if (this->dirty != 0) return pending_.count();
    int entries = 0;
    for (const SkipNode* node = first(); node != nullptr; node = node->forward[0]) ++entries;
    return entries;
}

template <class T, class K>
ORB_Sequence<T> AutoIndex<T, K>::elements() {
    const int entries = count();
    ORB_Sequence<T> result(entries > 0 ? unsigned(entries) : 0u);
    if (this->ensureValid() < 0) return result;
    for (SkipNode* node = first(); node != nullptr; node = node->forward[0]) {
        *result.at(result.length, 1) = nodeOf(node)->payload()->element;
    }
    return result;
}

template <class T, class K>
int AutoIndex<T, K>::add(const T& element) {
    KeyedValue<K>* key = keyFunction_(element);
    return key != nullptr ? insertEntry(element, key) : -1;
}

template <class T, class K>
int AutoIndex<T, K>::remove(const T& element) {
    KeyedValue<K>* key = keyFunction_(element);
    return key != nullptr ? removeEntry(element, key) : 0;
}

template <class T, class K>
void AutoIndex<T, K>::clear() {
    pending_.clearAndDestroy();
    GSkipList::clear();
}

template <class T, class K>
void AutoIndex<T, K>::suspend() {
    for (SkipNode* node = first(); node != nullptr; node = node->forward[0]) {
        nodeOf(node)->releasePayload();
        pending_.append(nodeOf(node)->payload());
    }
    GSkipList::clear();
}

template <class T, class K>
int AutoIndex<T, K>::regenerate() {
    std::vector<bool> filed(size_t(pending_.count()), false);
    for (int i = 0; i < pending_.count(); ++i) {
        Payload* payload = pending_.at(i);
        const T& element = payload->element;
        if (HandleTraits<T>::target(element) == nullptr || HandleTraits<T>::isDeleted(element)) continue;
        const int result = insertEntry(element, payload->key);
        if (result < 0) {
            unfile(i, filed);
            return -1;
        }
        filed[size_t(i)] = result == 0;
    }
    pending_.clearAndDestroy();
    return 0;
}

template <class T, class K>
void AutoIndex<T, K>::unfile(int end, const std::vector<bool>& filed) {
    for (int i = 0; i < end; ++i) {
        if (filed[size_t(i)]) removeEntry(pending_.at(i)->element, pending_.at(i)->key);
    }
}

template <class T, class K>
SkipNode* AutoIndex<T, K>::createNode(const void* /*key*/, void* value, unsigned level) {
    Payload* copy = new (std::nothrow) Payload(*static_cast<const Payload*>(value));
    if (copy == nullptr) return nullptr;
    SkipNodeLinks links(level);
    Node* node = new (links) Node(links, copy);
    if (node == nullptr) delete copy;
    return node;
}

template <class T, class K>
int AutoIndex<T, K>::compare(SkipNode* node, const void* key, int ascending) {
    return compareKeys(nodeOf(node)->payload()->key->value(), *static_cast<const K*>(key), ascending);
}

template <class T, class K>
T AutoIndex<T, K>::find(const K& key) {
    if (this->ensureValid() < 0) return T();
    SkipNode* found = nullptr;
    if (!search(&key, found)) return T();
    return nodeOf(found)->payload()->element;
}

template <class T, class K>
int AutoIndex<T, K>::insertEntry(const T& element, KeyedValue<K>* key) {
    Payload probe(this, key, element);
    const int result = insert(&key->value(), &probe);
    if (result == 1) {
        reportDuplicateIndexKey(KeyTraits<K>::keyText(key->value()), HandleTraits<T>::className(element));
    }
    return result;
}

template <class T, class K>
int AutoIndex<T, K>::removeEntry(const T& element, KeyedValue<K>* key) {
    // The probe copies the element handle before anything is removed: element may be a
    // field of the payload that the removal deletes (it is not read afterwards), and the
    // removed entry may hold the element's last other reference.
    Payload probe(this, key, element);
    return GSkipList::remove(&key->value(), &probe) != nullptr ? 1 : 0;
}

template <class T, class K>
void AutoIndex<T, K>::discardNode(Node* node) {
    for (unsigned i = 0; i < level_; ++i) {
        SkipNode* before = &header_;
        while (before->forward[i] != nullptr && before->forward[i] != node) before = before->forward[i];
        if (before->forward[i] == node) before->forward[i] = node->forward[i];
    }
    while (level_ > 1 && header_.forward[level_ - 1] == nullptr) --level_;
    delete node;
}
