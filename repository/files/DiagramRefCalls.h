// DiagramRefCalls: what the item selectors ask of a diagram beside its ORB interface: every
// component item reference of the diagram (they have no ORB row). The diagram class
// implements it; a diagram that does not answers no reference.
#pragma once

#include "repository/CompItemRef.h"
#include "templates/ORB_Sequence.h"

class DiagramRefCalls {
public:
    virtual ~DiagramRefCalls() = default;
    // The component item references of the diagram, in the order the database returns them;
    // empty when they cannot be read (after the diagram's message).
    virtual ORB_Sequence<CompItemRef> compItemRefs() = 0;

protected:
    DiagramRefCalls() = default;
};
