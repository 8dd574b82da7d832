// FSName: the on-disk name of a repository object, derived from its object identifier.
//
// The file store names every object's directory, history and stored version by the FSName of
// the object (repository/files/FSDir.h). Made from an identifier it is always kLength
// characters of the alphabet '0' to '9', 'a' to 'v', computed from the identifier's 12-byte
// key (OBID::uniqueKey: sequence, host id and time stamp, each most significant byte first):
// the key's bits are taken from the lowest bit of each byte upwards, five to a character with
// the first bit taken as the character's highest, and the last character holds the one bit
// left (the highest bit of the last byte). Class name, implementation id and extra word of the
// identifier play no part, so identifiers differing only there share their name.
//
// An FSName is a String (it adds no field); made from a text it is that text unchanged.
#pragma once

#include "base/String.h"

#include <type_traits>
#include <utility>

class OBID;
class ORB_proxy;

class FSName : public String {
public:
    // The number of characters of a name made from an identifier.
    static constexpr unsigned kLength = 20;

    // The empty text.
    FSName() = default;
    // The text unchanged.
    explicit FSName(const String& text) : String(text) {}
    // The encoding of the identifier's key (above).
    explicit FSName(const OBID& id);
    // The name of the proxy's identifier; null gives the nil identifier's name (kLength '0').
    explicit FSName(const ORB_proxy* proxy);
    // The name of the object a handle refers to (an ORB_object or a repository class's
    // handle); a null handle gives the nil identifier's name.
    template <class Handle, class = std::enable_if_t<std::is_convertible_v<
                                decltype(std::declval<const Handle&>().get()), const ORB_proxy*>>>
    explicit FSName(const Handle& handle) : FSName(static_cast<const ORB_proxy*>(handle.get())) {}
};
