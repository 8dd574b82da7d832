// The scopes of a system version's declarations (module systemv). See
// repository/version/SystemVersionScopes.h.
#include "repository/version/SystemVersionScopes.h"

#include "base/Message.h"
#include "message/Messages112.h"
#include "repository/ItemFinder.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/ItemFinder_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/version/SystemVersionItemKeeping.h"
#include "repository/version/SystemVersion_proxy.h"
#include "repository/version/WorkItem_proxy.h"

namespace {

// Two handles are the same when their object ids agree. A null handle equals nothing, not even
// another null one, so import can ask this before it has checked that a definition was found.
bool sameWorkItemObject(const WorkItem& one, const WorkItem& other) {
    return !one.isNull() && !other.isNull() && handleId(one).compare(handleId(other)) == 0;
}

}  // namespace

// An item that gives no proxy passes as top-level, so callers refuse a null item themselves before
// they come here.
int SystemVersionScopes::checkTopLevel(const Item& item, int message, int line) {
    Item_proxy* held = loadedProxy(item);
    if (held == nullptr || held->qualifier().isNull()) return 0;
    raiseServerError(message, kModule, line);
    return -1;
}

int SystemVersionScopes::declared(const Item& item, Item::Scope scope) {
    return version_.declareItem(item, scope).isNull() ? -1 : 0;
}

// A phase declaration of the version's own is the definition it finds; a reference of its own
// gives way to the definition in reach, or to a new system-local declaration without one.
int SystemVersionScopes::import(const Item& item) {
    if (refusedNull(item)) return -1;
    if (version_.checkModify() != 0) return -1;
    if (checkTopLevel(item, kMessageImportQualified, kLineImportQualified) != 0) return -1;
    const ConfigVersion context = version_.currentContext();
    const WorkItem definition = version_.findDefinition(item, context);
    const WorkItem own = version_.findWorkItem(item);
    // With no declaration of its own the version either declares the item afresh or copies the
    // definition in reach; both ways end system-local, and there is no earlier scope to check.
    if (own.isNull()) {
        if (definition.isNull()) return declared(item, Item::SystemScope);
        return version_.copyDeclaration(definition, Item::SystemScope);
    }
    const Item::Scope scope = own->scope();
    // Only the phase scopes 1 and 2 can be turned into 3. A declaration that is system-local
    // already is refused as well, rather than answered with 0.
    if (scope != Item::PhaseScope && scope != Item::PhaseRefScope) {
        SystemVersionItemKeeping(version_).scopeRefused(scope, kLineImportScope);
        return -1;
    }
    // The definition found is the version's own declaration, so changing its scope is enough, and
    // nothing is removed or copied.
    if (sameWorkItemObject(definition, own)) return own->setScope(Item::SystemScope);
    if (definition.isNull()) return declared(item, Item::SystemScope);
    // The own reference has to go before the definition is copied in its place. The definition was
    // looked up before the removal, so the removal cannot change which one is copied.
    if (version_.removeDeclaration(own) != 0) return -1;
    return version_.copyDeclaration(definition, Item::SystemScope);
}

int SystemVersionScopes::checkChange(const Item& item, int restricted, int restrictedLine, int qualifiedMessage,
                                     int qualifiedLine) {
    // The null check comes first because the later steps read the item; the restriction is judged
    // only once the version is known to be modifiable.
    if (refusedNull(item)) return -1;
    if (version_.ensureLoaded() != 0 || version_.checkModify() != 0) return -1;
    if (restricted != 0) {
        raiseServerError(kMessageRestricted, kModule, restrictedLine);
        return -1;
    }
    return checkTopLevel(item, qualifiedMessage, qualifiedLine);
}

// Without a phase version selected for the system in the context there is no enclosing
// definition, and a system-local declaration becomes a phase one.
int SystemVersionScopes::exportItem(const Item& item, int restricted) {
    if (checkChange(item, restricted, kLineExportRestricted, kMessageExportQualified, kLineExportQualified) != 0) return -1;
    const ConfigVersion context = version_.currentContext();
    const WorkItem own = version_.findWorkItem(item);
    if (own.isNull()) {
        raiseServerError(kMessageNotDeclared, kModule, kLineExportNotDeclared);
        return -1;
    }
    const Item::Scope scope = own->scope();
    // The declaration has the wanted scope already, so nothing is written and the enclosing scope
    // is not asked.
    if (scope == Item::PhaseScope) return 0;
    // Only a system-local declaration can clash with a definition further out. A reference, scope
    // 2, skips this lookup and goes straight to scope 1.
    if (scope == Item::SystemScope) {
        ItemFinder_proxy* enclosing = version_.enclosingScope(context).get();
        const WorkItem outside = enclosing == nullptr ? WorkItem() : enclosing->findDefinition(item, context);
        if (!outside.isNull()) {
            // The message carries the keeper of the outer definition, so the user learns where the
            // item is defined.
            raiseServerError(kMessageDefinedOutside, kModule, kLineDefinedOutside) << outside->owner();
            return -1;
        }
    }
    return own->setScope(Item::PhaseScope);
}

int SystemVersionScopes::refer(const Item& item, int restricted) {
    if (checkChange(item, restricted, kLineReferRestricted, kMessageReferQualified, kLineReferQualified) != 0) return -1;
    const WorkItem own = version_.findWorkItem(item);
    // An item not declared here needs no change of scope: it is declared as a reference at once,
    // without the file check below.
    if (own.isNull()) return declared(item, Item::PhaseRefScope);
    // This stands before the file check, so repeating refer on an existing reference succeeds
    // whatever isFileItem would answer.
    if (own->scope() == Item::PhaseRefScope) return 0;
    if (version_.isFileItem(item) != 0) {
        raiseServerError(kMessageReferToFileItem, kModule, kLineReferToFileItem) << item->name();
        return -1;
    }
    return own->setScope(Item::PhaseRefScope);
}
