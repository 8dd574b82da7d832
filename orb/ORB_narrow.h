// Narrowing of generic handles, and the duplicate-free unions of object lists built through
// sets of identifiers.
//
// ORB_narrow<T> turns a generic ORB_object into a typed handle T of the same object, or into a
// null handle when the object is not of T's proxy class (nor derived from it). addToSet adds
// the identifiers of a sequence's objects to a set, skipping those present; setToSequence
// rebuilds a sequence with one handle per identifier of a set, in the set's slot order.
//
// A handle class T works with these templates when it names its proxy class as T::Proxy, is
// built from a pointer to it (counting a reference for a non-null one) and from an OBID (the
// proxy for the identifier, found or made), and answers its proxy through get() without
// fetching.
#pragma once

#include "base/ValueSet.h"
#include "orb/OBID.h"
#include "orb/ORB_object.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

// The hash of the identifier sets: OBID::hash.
inline uint32_t ORB_hashOBID(const OBID& id) {
    return id.hash();
}

// The object as a T handle, or null. The object's reference count is one higher afterwards
// exactly when the result is not null.
template <class T>
T ORB_narrow(ORB_object object) {
    using Proxy = typename T::Proxy;
    return T(static_cast<Proxy*>(object.castTo(typeid(Proxy))));
}

// Adds the identifier of every element's object to the set (an object not yet fetched is
// fetched first); identifiers already present are skipped, null elements too.
template <class T>
void addToSet(ValueSet<OBID>& set, const ORB_Sequence<T>& sequence) {
    sequence.forEach([&set](const T& element) {
        ORB_proxy* proxy = element.get();
        if (proxy != nullptr) {
            proxy->fetched();
            set.insert(proxy->id());
        }
        return true;
    });
}

// Empties the sequence (its elements released), then appends a handle for every identifier
// of the set in slot order (a null handle where none results). Answers 0.
template <class T>
int setToSequence(const ValueSet<OBID>& set, ORB_Sequence<T>& sequence) {
    sequence = ORB_Sequence<T>();
    ValueSetIter<OBID> walk(set);
    for (OBID* id = walk.first(); id != nullptr; id = walk.next()) {
        const T handle(*id);
        *sequence.at(sequence.length, 1) = handle;
    }
    return 0;
}
