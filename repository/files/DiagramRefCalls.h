// DiagramRefCalls: what the item selectors and the system versions ask of a diagram beside its
// ORB interface: every component item reference of the diagram (they have no ORB row), and
// the items its contents refer to. The diagram class implements it; for an item selector a
// diagram that does not answers no reference, for a system version it answers no items.
#pragma once

#include "repository/CompItemRef.h"
#include "templates/ORB_Sequence.h"

class OBIDSet;

class DiagramRefCalls {
public:
    virtual ~DiagramRefCalls() = default;
    // The component item references of the diagram, in the order the database returns them;
    // empty when they cannot be read (after the diagram's message).
    virtual ORB_Sequence<CompItemRef> compItemRefs() = 0;
    // Adds to items the identifiers of the items the diagram's contents refer to (with
    // undefinedOnly 1 only those the diagram does not declare itself): 0, or -1 after the
    // diagram's message.
    virtual int collectReferencedItems(OBIDSet& items, int undefinedOnly) = 0;

protected:
    DiagramRefCalls() = default;
};
