// RefKey: the base of every key attribute (KeyedValue<T>, templates/KeyedValue.h). It knows
// the index nodes filed under the attribute, in the order they were filed, and the object that
// holds the attribute (its owner), on which every such node counts one reference, so that an
// object stays alive while an index holds an entry under one of its keys.
//
// The nodes add and remove themselves. A node of a two-key index is listed with both of its
// key attributes.
#pragma once

#include "base/QZList.h"
#include "templates/AutoSkipNodeBase.h"
#include "templates/IndexRegenerator.h"

class RefCounted;

class RefKey {
public:
    // An attribute of owner (not owned; a null owner makes the nodes count nothing).
    explicit RefKey(RefCounted* owner);
    // Node lists and owners are not copied: a key attribute belongs to one holder.
    RefKey(const RefKey&) = delete;
    RefKey& operator=(const RefKey&) = delete;
    // Takes every entry still filed under the key out of its index (their payloads are
    // deleted).
    virtual ~RefKey();

    // Takes every entry filed under the key out of its index, first filed first. With a
    // transit list the payloads are kept and appended to it; without, they are deleted.
    void detachNodes(QZList<IndexRegenerator>* transit = nullptr);
    // Files every payload of transit again under the current key values, in list order,
    // then deletes it and nulls its slot. Refused filings are not reported here (the
    // index has pushed its duplicate message).
    static void reattach(QZList<IndexRegenerator>& transit);
    // Tells every node filed under the key that its key changed: each index holding one is
    // suspended, to be rebuilt at its next use. No node is filed under the key afterwards.
    // The holder calls it when it drops its cached attributes.
    void invalidateIndexes();

    // For the nodes: joining and leaving the list (the first occurrence leaves).
    void addNode(AutoSkipNodeBase* node) { nodes_.append(node); }
    void removeNode(AutoSkipNodeBase* node) { nodes_.remove(node); }

    // The nodes filed under the key, first filed first.
    const QZList<AutoSkipNodeBase>& nodes() const { return nodes_; }
    // The object that holds the attribute.
    RefCounted* owner() const { return owner_; }

private:
    QZList<AutoSkipNodeBase> nodes_;
    RefCounted* owner_;
};
