// SystemKeyCalls: what the phase version's system links ask of a system beside its ORB
// interface: the keyed values their list's indexes follow (the system's name, type and item)
// and the reset of the system's cached selected version when a phase version's selection of it
// changes. The system class implements it; callers reach it with callsOf. Each key is the
// system's own attribute (not a copy), after the system was fetched when its state is 1; the
// indexes read it in place and follow its changes.
#pragma once

#include "repository/Item.h"
#include "repository/Types.h"
#include "templates/KeyedValue.h"

class SystemKeyCalls {
public:
    virtual ~SystemKeyCalls() = default;
    // The item's qualified name with '/' as separator, in step with the item key.
    virtual KeyedValue<String>& nameKey() = 0;
    // The system's type.
    virtual KeyedValue<SystemType>& typeKey() = 0;
    // The item that names the system.
    virtual KeyedValue<Item>& itemKey() = 0;
    // Forgets the system's cached answer of selectedVersion.
    virtual void forgetSelectionCache() = 0;
};
