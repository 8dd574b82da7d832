// Moving declarations into an item keeper (module itemkeeper). See
// repository/files/ItemKeeperMove.h.
#include "repository/files/ItemKeeperMove.h"

#include "repository/FileVersion_operations.h"
#include "repository/File_operations.h"
#include "repository/System_operations.h"
#include "repository/Version.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ItemKeeperTexts.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/Version_proxy.h"
#include "repository/version/WorkItem_proxy.h"

using namespace itemKeeperTexts;

namespace {

// Moves a declaration, with the ones nested in it, from the keeper that owns it into keeper_.
// moveDeclaration calls checkMove first, which also hands back the declaration keeper_ has of the
// item, so that one is updated and no second one is made. It then fills the target, calls itself
// for the nested declarations and deals with the source last. The refusals raise their own
// messages, and a null handle or -1 passes the failure up.
constexpr int kMessageMarkedText = 112098;
constexpr int kMessageNotCopied = 112132;
constexpr int kMessageNotMoved = 112151;
constexpr int kMessageMarked = 112242;
constexpr int kMessageDefinedHere = 112289;
constexpr int kMessageFileNamed = 112335;
constexpr int kMessageSystemItem = 112336;

constexpr int kLineNotMoved = 402;
constexpr int kLineMarked = 408;
constexpr int kLineFileNamed = 426;
constexpr int kLineDefinedHere = 441;
constexpr int kLineSystemItem = 452;
constexpr int kLineNotCopied = 480;

}  // namespace

WorkItem ItemKeeperMove::moveDeclaration(const WorkItem& declaration, int check) {
    if (refusedNull(declaration)) return WorkItem();
    const ItemKeeper oldKeeper = declaration->owner();
    // Nothing is checked or changed for a declaration that is here already, nested ones included.
    if (handleId(oldKeeper) == keeper_.id()) return declaration;
    WorkItem target;
    if (checkMove(oldKeeper, declaration, check, target) != 0) return WorkItem();
    const Item item = declaration->item();
    // Read before anything changes: the value goes to the target and decides at the end whether
    // the source becomes a reference.
    const Item::Scope scope = declaration->scope();
    if (target.isNull()) {
        target = keeper_.newDeclaration(item, scope);
        if (target.isNull()) return WorkItem();
    } else {
        // A refused scope leaves its messages and the move goes on.
        target.get()->setScope(scope);
    }
    // The target's own scope is tested, not the local scope: a refused setScope can leave the
    // target a reference, and a reference takes no properties.
    if (target->scope() != Item::PhaseRefScope && target.get()->copyProperties(PropertyObject(declaration.get())) != 0) {
        raiseServerError(kMessageNotCopied, kModule, kLineNotCopied) << objectOf(declaration) << ItemKeeper(&keeper_);
        return WorkItem();
    }
    const ORB_Sequence<WorkItem> nested = declaration->qualifiedDeclarations();
    for (int32_t i = 0; i < nested.length; ++i) {
        // check goes down unchanged, so a nested declaration meets the same usage checks as the
        // outer one.
        if (moveDeclaration(nested[i], check).isNull()) return WorkItem();
    }
    // The phase definition now lives here: the old keeper keeps a reference to it.
    if (scope == Item::PhaseScope) declaration.get()->setScope(Item::PhaseRefScope);
    return target;
}

// The two usage checks run only for a non-zero check; the others run for any value. existing is
// written only once the version and the marked status have passed, so it means nothing after an
// earlier refusal.
int ItemKeeperMove::checkMove(const ItemKeeper& oldKeeper, const WorkItem& declaration, int check,
                              WorkItem& existing) {
    const Version version = proxyAs<Version>(&keeper_);
    // A keeper that is no version has no checkModify to pass.
    if (!version.isNull() && version.get()->checkModify() != 0) {
        raiseServerError(kMessageNotMoved, kModule, kLineNotMoved) << objectOf(declaration);
        return -1;
    }
    if (declaration->status() == kStatusMarked) {
        raiseServerError(kMessageMarked, kModule, kLineMarked)
            << FullName(kMessageMarkedText).text() << objectOf(declaration);
        return -1;
    }
    const Item item = declaration->item();
    existing = keeper_.findWorkItem(item);
    if (check != 0 && checkNoFileNamed(oldKeeper, declaration) != 0) return -1;
    // Only a phase definition arriving where a mere reference stands may meet an existing
    // declaration of an unqualified item: PhaseScope onto PhaseRefScope passes, PhaseScope onto
    // PhaseScope is refused. For a qualified item the existing declaration is simply reused.
    if (item->qualifier().isNull() && !existing.isNull() &&
        !(declaration->scope() == Item::PhaseScope && existing->scope() == Item::PhaseRefScope)) {
        const Item defined = existing->item();
        raiseServerError(kMessageDefinedHere, kModule, kLineDefinedHere)
            << existing->scope() << defined->itemName() << defined->itemType() << ItemKeeper(&keeper_);
        return -1;
    }
    return check != 0 ? checkNotSystemItem(oldKeeper, declaration) : 0;
}

// The context comes from the old keeper's version, or from this keeper's when the old one is no
// version. Without a context there is nowhere to look for files and the check passes.
int ItemKeeperMove::checkNoFileNamed(const ItemKeeper& oldKeeper, const WorkItem& declaration) {
    Version version = handleAs<Version>(oldKeeper);
    if (version.isNull()) version = proxyAs<Version>(&keeper_);
    const ConfigVersion context = version.isNull() ? ConfigVersion() : version->currentContext();
    if (context.isNull()) return 0;
    const Item item = declaration->item();
    ORB_Sequence<SystemVersion> systems;
    ORB_Sequence<FileVersion> files;
    if (oldKeeper->getDecompositions(item, context, Item::decompFiles, ORB_Sequence<String>(), systems, files) != 0) {
        return -1;
    }
    if (files.length == 0) return 0;
    // The message names the system of the first file only; a missing file or system shows as a
    // question mark.
    const File file = static_cast<FileVersion_operations*>(files[0].operator->())->file();
    const System system = file.isNull() ? System() : static_cast<File_operations*>(file.operator->())->system();
    const String systemName =
        system.isNull() ? String("?") : static_cast<RepositoryObject_proxy*>(system.operator->())->fullName();
    raiseServerError(kMessageFileNamed, kModule, kLineFileNamed) << objectHandle(item.get()) << systemName;
    return -1;
}

// Only a system version as old keeper can refuse here, and only for the item its system returns as
// its own.
int ItemKeeperMove::checkNotSystemItem(const ItemKeeper& oldKeeper, const WorkItem& declaration) {
    const SystemVersion version = handleAs<SystemVersion>(oldKeeper);
    if (version.isNull()) return 0;
    const System system = static_cast<SystemVersion_operations*>(version.operator->())->system();
    const Item item = declaration->item();
    if (system.isNull() || static_cast<System_operations*>(system.operator->())->item() != item) return 0;
    raiseServerError(kMessageSystemItem, kModule, kLineSystemItem) << item->itemName();
    return -1;
}
