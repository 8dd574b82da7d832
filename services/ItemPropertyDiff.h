// BasicItemPropertyDiff: the property differences of one work item, as the repository's
// itemPropertyDiffs method answers them: the work item and the differences of its properties
// (services/PropertyDiff.h).
//
// Both handle classes are repository handles above this library, so the type is a template
// over them; the repository layer names its instance ItemPropertyDiff.
//
// Wire form (ORB streams): workItem as an object reference, then diffs as an ORB sequence.
// A sequence of item differences is the ORB sequence form (orb/ORB_SequenceStream.h).
#pragma once

#include "orb/ORB_SequenceStream.h"
#include "orb/ORB_stream.h"
#include "services/PropertyDiff.h"
#include "templates/ORB_Sequence.h"

template <class ItemHandle, class ValueHandle>
struct BasicItemPropertyDiff {
    using Diff = BasicPropertyDiff<ValueHandle>;

    ItemHandle workItem;
    ORB_Sequence<Diff> diffs;
};

// The wire form; nothing when the stream is not writable.
template <class ItemHandle, class ValueHandle>
ORB_ostream& operator<<(ORB_ostream& s, const BasicItemPropertyDiff<ItemHandle, ValueHandle>& item) {
    if (!s.writable()) return s;
    return s << item.workItem << item.diffs;
}

// Reads the wire form; nothing when the stream is not readable.
template <class ItemHandle, class ValueHandle>
ORB_istream& operator>>(ORB_istream& s, BasicItemPropertyDiff<ItemHandle, ValueHandle>& item) {
    if (!s.readable()) return s;
    return s >> item.workItem >> item.diffs;
}
