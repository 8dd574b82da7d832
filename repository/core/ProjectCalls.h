// ProjectCalls: what the property objects and the item keepers ask of a project: the item of
// a name, type and qualifier, made when there is none, and the project's counterpart of an
// item of any project, found or made. The project class implements it with the member that
// answers its ORB row of the same signature, and the two counterpart look-ups beside it. The
// freezing versions ask the project to let the links of its configuration versions follow them.
#pragma once

#include "base/String.h"
#include "repository/Item.h"
#include "repository/Types.h"

class Version;

class ProjectCalls {
public:
    virtual ~ProjectCalls() = default;
    // The project's item with that name and type under qual, created when missing; a null
    // handle on failure, with messages on the error stack.
    virtual Item findCreateItem(const String& name, const ItemType& type, Item qual) = 0;
    // The item itself when it belongs to this project, else this project's item of the same
    // name and type under the counterparts of its qualifier chain; nothing is created. A null
    // handle for a null item or when there is no counterpart.
    virtual Item findQualifiedItem(const Item& item) = 0;
    // As findQualifiedItem, with every missing item of the counterpart chain made, from the
    // outermost qualifier inwards. A null handle for a null item or when an item of the chain
    // cannot be made, with the reason on the error stack.
    virtual Item findCreateQualifiedItem(const Item& item) = 0;
    // Unless version is deactivated, hands it to every configuration version of the project
    // so that its links of linkStatus follow it: 0, or -1 at the first failure.
    virtual int checkConfigVersions(const Version& version, int linkStatus) = 0;
};
