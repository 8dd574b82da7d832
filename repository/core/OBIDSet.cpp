// Sets of object identifiers. See repository/core/OBIDSet.h.
#include "repository/core/OBIDSet.h"

namespace {

// Wraps the member function OBID::hash as a free function, whose address the constructor below can
// pass to ValueSet.
uint32_t identifierHash(const OBID& id) {
    return id.hash();
}

}  // namespace

OBIDSet::OBIDSet(unsigned initialSize) : ValueSet<OBID>(&identifierHash, initialSize) {}

OBIDSet::OBIDSet(const OBIDSet& other) = default;

OBIDSet& OBIDSet::operator=(const OBIDSet& other) = default;

OBIDSet::~OBIDSet() = default;
