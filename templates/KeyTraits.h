// KeyTraits: the one equality, order and message rendering of the key values by which the
// self-maintaining indexes file their elements, and HandleTraits, what the indexes need to
// know of a handle class (the elements themselves, and handle keys).
//
// Keys are Strings, VersionNumbers or handles. Texts are equal when they share one buffer or
// hold the same bytes, and are ordered by the process's collation (strcoll); two different
// texts that collate equal are ordered by their bytes, so that the order stays a strict one
// and every filed text can be found again. Version numbers are ordered as texts ("10" before
// "9" in the C locale). Handles are equal when they name one implementation object and are
// ordered by that object's address, the null handle first.
//
// The handle classes live above this layer, so a handle family makes itself known by
// specialising HandleTraits (orb/HandleKeyTraits.h does so for the ORB's handles):
//     template <> struct HandleTraits<MyHandle> {
//         static constexpr bool isHandle = true;
//         static const void* target(const MyHandle&);  // implementation object, null for null
//         static bool isDeleted(const MyHandle&);      // state word says deleted
//         static String className(const MyHandle&);    // class name of the object identifier
//         static String keyText(const MyHandle&);      // the handle as a message argument
//     };
// Every type with such a specialisation is a key type at once. Other key types specialise
// KeyTraits<K> directly with the three functions of the String form.
#pragma once

#include "base/String.h"

#include <cstdint>
#include <type_traits>

class VersionNumber;

// What a handle class offers the indexes; the primary template marks a type as no handle.
template <class H, class Enable = void>
struct HandleTraits {
    static constexpr bool isHandle = false;
};

// The key operations of K. Undefined for types that are neither texts nor handles.
template <class K, class Enable = void>
struct KeyTraits;

template <>
struct KeyTraits<String> {
    // Byte equality (a shared buffer is equal without looking at the characters).
    static bool same(const String& a, const String& b);
    // The place of the node's key against the searched key: -1 before, 0 equal, 1 after in
    // an ascending index (ascending 1); negated when ascending is 0.
    static int compare(const String& node, const String& key, int ascending);
    // The key as a message argument: the text itself.
    static String keyText(const String& key);
};

template <>
struct KeyTraits<VersionNumber> {
    static bool same(const VersionNumber& a, const VersionNumber& b);
    static int compare(const VersionNumber& node, const VersionNumber& key, int ascending);
    static String keyText(const VersionNumber& key);
};

// Handles: identity, then the implementation objects' full addresses as unsigned numbers.
template <class K>
struct KeyTraits<K, std::enable_if_t<HandleTraits<K>::isHandle>> {
    static bool same(const K& a, const K& b) {
        return HandleTraits<K>::target(a) == HandleTraits<K>::target(b);
    }
    static int compare(const K& node, const K& key, int ascending) {
        const auto nodeAddress = reinterpret_cast<std::uintptr_t>(HandleTraits<K>::target(node));
        const auto keyAddress = reinterpret_cast<std::uintptr_t>(HandleTraits<K>::target(key));
        if (nodeAddress == keyAddress) return 0;
        const int order = nodeAddress < keyAddress ? -1 : 1;
        return ascending ? order : -order;
    }
    static String keyText(const K& key) { return HandleTraits<K>::keyText(key); }
};

// The comparison every index uses: the node's key value against the searched key.
template <class K>
int compareKeys(const K& node, const K& key, int ascending) {
    return KeyTraits<K>::compare(node, key, ascending);
}

// The equality test of a key attribute's assignment.
template <class K>
bool sameKey(const K& a, const K& b) {
    return KeyTraits<K>::same(a, b);
}
