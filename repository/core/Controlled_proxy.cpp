// Controlled objects and their access rights (module control). See
// repository/core/Controlled_proxy.h.
#include "repository/core/Controlled_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "repository/Corporate_operations.h"
#include "repository/core/AccessClient.h"
#include "repository/core/ActionMapOverlap.h"
#include "repository/core/ActionName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/core/User_proxy.h"
#include "templates/AutoIndex.h"

#include <memory>

namespace {

constexpr char kRightsTableBase[] = "roleright";
constexpr char kSuperUser[] = "SuperUser";

// The action that changes an object's rights.
constexpr int kChangeRights = Controlled::ChangeRights;

String roleNameOf(const RoleRight& right) {
    // A right without a role gives an empty text, so callers can compare names without a null
    // test.
    const Role role = right.get()->role();
    return role.isNull() ? String() : role.get()->roleName();
}

// Message 112053 with the name: how messages name a role by its name.
String roleText(const String& name) {
    FullName text(kMessageRoleText);
    text << name;
    return text.text();
}

// The actions that dropped allows and no other right of its type on object allows.
Controlled::ActionMap orphanedActions(Controlled_proxy* object, RoleRight_proxy* dropped) {
    // Only allowed masks count, not prohibitions. If the dropped right allows 0x18 and another of
    // its type allows 0x08, the result is 0x10. The dropped right is told apart by its proxy's
    // address, so it may still be in the index.
    const Controlled::ActionMap allowed = dropped->allowed();
    if (allowed == 0) return 0;
    Controlled::ActionMap others = 0;
    const ORB_Sequence<RoleRight> all = object->rights();
    for (int32_t i = 0; i < all.length; ++i) {
        if (all[i].get() != dropped && all[i].get()->type() == dropped->type()) others |= all[i].get()->allowed();
    }
    return allowed & ~others;
}

}  // namespace

// The base gets read 0, so the row is read once, by the readRow below.
Controlled_proxy::Controlled_proxy(const DatabaseObject& row, int read) : PropertyObject_proxy(row, 0) {
    if (read != 0) readRow(row);
}

Controlled_proxy::~Controlled_proxy() {
    dropIndex();
}

// The object owns its index. The null pointer tells rightsIndex() to read the rights again, and
// pointers handed out before are dead.
void Controlled_proxy::dropIndex() {
    delete index_;
    index_ = nullptr;
}

void Controlled_proxy::writeRow(DatabaseObject& row) {
    PropertyObject_proxy::writeRow(row);
    writeColumns(row);
}

void Controlled_proxy::readRow(const DatabaseObject& row) {
    PropertyObject_proxy::readRow(row);
    readColumns(row);
    // The row may carry another rights flag, so an index read under the old one is dropped.
    dropIndex();
}

void Controlled_proxy::clearCache() {
    PropertyObject_proxy::clearCache();
    hasAcl_ = 0;
    dropIndex();
}

// The base refuses everything; ControlledObject_proxy and ControlledClass_proxy override this with
// their real tests.
int Controlled_proxy::checkPermission(int) {
    return -1;
}

int Controlled_proxy::hasPermission(Controlled::Action) {
    return -1;
}

Controlled::ActionMap Controlled_proxy::supportedActions() {
    return 0;
}

// A failed load answers 0, just like an object without rights. Callers that must tell the two
// apart call ensureLoaded() first, as access() and rights() do.
int Controlled_proxy::hasAcl() {
    return ensureLoaded() == 0 ? hasAcl_ : 0;
}

int Controlled_proxy::hasAnyAcl() {
    return hasAcl();
}

SecurityLevel Controlled_proxy::securityLevel() {
    return SecurityLevel();
}

// The result is the masked bit, not 1: a mask of 0x1F asked for Destroy gives 4. Compare it with 0
// only.
int Controlled_proxy::supports(Controlled::Action action) {
    return static_cast<int>(supportedActions() & static_cast<Controlled::ActionMap>(action));
}

ORB_Sequence<RoleRight> Controlled_proxy::rights() {
    if (ensureLoaded() != 0) return ORB_Sequence<RoleRight>();
    RightsIndex* index = rightsIndex();
    return index != nullptr ? index->elements() : ORB_Sequence<RoleRight>();
}

RoleRight Controlled_proxy::findRight(const String& role) {
    const ORB_Sequence<RoleRight> all = rights();
    for (int32_t i = 0; i < all.length; ++i) {
        if (roleNameOf(all[i]) == role) return all[i];
    }
    return RoleRight();
}

// The type is ignored here, since this class keeps own rights only; ControlledList_proxy overrides
// the method to choose between its two indexes.
RoleRight Controlled_proxy::findRoleRight(const Role& role, int) {
    if (refusedNull(role)) return RoleRight();
    RightsIndex* index = rightsIndex();
    return index != nullptr ? index->find(role) : RoleRight();
}

Controlled_proxy::RightsIndex* Controlled_proxy::rightsIndex() {
    // A failed read leaves the pointer null, so the next call tries the query again.
    if (index_ == nullptr) index_ = selectRights();
    return index_;
}

Controlled_proxy::RightsIndex* Controlled_proxy::selectRights() {
    if (hasAcl() == 0) return new RightsIndex(&RoleRight_proxy::roleKey, 0, 1);
    return readRights(kOwnRights, kModule, kLineRightsIndex);
}

Controlled_proxy::RightsIndex* Controlled_proxy::readRights(int type, const char* module, int line) {
    // The smart pointer frees a partly filled index when the fetch fails; on success release()
    // hands it to the caller, who must delete it.
    auto index = std::make_unique<RightsIndex>(&RoleRight_proxy::roleKey, 0, 1);
    DatabaseObject row;
    RoleRight_proxy::describeColumns(row);
    const String table = ::tableName(kRightsTableBase, ownerTableId());
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where("    c_object = ", id());
    // Own and new-child rights share one table, and the type column keeps them apart.
    db.where("and c_type   = ", type);
    while (db.fetch(query) == 0) {
        row.rewind();
        index->add(RoleRight_proxy::fromRow(row));
    }
    // The loop ends the same way at the last row and on an error, so the status decides: below 0
    // is a failure, and the partial result is thrown away.
    if (db.status() >= 0) return index.release();
    FullName text(kMessageRightsText);
    text << objectHandle(this);
    raiseServerError(kMessageNotRead, module, line) << text.text();
    return nullptr;
}

bool Controlled_proxy::clientIsSuperUser(const SecurityLevel& level) {
    AccessClient* client = AccessClient::current();
    // Without a current client or a level the answer is false, and the ordinary evaluation
    // follows.
    return client != nullptr && !level.isNull() && client->hasRole(level) != 0;
}

// Answers 1 for allowed, 0 for refused and -1 when no decision is possible. The super user test
// uses the object's own level, while the client's roles are taken at the level passed in.
int Controlled_proxy::access(Controlled::Action action, const SecurityLevel& level, int report) {
    if (clientIsSuperUser(securityLevel())) return 1;
    if (ensureLoaded() != 0) return -1;
    // An object without any rights is open to every client. For a list, hasAnyAcl() is also 1 with
    // new-child rights alone; evaluation then goes on and the loop below skips rights of that
    // type.
    if (hasAnyAcl() == 0) return 1;
    AccessClient* client = AccessClient::current();
    AccessClient::RoleIndex* roles = client != nullptr ? client->effectiveRoles(level) : nullptr;
    // A client without roles gets -1 with no message from here, even if no right mentions the
    // action.
    if (roles == nullptr || roles->count() == 0) return -1;
    RightsIndex* index = rightsIndex();
    if (index == nullptr) return -1;
    bool allowedForClient = false;
    bool allowedForSomeone = false;
    const ORB_Sequence<RoleRight> all = index->elements();
    for (int32_t i = 0; i < all.length; ++i) {
        RoleRight_proxy* right = all[i].get();
        if (right->type() != kOwnRights) continue;
        const bool held = !roles->find(roleNameOf(all[i])).isNull();
        // Once a held role allows the action, this block is skipped and the answer stands. The
        // loop still runs to the end, because a prohibition found later must win.
        if (!allowedForClient && right->allows(action) != 0) {
            allowedForSomeone = true;
            allowedForClient = held;
        }
        // A prohibition counts only for a role the client holds, and it beats any allowance,
        // whatever the order of the rights.
        if (right->prohibits(action) != 0 && held) {
            if (report != 0) {
                raiseServerError(kMessageRefused, kModule, kLineProhibited)
                    << actionName(action).text() << objectHandle(this) << objectHandle(right->role().get());
            }
            return 0;
        }
    }
    // An action that no right allows is open to all. If one right allows Read to a role the client
    // lacks, the answer is 0; if the only right mentioning Read prohibits it to such a role, the
    // answer is 1.
    if (allowedForClient || !allowedForSomeone) return 1;
    if (report != 0) reportAllowedToOthers(action);
    return 0;
}

void Controlled_proxy::reportAllowedToOthers(Controlled::Action action) {
    const Corporate corp = corporate();
    Corporate_operations* corpOps = partOf<Corporate_operations>(corp);
    const User user = corpOps == nullptr ? User() : corpOps->currentUser();
    raiseServerError(kMessageAllowedToOthers, kModule, kLineAllowedToOthers)
        << RoleRight_proxy::accessName(AccessAllowed).text() << objectHandle(user.get()) << actionName(action).text()
        << objectHandle(this);
}

int Controlled_proxy::modifyPermission(const String& roleName, Controlled::ActionMap allowed,
                                       Controlled::ActionMap prohibited, Controlled::ActionMap undefined) {
    if (ensureLoaded() != 0) return -1;
    if (actionMapsOverlap(allowed, prohibited, undefined)) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    const Controlled::ActionMap supported = supportedActions();
    // The entries point at the parameters, so the loop below cuts the caller's values in place
    // before setRight() gets them.
    struct Mask {
        const char* word;
        Controlled::ActionMap* value;
    } masks[] = {{"allowed", &allowed}, {"prohibited", &prohibited}, {"undefined", &undefined}};
    for (const Mask& mask : masks) {
        // Unsupported bits cost a warning, not the call. With supported 0x1F, an allowed mask of
        // 0x28 warns with the word "allowed" and goes on as 0x08.
        if ((*mask.value & ~supported) == 0) continue;
        ExceptionHandler::instance().add(WARNING, kMessageUnsupported) << mask.word;
        *mask.value &= supported;
    }
    // The commit is reached only when the right was set; a failure returns before it.
    if (setRight(roleName, allowed, prohibited, undefined, kOwnRights) != 0) return -1;
    return level.commit();
}

int Controlled_proxy::setRight(const String& roleName, Controlled::ActionMap allowed, Controlled::ActionMap prohibited,
                               Controlled::ActionMap undefined, int type) {
    // Both types of right need the permission to change rights, since a list's
    // modifyNewChildRights() ends here too.
    if (checkPermission(kChangeRights) != 0) {
        raiseServerError(kMessageRightsNotPassed, kModule, kLineSetRefused) << objectHandle(this);
        return -1;
    }
    // Nothing can be prohibited to this role through here; the prohibited mask is dropped without
    // a message.
    if (roleName == String(kSuperUser)) prohibited = 0;
    const Corporate corp = corporate();
    Corporate_operations* corpOps = partOf<Corporate_operations>(corp);
    // Without a corporate no role can be looked up, and the call fails as for an unknown name.
    const Role role = corpOps == nullptr ? Role() : corpOps->findRole(roleName);
    if (role.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineUnknownRole) << roleText(roleName);
        raiseServerError(kMessageRightsNotPassed, kModule, kLineAfterUnknownRole) << objectHandle(this);
        return -1;
    }
    const RoleRight right = findRoleRight(role, type);
    if (right.isNull()) {
        // A role without a right and with nothing to allow or prohibit needs no row, so this is a
        // success.
        if ((allowed | prohibited) == 0 || !createRight(role, type, allowed, prohibited).isNull()) return 0;
        raiseServerError(kMessageRightsNotPassed, kModule, kLineCreateFailed) << objectHandle(this);
        return -1;
    }
    if (right.get()->modify(allowed, prohibited, undefined) != 0) {
        raiseServerError(kMessageRightsNotPassed, kModule, kLineModifyFailed) << objectHandle(this);
        return -1;
    }
    // A right left with both masks at 0 is deleted, not stored. If it was the last one,
    // removeRight() clears the flag, and access() then treats the object as having no rights.
    if (right.get()->allowed() != 0 || right.get()->prohibited() != 0 || deleteRight(right) == 0) return 0;
    raiseServerError(kMessageRightsNotPassed, kModule, kLineDeleteFailed) << objectHandle(this);
    return -1;
}

RoleRight Controlled_proxy::createRight(const Role& role, int type, Controlled::ActionMap allowed,
                                        Controlled::ActionMap prohibited) {
    if (refusedNull(role)) return RoleRight();
    const RoleRight right(new RoleRight_proxy(Controlled(this), role, type, allowed, prohibited));
    // addRight() is virtual and goes by the right's type, so a list files a new-child right in its
    // second index. The row is inserted only after that succeeded.
    if (addRight(right) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineAddFailed) << objectHandle(right.get());
        return RoleRight();
    }
    if (right.get()->insertRow() != 0) return RoleRight();
    return right;
}

int Controlled_proxy::deleteRight(const RoleRight& right) {
    // The right leaves the index, and the object's flag is brought up to date, before its row is
    // deleted.
    if (removeRight(right) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDeleteRight) << objectHandle(right.get());
        return -1;
    }
    return right.get()->deleteRow();
}

// A null right is refused by removeRight, before anything is read of it.
int Controlled_proxy::dropRight(const RoleRight& right) {
    RoleRight_proxy* dropped = right.get();
    const int type = dropped != nullptr ? dropped->type() : kOwnRights;
    // This has to be known before the right goes. An action that no right allows is open to all in
    // access(), so dropping the only right that allows Read would open Read to everybody.
    const Controlled::ActionMap orphaned = dropped != nullptr ? orphanedActions(this, dropped) : 0;
    if (removeRight(right) != 0 || dropped->deleteRow() != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDropRight) << objectHandle(dropped);
        return -1;
    }
    if (orphaned == 0) return 0;
    // Allowing the orphaned actions to the super user role keeps them closed to others. The result
    // is 1 when that was done, 0 when nothing was orphaned and -1 on failure.
    return setRight(String(kSuperUser), orphaned, 0, 0, type) != 0 ? -1 : 1;
}

int Controlled_proxy::addRight(const RoleRight& right) {
    if (refusedNull(right)) return -1;
    RightsIndex* index = rightsIndex();
    if (index == nullptr) return -1;
    index->addAll(right);
    Transaction::logChanged(this);
    // Only the first right changes the flag and needs the object's row written; further rights
    // leave the row as it is.
    if (hasAcl_ != 0) return 0;
    hasAcl_ = 1;
    return updateRow() == 0 ? 0 : -1;
}

int Controlled_proxy::removeRight(const RoleRight& right) {
    if (refusedNull(right)) return -1;
    RightsIndex* index = rightsIndex();
    if (index == nullptr) return -1;
    index->removeAll(right);
    Transaction::logChanged(this);
    // The flag falls back to 0 with the last right, which lets selectRights() skip its query
    // later.
    if (index->count() != 0) return 0;
    hasAcl_ = 0;
    return updateRow() == 0 ? 0 : -1;
}

int Controlled_proxy::create() {
    if (PropertyObject_proxy::create() != 0) return -1;
    dropIndex();
    // A new object has no stored rights, so an empty index replaces the query that rightsIndex()
    // might make.
    index_ = new RightsIndex(&RoleRight_proxy::roleKey, 0, 1);
    const Corporate corp = corporate();
    Corporate_operations* corpOps = partOf<Corporate_operations>(corp);
    const User user = corpOps == nullptr ? User() : corpOps->currentUser();
    const Role role = user.isNull() ? Role() : user.get()->personalRole();
    // The creator's personal role gets the right to change rights, directly and without the check
    // in setRight(). After that, others are refused that action, while actions no right mentions
    // remain open to all.
    if (!role.isNull() && !createRight(role, kOwnRights, kChangeRights, 0).isNull()) return 0;
    raiseServerError(kMessageNotCreated, kModule, kLineCreate) << objectHandle(this);
    return -1;
}

int Controlled_proxy::destroy() {
    if (hasAnyAcl() != 0) {
        const String table = ::tableName(kRightsTableBase, ownerTableId());
        Database& db = theDatabase();
        db.newDelete();
        db.deleteFrom(table.chars());
        // There is no condition on the type, so own and new-child rights go in one statement,
        // before the object itself is destroyed.
        db.where("c_object = ", id());
        // A nonzero result alone is not a failure; the status must also be below 0.
        if (db.execute() != 0 && db.status() < 0) {
            raiseServerError(kMessageNotDestroyed, kModule, kLineDestroy) << objectHandle(this);
            return -1;
        }
    }
    return PropertyObject_proxy::destroy();
}

// The row code generated from the description (repository/generated/Controlled.orb).
#include "repository/rows/Controlled_row.inc"
