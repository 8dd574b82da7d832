// Moving an item definition between system versions (module systemv). See
// repository/version/DefinitionMover.h.
#include "repository/version/DefinitionMover.h"

#include "base/Message.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/FileVersionMover.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemVersionQueries.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/VersionNameTexts.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// The declaration move of a definition asks for no usage checks.
constexpr int kNoUsageChecks = 0;

}  // namespace

// The refusals in checkMove come before the level opens, so a refused move starts no transaction
// work. From begin() on, each early return leaves without reaching commit(), the one place where
// the moves are made to count.
int DefinitionMover::moveDefinition(const WorkItem& def, const ConfigVersion& context,
                                    const SystemVersion& newKeeper) {
    if (checkMove(def, newKeeper) != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // Still ahead of the first change. It relies on checkMove having refused a null newKeeper.
    if (SystemVersionQueries(version_).sharePhaseVersion(handleId(newKeeper)) != 0) return -1;
    if (moveAll(def, context, newKeeper) != 0) return -1;
    return level.commit();
}

// The item's qualifier is checked before the versions' statuses: a qualified item is refused
// whatever the versions are.
int DefinitionMover::checkMove(const WorkItem& def, const SystemVersion& newKeeper) {
    if (refusedNull(def)) return -1;
    WorkItem_proxy* moving = loadedProxy(def);
    const Item item = moving->item();
    // Ownership is decided by comparing identifiers, where 0 means equal, so two handles to the
    // same version match.
    const bool own = handleId(moving->owner()).compare(version_.id()) == 0;
    // The null item is refused here together with the other two cases, because the qualifier test
    // below dereferences item.
    if (!own || moving->scope() == Item::PhaseRefScope || item.isNull()) {
        Message& refusal = raiseServerError(kMessageNotOwnDefinition, kModule, kLineNotOwnDefinition);
        refusal << (item.isNull() ? String(kUnknown) : item->name());
        return -1;
    }
    if (!item->qualifier().isNull()) {
        raiseServerError(kMessageQualified, kModule, kLineQualified);
        return -1;
    }
    // Both versions go through the same check; only the line constant tells which of them was not
    // working.
    if (checkWorking(SystemVersion(&version_), kLineNotWorking) != 0) return -1;
    return checkWorking(newKeeper, kLineNewKeeperNotWorking);
}

int DefinitionMover::checkWorking(const SystemVersion& keeper, int line) {
    if (refusedNull(keeper)) {
        raiseServerError(kMessageNotWorking, kModule, line) << String(kUnknown);
        return -1;
    }
    SystemVersion_proxy* held = keeper.get();
    if (held->status() == Version_proxy::kWorking) return 0;
    raiseServerError(kMessageNotWorking, kModule, line) << persistentObjectText(held);
    return -1;
}

// The links are taken once before the first file moves: a move takes its own link out of
// the list.
int DefinitionMover::moveAll(const WorkItem& def, const ConfigVersion& context, const SystemVersion& newKeeper) {
    // Taken before the declaration moves, so the file comparison below does not depend on what
    // that move does to def.
    const Item top = def->item();
    if (newKeeper->moveDeclaration(def, kNoUsageChecks).isNull()) return -1;
    const ORB_Sequence<SystemFileLink> links = version_.fileVersionLinks();
    for (int32_t i = 0; i < links.length; ++i) {
        SystemFileLink_proxy* link = loadedProxy(links[i]);
        File_proxy* file = link == nullptr ? nullptr : loadedProxy(link->file());
        if (file == nullptr) continue;
        const Item item = file->item();
        // A file without an item fails this test too and stays where it is.
        if (!under(item, top)) continue;
        if (FileVersionMover(*file).moveVersion(link->fileVersion(), newKeeper, item, context) != 0) return -1;
    }
    return 0;
}

// Comparing only the outermost item is enough because checkMove admits only an unqualified top.
// For C qualified by B qualified by A, the walk ends with outermost A: true for top A, false for
// top B. The top item itself matches after one step.
bool DefinitionMover::under(const Item& item, const Item& top) {
    OBIDSet walked;
    Item outermost;
    for (Item step = item; !step.isNull(); step = step->qualifier()) {
        // insert answers 0 for an identifier already walked. With A qualified by B and B by A, the
        // third step meets A again and stops; without this the loop would not end.
        if (walked.insert(handleId(step)) == 0) return false;
        outermost = step;
    }
    return !outermost.isNull() && handleId(outermost).compare(handleId(top)) == 0;
}
