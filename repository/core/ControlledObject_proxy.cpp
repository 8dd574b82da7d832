// Controlled objects under their class records (module controlo). See
// repository/core/ControlledObject_proxy.h.
#include "repository/core/ControlledObject_proxy.h"

#include "message/Messages112.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/SecurityLevel_proxy.h"
#include "repository/core/ServerMessages.h"
#include "templates/AutoIndex.h"

// The base gets read 0, so the row is read once, by the readRow below.
ControlledObject_proxy::ControlledObject_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), Controlled_proxy(row, 0) {
    if (read != 0) readRow(row);
}

ControlledClass ControlledObject_proxy::controlledClass() {
    const SecurityLevel level = securityLevel();
    // The class name in the object's identifier is the key under which the level files its class
    // records.
    const String className = id().className;
    if (level.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNoLevel)
            << ControlledClass_proxy::controlledClassName(className).text();
        return ControlledClass();
    }
    const ControlledClass record = level.get()->findControlledClass(className);
    if (record.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNoRecord)
            << ControlledClass_proxy::controlledClassName(className).text();
    }
    return record;
}

bool ControlledObject_proxy::permitted(Controlled::Action action, int report) {
    // Changing rights skips the class record, so it stays possible on an object whose class has no
    // record. For other actions both gates must answer 1: a record that refuses Modify, or cannot
    // decide (-1), ends the test whatever the object's own rights say.
    if (action != Controlled::ChangeRights) {
        const ControlledClass record = controlledClass();
        if (record.isNull() || record.get()->access(action, securityLevel(), report) != 1) return false;
    }
    return access(action, securityLevel(), report) == 1;
}

int ControlledObject_proxy::checkPermission(int action) {
    return permitted(static_cast<Controlled::Action>(action), 1) ? 0 : -1;
}

int ControlledObject_proxy::hasPermission(Controlled::Action action) {
    return permitted(action, 0) ? 1 : 0;
}

Controlled::ActionMap ControlledObject_proxy::supportedActions() {
    const ControlledClass record = controlledClass();
    return record.isNull() ? 0 : record.get()->supportedActions();
}

int ControlledObject_proxy::create() {
    const ControlledClass record = controlledClass();
    if (record.isNull()) {
        raiseServerError(kMessageNotCreated, kModule, kLineCreateNoRecord) << objectHandle(this);
        return -1;
    }
    ControlledClass_proxy* gate = record.get();
    // The object has no rights of its own yet, so the record is asked instead. When the record's
    // mask lacks Create (2), creation goes on without a permission test.
    if (gate->supports(Controlled::Create) != 0 && gate->checkPermission(Controlled::Create) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineCreateRefused) << objectHandle(this);
        return -1;
    }
    return Controlled_proxy::create();
}

int ControlledObject_proxy::destroy() {
    if (checkDestroyRight() != 0) return -1;
    return Controlled_proxy::destroy();
}

int ControlledObject_proxy::checkDestroyRight() {
    // An object that does not support destruction as an action is not protected by it: the answer
    // is 0 without asking any right.
    if (supports(Controlled::Destroy) == 0 || checkPermission(Controlled::Destroy) == 0) return 0;
    raiseServerError(kMessageNotDestroyed, kModule, kLineDestroyRefused) << objectHandle(this);
    return -1;
}

int ControlledObject_proxy::copyRights(const RightsIndex& rights) {
    // The mask is fetched once for all rights. Without a class record it is 0, so no new right is
    // created below.
    const Controlled::ActionMap supported = supportedActions();
    // Reading the elements may refile a suspended index, hence not const.
    const ORB_Sequence<RoleRight> all = const_cast<RightsIndex&>(rights).elements();
    for (int32_t i = 0; i < all.length; ++i) {
        RoleRight_proxy* source = all[i].get();
        // With allowed 0x38 and supported 0x1F, 0x18 is left: Read and Modify stay, Insert (0x20)
        // is dropped.
        const Controlled::ActionMap allowed = source->allowed() & supported;
        const Controlled::ActionMap prohibited = source->prohibited() & supported;
        const Role role = source->role();
        // The type is passed explicitly because a list's findRoleRight() would otherwise search
        // its new-child rights.
        const RoleRight own = findRoleRight(role, kOwnRights);
        if (own.isNull()) {
            // A right with nothing left after the cut is not created, which counts as success.
            if ((allowed | prohibited) == 0 || !createRight(role, kOwnRights, allowed, prohibited).isNull()) continue;
            raiseServerError(kMessageRightsNotPassed, kModule, kLineCreateRightFailed) << objectHandle(this);
            return -1;
        }
        // Unlike new-child rights in a list, an existing own right does take part: it is changed
        // with the incoming masks.
        if (own.get()->modify(allowed, prohibited, 0) != 0) {
            raiseServerError(kMessageRightsNotPassed, kModule, kLineMergeFailed) << objectHandle(this);
            return -1;
        }
    }
    return 0;
}
