// ProjectCalls: what the property objects ask of a project: the item of a name, type and
// qualifier, made when there is none. The project class implements it with the member that
// answers its ORB row of the same signature.
#pragma once

#include "base/String.h"
#include "repository/Item.h"
#include "repository/Types.h"

class ProjectCalls {
public:
    virtual ~ProjectCalls() = default;
    // The project's item with that name and type under qual, created when missing; a null
    // handle on failure, with messages on the error stack.
    virtual Item findCreateItem(const String& name, const ItemType& type, Item qual) = 0;
};
