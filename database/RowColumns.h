// RowColumns: how the generated row code of the repository classes (scripts/orbgen_rows.py)
// turns a member into the value of its column and the value read back into the member, for
// every kind of member a row holds: plain values, handles (by the identifier of their object),
// and keyed values of either (by the value they hold).
//
//   columnId(m)          the identifier written for an identifier, a handle (nil for a null
//                        one) or a keyed value of a handle;
//   columnText(m)        the text written for a text or a keyed text;
//   columnValue(m)       the value written for any other value or keyed value;
//   assignColumn(m, v)   the member takes the value read: m = T(v) for a member of type T, a
//                        keyed value takes T(v) of its value type T (its indexes follow).
#pragma once

#include "base/String.h"
#include "orb/OBID.h"
#include "orb/ORB_proxy.h"
#include "templates/KeyedValue.h"

inline const OBID& columnId(const OBID& id) {
    return id;
}

template <class Handle>
OBID columnId(const Handle& handle) {
    return handle.isNull() ? OBID::nil() : handle.orbProxy()->id();
}

template <class T>
OBID columnId(const KeyedValue<T>& key) {
    return columnId(key.value());
}

inline const String& columnText(const String& text) {
    return text;
}

template <class T>
const T& columnText(const KeyedValue<T>& key) {
    return key.value();
}

template <class T>
const T& columnValue(const T& value) {
    return value;
}

template <class T>
const T& columnValue(const KeyedValue<T>& key) {
    return key.value();
}

template <class T, class V>
void assignColumn(T& member, const V& value) {
    member = T(value);
}

template <class T, class V>
void assignColumn(KeyedValue<T>& member, const V& value) {
    member = T(value);
}
