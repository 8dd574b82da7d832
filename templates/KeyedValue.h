// KeyedValue<T>: a key attribute of a repository object: the value (a String, a VersionNumber
// or a handle) together with every index entry filed under it.
//
// The indexes do not copy keys; they read the attribute in place at every comparison. So
// assigning a different value first takes the attribute's entries out of their indexes
// (keeping their payloads), then stores the value, then files the entries again: the indexes
// stay ordered by the current values. A re-filing that an index refuses (the new value is
// present there already) drops the element from that index, with the index's duplicate
// message on the error stack; the assignment itself reports nothing. Assigning an equal value
// (the same text, the same object) does nothing at all.
//
// The holder constructs the attribute with itself as owner (every entry filed under the key
// counts a reference on it) and an empty value, and calls invalidateIndexes when it drops its
// cached attributes.
#pragma once

#include "templates/KeyTraits.h"
#include "templates/RefKey.h"

template <class T>
class KeyedValue : public RefKey {
public:
    explicit KeyedValue(RefCounted* owner, const T& initial = T()) : RefKey(owner), value_(initial) {}
    // Takes every entry still filed under the key out of its index before the value goes.
    ~KeyedValue() override { detachNodes(); }

    // Stores newValue and re-files the entries filed under the key (see above).
    void operator=(const T& newValue);

    const T& value() const { return value_; }
    operator const T&() const { return value_; }

private:
    T value_;
};

template <class T>
void KeyedValue<T>::operator=(const T& newValue) {
    if (sameKey(value_, newValue)) return;
    // newValue may live in an object that a detached entry keeps alive: hold a copy.
    const T fresh(newValue);
    QZList<IndexRegenerator> transit(0, -1);
    detachNodes(&transit);
    value_ = fresh;
    reattach(transit);
}
