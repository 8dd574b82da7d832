// A system version as an item keeper (module systemv). See
// repository/version/SystemVersionItemKeeping.h.
#include "repository/version/SystemVersionItemKeeping.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "message/Messages112.h"
#include "orb/ORB_object.h"
#include "repository/PropertyObject.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/SystemCalls.h"
#include "repository/diagram/Diagram_proxy.h"
#include "repository/files/DiagramRefCalls.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSName.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/ItemSaver.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemVersionQueries.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/VersionNameTexts.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// Undeclared items only, when a diagram lists the items it refers to.
constexpr int kUndeclaredOnly = 1;

}  // namespace

ItemFinder SystemVersionItemKeeping::enclosingScope(const ConfigVersion& context) {
    Phase_proxy* held = loadedProxy(version_.phase());
    const PhaseVersion selected = held == nullptr ? PhaseVersion() : held->selectedVersion(context);
    return widened<ItemFinder>(selected);
}

ItemKeeper SystemVersionItemKeeping::declarationKeeper(Item::Scope scope) {
    if (scope != 0 && scope != Item::FileScope) return ItemKeeper(&version_);
    scopeRefused(scope, kLineKeeperScopeRefused);
    return ItemKeeper();
}

int SystemVersionItemKeeping::checkScope(Item::Scope scope) {
    if (scope == Item::PhaseScope || scope == Item::PhaseRefScope || scope == Item::SystemScope) return 0;
    scopeRefused(scope, kLineScopeRefused);
    return -1;
}

// A scope's text names only the scopes 0 to 4; any other is named "?", so that the version
// still fills the second field.
void SystemVersionItemKeeping::scopeRefused(Item::Scope scope, int line) {
    Message& refusal = raiseServerError(kMessageScopeRefused, kModule, line);
    if (scope >= 0 && scope <= Item::FileScope) {
        refusal << scope;
    } else {
        refusal << String(kUnknown);
    }
    refusal << persistentObjectText(&version_);
}

// A failed look-up counts as another definition, so that nothing is declared over it.
int SystemVersionItemKeeping::declarationBlocked(const Item& item, Item::Scope scope) {
    const int mark = ExceptionHandler::instance().count();
    const WorkItem own = version_.findWorkItem(item);
    if (errorStackGrewSince(mark)) return 1;
    WorkItem_proxy* declaration = loadedProxy(own);
    if (declaration != nullptr && declaration->scope() != Item::PhaseRefScope) return 1;
    if (scope != Item::PhaseScope) return 0;
    const ConfigVersion context = version_.currentContext();
    if (context.isNull()) return 0;
    Phase_proxy* held = loadedProxy(version_.phase());
    PhaseVersion_proxy* selected = held == nullptr ? nullptr : loadedProxy(held->selectedVersion(context));
    if (selected == nullptr) return 0;
    return selected->findDefinition(item, context).isNull() ? 0 : 1;
}

ItemSaver* SystemVersionItemKeeping::newItemSaver() {
    const System held = version_.system();
    SystemCalls* calls = callsOf<SystemCalls>(System(loadedProxy(held)));
    if (calls == nullptr) {
        raiseServerError(kMessageMissing, kModule, kLineNoDirectory) << System_classInfo.name;
        return nullptr;
    }
    return new ItemSaver(calls->directory().path(), FSName(held), FSName(static_cast<ORB_proxy*>(&version_)));
}

// Every mark is made before anything is destroyed, and a message raised while marking (an
// object or a diagram that could not be read) leaves every declaration in place: what could
// not be looked at may still be used.
int SystemVersionItemKeeping::removeUnusedDeclarations() {
    if (version_.ensureIndexLoaded() != 0) return -1;
    const int mark = ExceptionHandler::instance().count();
    OBIDSet used;
    System_proxy* held = loadedProxy(version_.system());
    const Item systemItem = held == nullptr ? Item() : held->item();
    if (!systemItem.isNull()) version_.collectScopes(used, systemItem);
    if (markLocalFileItems(used) != 0 || markPropertyItems(used) != 0 || errorStackGrewSince(mark)) return -1;
    return version_.removeDeclarationsExcept(used);
}

int SystemVersionItemKeeping::markLocalFileItems(OBIDSet& used) {
    const ORB_Sequence<FileVersion> versions = version_.localFileVersions();
    for (int32_t i = 0; i < versions.length; ++i) {
        FileVersion_proxy* version = loadedProxy(versions[i]);
        File_proxy* file = loadedProxy(version->file());
        const Item item = file == nullptr ? Item() : file->item();
        if (!item.isNull() && !version_.findWorkItem(item).isNull()) version_.collectScopes(used, item);
        const Diagram diagram = handleAs<Diagram>(versions[i]);
        if (diagram.isNull()) continue;
        DiagramRefCalls* refs = callsOf<DiagramRefCalls>(diagram);
        if (refs == nullptr || refs->collectReferencedItems(used, kUndeclaredOnly) != 0) {
            raiseServerError(kMessageNotRead, kModule, kLineDiagramItemsNotRead) << version->fullName();
            return -1;
        }
    }
    return 0;
}

// The objects are fetched after the rows are read, so that no query runs inside the fetch.
int SystemVersionItemKeeping::markPropertyItems(OBIDSet& used) {
    std::vector<std::pair<OBID, OBID>> rows;
    if (SystemVersionQueries(version_).propertyItemRows(rows) != 0) return -1;
    for (const auto& [objectId, itemId] : rows) {
        const PropertyObject object(objectId);
        PropertyObject_proxy* holder = object.get();
        if (holder == nullptr || holder->ensureLoaded() != 0) continue;
        const ItemKeeper keeper = holder->itemKeeper();
        if (keeper.isNull() || static_cast<ORB_proxy*>(keeper.get())->id().compare(version_.id()) != 0) continue;
        const Item item(itemId);
        if (!version_.findWorkItem(item).isNull()) version_.collectScopes(used, item);
    }
    return 0;
}

// Item rows come from restored dumps: a cycle of qualifiers ends the walk without a match.
int SystemVersionItemKeeping::isFileItem(const Item& item) {
    if (version_.ensureLoaded() != 0) return -1;
    const ORB_Sequence<SystemFileLink> links = version_.fileVersionLinks();
    for (int32_t i = 0; i < links.length; ++i) {
        SystemFileLink_proxy* link = loadedProxy(links[i]);
        File_proxy* file = link == nullptr ? nullptr : loadedProxy(link->file());
        OBIDSet walked;
        for (Item step = file == nullptr ? Item() : file->item(); !step.isNull(); step = step->qualifier()) {
            if (walked.insert(handleId(step)) == 0) break;
            if (step == item) return -1;
        }
    }
    return 0;
}
