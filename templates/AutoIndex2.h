// AutoIndex2<T,K1,K2>: an ordered index over a set of repository objects of one class (T, a
// handle class), keyed by a pair of attributes of those objects (a name and a type, a
// configuration and a version number, ...), that maintains itself as the keys change. It is
// the two-key form of AutoIndex<T,K> (templates/AutoIndex.h) and is built the same way.
//
// The index is a skip list whose nodes (AutoSkipNode2) own payloads (Payload_RPKPK) naming
// the element, its two key attributes and the index. Every search is given a key pair; the
// node side of a comparison is always the current value of the node's two attributes. Entries
// are ordered by the first key and, among equal first keys, by the second: entries with equal
// first keys are adjacent, and an entry is a duplicate only when both keys are equal. A node
// is listed with both attributes, so assigning either a new value moves the entry, and an
// index whose attributes were refreshed is suspended and rebuilt at its next use, leaving out
// objects deleted meanwhile.
//
// Results: 0 done; 1 an equal key pair is present (with message 112093: the first key, the
// second key, then the class name of the element's identifier); -1 no node could be made.
// Look-ups answer the null handle. Owners add and remove through the chain (AutoIndexOn<T>::
// addAll and its kin), read with find, count and elements, and walk with AutoIndex2Iter
// (templates/AutoIndex2Iter.h). There is no look-up by the first key alone.
//
// T needs HandleTraits<T>, K1 and K2 KeyTraits (templates/KeyTraits.h); a handle key is
// rendered in the message by its KeyTraits, as in the single-key index's message 112092.
#pragma once

#include "base/GSkipList.h"
#include "base/QZList.h"
#include "templates/AutoIndexOn.h"
#include "templates/AutoSkipNode2.h"
#include "templates/KeyTraits.h"
#include "templates/KeyedValue.h"
#include "templates/Payload_RPKPK.h"

#include <new>
#include <vector>

// Pushes ERROR 112093 with the two keys' texts and the element's class name.
void reportDuplicateIndexKeyPair(const String& firstKeyText, const String& secondKeyText,
                                 const String& className);

template <class T, class K1, class K2>
class AutoIndex2 : public AutoIndexOn<T>, public GSkipList {
public:
    using KeyFunction1 = KeyedValue<K1>* (*)(const T&);
    using KeyFunction2 = KeyedValue<K2>* (*)(const T&);
    using Node = AutoSkipNode2<T, K1, K2>;
    using Payload = Payload_RPKPK<T, K1, K2>;

    // The search key of the skip list: a K1 value and a K2 value, not owned.
    struct KeyPair {
        const K1* first;
        const K2* second;
    };

    // An empty, valid index outside any chain. Every index of the program passes 0 and 1
    // (equal key pairs refused, ascending); ascending other than 1 orders descending.
    AutoIndex2(KeyFunction1 keyFunction1, KeyFunction2 keyFunction2, int allowDuplicates = 0, int ascending = 1)
        : GSkipList(allowDuplicates, ascending),
          keyFunction1_(keyFunction1),
          keyFunction2_(keyFunction2),
          pending_(0, -1) {}
    // Deletes every entry, parked ones included. The index leaves its chain.
    ~AutoIndex2() override;

    int copyTo(AutoIndexOn<T>* target) override;
    int count() const override;
    ORB_Sequence<T> elements() override;
    // Files element under its key attributes' current values (0, 1 or -1); the first key
    // function is called before the second.
    int add(const T& element) override;
    // Takes out element's entry under its key attributes' current values (non-zero when one
    // was taken out, 0 when none matched).
    int remove(const T& element) override;
    void clear() override;
    void suspend() override;
    // Files every parked payload whose element is not null and not deleted under its
    // attributes' current values, then deletes the parked payloads; a duplicate pair stays
    // out with message 112093. -1 when a node cannot be made: the entries filed so far are
    // taken out again, so the index is left as it was (suspended, everything parked).
    int regenerate() override;

    // The skip list's node factory: a node owning a copy of the payload value, or null.
    SkipNode* createNode(const void* key, void* value, unsigned level) override;
    // The node's key pair against *static_cast<const KeyPair*>(key): -1, 0 or 1; the second
    // keys are compared only when the first are equal.
    int compare(SkipNode* node, const void* key, int ascending) override;

    // The element filed under both keys, or the null handle (also when the index cannot be
    // made valid).
    T find(const K1& firstKey, const K2& secondKey);
    // Files element under the attributes' current values: 0, 1 (message 112093) or -1.
    int insertEntry(const T& element, KeyedValue<K1>* key1, KeyedValue<K2>* key2);
    // Takes out the entry of element (by identity) under the attributes' current values:
    // non-zero when one was taken out.
    int removeEntry(const T& element, KeyedValue<K1>* key1, KeyedValue<K2>* key2);

    // Unlinks node by its address and destroys it: for a node that the key search could not
    // find because its keys' order changed under the index.
    void discardNode(Node* node);

    // The parked payloads of a suspended index, in the key-pair order they had; empty while
    // valid.
    const QZList<Payload>& pending() const { return pending_; }

private:
    static Node* nodeOf(SkipNode* node) { return static_cast<Node*>(node); }
    static KeyPair pairOf(const KeyedValue<K1>* key1, const KeyedValue<K2>* key2) {
        return KeyPair{&key1->value(), &key2->value()};
    }
    // Takes out again the entries of pending_[0..end) that regenerate filed (filed[i]).
    void unfile(int end, const std::vector<bool>& filed);

    KeyFunction1 keyFunction1_;
    KeyFunction2 keyFunction2_;
    QZList<Payload> pending_;
};

template <class T, class K1, class K2>
AutoIndex2<T, K1, K2>::~AutoIndex2() {
    pending_.clearAndDestroy();
    // The nodes go while the whole index still exists (the skip list's own destructor then
    // finds nothing left).
    GSkipList::clear();
}

template <class T, class K1, class K2>
int AutoIndex2<T, K1, K2>::copyTo(AutoIndexOn<T>* target) {
    for (SkipNode* node = first(); node != nullptr; node = node->forward[0]) {
        const T element = nodeOf(node)->payload()->element;
        const int result = target->addAll(element);
        if (result != 0) return result;
    }
    return 0;
}

template <class T, class K1, class K2>
int AutoIndex2<T, K1, K2>::count() const {
    if (this->dirty != 0) return pending_.count();
    int entries = 0;
    for (const SkipNode* node = first(); node != nullptr; node = node->forward[0]) ++entries;
    return entries;
}

template <class T, class K1, class K2>
ORB_Sequence<T> AutoIndex2<T, K1, K2>::elements() {
    if (this->ensureValid() < 0) return ORB_Sequence<T>();
    const int entries = count();
    ORB_Sequence<T> result(entries > 0 ? unsigned(entries) : 0u);
    for (SkipNode* node = first(); node != nullptr; node = node->forward[0]) {
        *result.at(result.length, 1) = nodeOf(node)->payload()->element;
    }
    return result;
}

template <class T, class K1, class K2>
int AutoIndex2<T, K1, K2>::add(const T& element) {
    KeyedValue<K1>* key1 = keyFunction1_(element);
    KeyedValue<K2>* key2 = keyFunction2_(element);
    return key1 != nullptr && key2 != nullptr ? insertEntry(element, key1, key2) : -1;
}

template <class T, class K1, class K2>
int AutoIndex2<T, K1, K2>::remove(const T& element) {
    KeyedValue<K1>* key1 = keyFunction1_(element);
    KeyedValue<K2>* key2 = keyFunction2_(element);
    return key1 != nullptr && key2 != nullptr ? removeEntry(element, key1, key2) : 0;
}

template <class T, class K1, class K2>
void AutoIndex2<T, K1, K2>::clear() {
    pending_.clearAndDestroy();
    GSkipList::clear();
}

template <class T, class K1, class K2>
void AutoIndex2<T, K1, K2>::suspend() {
    for (SkipNode* node = first(); node != nullptr; node = node->forward[0]) {
        nodeOf(node)->releasePayload();
        pending_.append(nodeOf(node)->payload());
    }
    GSkipList::clear();
}

template <class T, class K1, class K2>
int AutoIndex2<T, K1, K2>::regenerate() {
    std::vector<bool> filed(size_t(pending_.count()), false);
    for (int i = 0; i < pending_.count(); ++i) {
        Payload* payload = pending_.at(i);
        const T& element = payload->element;
        if (HandleTraits<T>::target(element) == nullptr || HandleTraits<T>::isDeleted(element)) continue;
        const int result = insertEntry(element, payload->key1, payload->key2);
        if (result < 0) {
            unfile(i, filed);
            return -1;
        }
        filed[size_t(i)] = result == 0;
    }
    pending_.clearAndDestroy();
    return 0;
}

template <class T, class K1, class K2>
void AutoIndex2<T, K1, K2>::unfile(int end, const std::vector<bool>& filed) {
    for (int i = 0; i < end; ++i) {
        const Payload* payload = pending_.at(i);
        if (filed[size_t(i)]) removeEntry(payload->element, payload->key1, payload->key2);
    }
}

template <class T, class K1, class K2>
SkipNode* AutoIndex2<T, K1, K2>::createNode(const void* /*key*/, void* value, unsigned level) {
    Payload* copy = new (std::nothrow) Payload(*static_cast<const Payload*>(value));
    if (copy == nullptr) return nullptr;
    SkipNodeLinks links(level);
    Node* node = new (links) Node(links, copy);
    if (node == nullptr) delete copy;
    return node;
}

template <class T, class K1, class K2>
int AutoIndex2<T, K1, K2>::compare(SkipNode* node, const void* key, int ascending) {
    const Payload* payload = nodeOf(node)->payload();
    const KeyPair& pair = *static_cast<const KeyPair*>(key);
    const int order = compareKeys(payload->key1->value(), *pair.first, ascending);
    if (order != 0) return order;
    return compareKeys(payload->key2->value(), *pair.second, ascending);
}

template <class T, class K1, class K2>
T AutoIndex2<T, K1, K2>::find(const K1& firstKey, const K2& secondKey) {
    if (this->ensureValid() < 0) return T();
    const KeyPair pair{&firstKey, &secondKey};
    SkipNode* found = nullptr;
    if (!search(&pair, found)) return T();
    return nodeOf(found)->payload()->element;
}

template <class T, class K1, class K2>
int AutoIndex2<T, K1, K2>::insertEntry(const T& element, KeyedValue<K1>* key1, KeyedValue<K2>* key2) {
    Payload probe(this, key1, key2, element);
    const KeyPair pair = pairOf(key1, key2);
    const int result = insert(&pair, &probe);
    if (result == 1) {
        reportDuplicateIndexKeyPair(KeyTraits<K1>::keyText(key1->value()), KeyTraits<K2>::keyText(key2->value()),
                                    HandleTraits<T>::className(element));
    }
    return result;
}

template <class T, class K1, class K2>
int AutoIndex2<T, K1, K2>::removeEntry(const T& element, KeyedValue<K1>* key1, KeyedValue<K2>* key2) {
    // The probe copies the element handle before anything is removed: element may be a
    // field of the payload that the removal deletes (it is not read afterwards), and the
    // removed entry may hold the element's last other reference.
    Payload probe(this, key1, key2, element);
    const KeyPair pair = pairOf(key1, key2);
    return GSkipList::remove(&pair, &probe) != nullptr ? 1 : 0;
}

template <class T, class K1, class K2>
void AutoIndex2<T, K1, K2>::discardNode(Node* node) {
    for (unsigned i = 0; i < level_; ++i) {
        SkipNode* before = &header_;
        while (before->forward[i] != nullptr && before->forward[i] != node) before = before->forward[i];
        if (before->forward[i] == node) before->forward[i] = node->forward[i];
    }
    while (level_ > 1 && header_.forward[level_ - 1] == nullptr) --level_;
    delete node;
}
