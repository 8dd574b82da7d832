// DefinitionMover: how a system version hands the definition of one of its top-level items
// over to a working system version of the same phase version (SystemVersion_proxy::
// moveDefinition, module systemv). The declaration moves with the declarations nested in it
// (ItemKeeper_proxy::moveDeclaration of the new keeper, a phase declaration staying behind as
// a reference), then every linked file whose item is the moved item or lies under it moves
// with its selected version into the new keeper's system (FileVersionMover::moveVersion), in
// the order of the file link list.
//
// Every check runs before the first change, and the whole move runs in one transaction level
// that commits once after the last file: a failing step aborts it, so at the outermost level
// nothing of the move stays, and inside a caller's level the caller's transaction decides.
// An item split between two systems is never left behind.
//
// Failures, with module systemv at the lines of the kLine constants below, before any change:
//     112173 (a null definition, "WorkItem"; a null new keeper, "SystemVersion", then 112175
//             naming "?")
//     112292 (the definition is not this version's own, or is a reference; the item's name)
//     112236 (the item is qualified)
//     112175 (this version or the new keeper is not working)
//     112127 (no phase version holds both, SystemVersionQueries)
// then the messages of the declaration and the file moves.
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/Item.h"
#include "repository/SystemVersion.h"
#include "repository/WorkItem.h"

class SystemVersion_proxy;

class DefinitionMover {
public:
    // The moves out of version, which outlives the object.
    explicit DefinitionMover(SystemVersion_proxy& version) : version_(version) {}

    // def moved to newKeeper with the files under its item, the files in context: 0 or -1.
    int moveDefinition(const WorkItem& def, const ConfigVersion& context, const SystemVersion& newKeeper);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    static constexpr int kLineNotOwnDefinition = 1905;  // 112292: not this version's own definition
    static constexpr int kLineQualified = 1906;  // 112236: the item is qualified
    static constexpr int kLineNotWorking = 1910;  // 112175: this version is not working
    static constexpr int kLineNewKeeperNotWorking = 1911;  // 112175: the new keeper is not working

    // The checks before the level: 0, or -1 after the refusal's message.
    int checkMove(const WorkItem& def, const SystemVersion& newKeeper);
    // -1 after 112175 naming the keeper at line when it is not working (status 1).
    int checkWorking(const SystemVersion& keeper, int line);
    // The moves inside the level: 0, or -1 at the first failure.
    int moveAll(const WorkItem& def, const ConfigVersion& context, const SystemVersion& newKeeper);
    // Whether the outermost item of item's qualifier chain is top; a chain that comes back to
    // an item ends without a match.
    static bool under(const Item& item, const Item& top);

    SystemVersion_proxy& version_;
};
