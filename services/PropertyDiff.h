// BasicPropertyDiff: one difference between the property values of two property objects, as
// the repository's propertyDiffs method answers it: the other object's value, this object's
// value of the same property (a null handle when this object has none) and the base object's
// value text ("" without a base object or when the base has no such property).
//
// The value handle is a repository handle class, which lives above this library, so the type
// is a template over it; the repository layer names its instance PropertyDiff. The handle
// class follows the handle pattern of orb/ORB_HandleSequence.h (its stream operators write a
// null handle as the nil identifier and read the nil identifier back as a null handle).
//
// Wire form (ORB streams): otherValue and ownValue as object references, then the string
// baseValue. A sequence of differences is the ORB sequence form (orb/ORB_SequenceStream.h):
// the count, then the elements; a sequence is replaced only when every element arrived.
#pragma once

#include "base/String.h"
#include "orb/ORB_SequenceStream.h"
#include "orb/ORB_stream.h"

template <class ValueHandle>
struct BasicPropertyDiff {
    ValueHandle otherValue;
    ValueHandle ownValue;
    String baseValue;
};

// The wire form; nothing when the stream is not writable.
template <class ValueHandle>
ORB_ostream& operator<<(ORB_ostream& s, const BasicPropertyDiff<ValueHandle>& diff) {
    if (!s.writable()) return s;
    return s << diff.otherValue << diff.ownValue << diff.baseValue;
}

// Reads the wire form; nothing when the stream is not readable.
template <class ValueHandle>
ORB_istream& operator>>(ORB_istream& s, BasicPropertyDiff<ValueHandle>& diff) {
    if (!s.readable()) return s;
    return s >> diff.otherValue >> diff.ownValue >> diff.baseValue;
}
