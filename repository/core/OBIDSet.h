// OBIDSet: a set of object identifiers by value, hashed by OBID::hash (sequence XOR host id
// XOR time stamp). The object model keeps one where it has to remember which objects it has
// already handled, as the renaming of references does with the objects it locked.
//
// Membership, insertion, removal and iteration (ValueSetIter<OBID>) are those of the value
// set; identifiers compare as OBID::operator== does (the extra word is not compared).
#pragma once

#include "base/ValueSet.h"
#include "orb/OBID.h"

class OBIDSet : public ValueSet<OBID> {
public:
    // An empty set sized for initialSize identifiers.
    explicit OBIDSet(unsigned initialSize = 2);
    // A set of copies of other's identifiers.
    OBIDSet(const OBIDSet& other);
    // Replaces the entries by copies of other's.
    OBIDSet& operator=(const OBIDSet& other);
    ~OBIDSet() override;
};
