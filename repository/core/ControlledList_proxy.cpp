// Controlled lists and their new-child rights (module controll). See
// repository/core/ControlledList_proxy.h.
#include "repository/core/ControlledList_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "repository/core/ActionMapOverlap.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/Transaction.h"
#include "templates/AutoIndex.h"

#include <vector>

namespace {

// The actions for which the owner's evaluation runs first: changing rights, reading and
// modifying.
bool ownerAskedFirst(Controlled::Action action) {
    // For the other actions, Insert and ModifyList among them, access() leaves the owner out and
    // asks the list's own rights alone.
    return action == Controlled::ChangeRights || action == Controlled::Read || action == Controlled::Modify;
}

// The table id of the owner's table owner, where a new list of the owner lives.
uint32_t ownerTableIdOf(const ControlledObject& owner) {
    // A null owner gives 0, so the constructor can call this without testing its owner first.
    return owner.isNull() ? 0 : static_cast<uint32_t>(owner.get()->ownerTableId());
}

// The ERRORs of the stack from index start on become WARNINGs of the same number and text, in
// their places.
void keepAsWarnings(int start) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // The tail of the stack is copied, cut off and added again in the same order, so messages
    // below start stay untouched. With start 2 and four messages, entries 2 and 3 are rewritten.
    std::vector<Message> kept;
    for (int i = start; i < errors.count(); ++i) {
        const Message& message = errors.at(i);
        kept.push_back(message.severity() == ERROR ? Message(WARNING, message.number(), message.messageTemplate())
                                                   : message);
    }
    errors.removeFrom(start);
    for (const Message& message : kept) errors.add(message);
}

}  // namespace

// The base gets read 0 so that the row is read once, by the readRow below, which covers the whole
// chain. RepositoryObject_proxy and ControlledObject_proxy are virtual bases: a list class derived
// from this one must initialise them itself, because these initialisers count only for the most
// derived class.
ControlledList_proxy::ControlledList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledObject_proxy(row, 0) {
    if (read != 0) readRow(row);
}

// The table id reaches RepositoryObject_proxy only when this is the most derived class; a derived
// list class has to pass it to that virtual base itself.
ControlledList_proxy::ControlledList_proxy(const ORB_ClassInfo& cls, const ControlledObject& owner)
    : RepositoryObject_proxy(cls, ownerTableIdOf(owner)), owner_(owner) {}

ControlledList_proxy::~ControlledList_proxy() {
    dropNewChildIndex();
}

// The list owns the index. Setting the pointer to null makes newChildRightsIndex() read the rights
// again; a pointer it returned earlier must not be used after this.
void ControlledList_proxy::dropNewChildIndex() {
    delete newChildIndex_;
    newChildIndex_ = nullptr;
}

void ControlledList_proxy::writeRow(DatabaseObject& row) {
    ControlledObject_proxy::writeRow(row);
    writeColumns(row);
}

void ControlledList_proxy::readRow(const DatabaseObject& row) {
    ControlledObject_proxy::readRow(row);
    readColumns(row);
    dropNewChildIndex();
}

// Owner, flag and index go together, because the index is only valid for the flag value it was
// read under.
void ControlledList_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    owner_ = ControlledObject();
    hasNewChildAcl_ = 0;
    dropNewChildIndex();
}

Corporate ControlledList_proxy::corporate() {
    const ControlledObject owner = this->owner();
    return owner.isNull() ? Corporate() : owner.get()->corporate();
}

// Since the level is the owner's, controlledClass() looks for the list's class record at the
// owner's level.
SecurityLevel ControlledList_proxy::securityLevel() {
    const ControlledObject owner = this->owner();
    return owner.isNull() ? SecurityLevel() : owner.get()->securityLevel();
}

ControlledObject ControlledList_proxy::owner() {
    return ensureLoaded() == 0 ? owner_ : ControlledObject();
}

// A failed load gives -1, not 0, so it is not mistaken for a list without new-child rights.
int ControlledList_proxy::hasNewChildAcl() {
    return ensureLoaded() == 0 ? hasNewChildAcl_ : -1;
}

// A failed load (-1) also counts as 1 here. Controlled_proxy::destroy() relies on this override to
// delete right rows even when the list has new-child rights only.
int ControlledList_proxy::hasAnyAcl() {
    return hasNewChildAcl() != 0 ? 1 : hasAcl();
}

ORB_Sequence<ControlledObject> ControlledList_proxy::members() {
    return ORB_Sequence<ControlledObject>();
}

bool ControlledList_proxy::readable() {
    return ensureLoaded() == 0 && checkPermission(Controlled::Read) == 0;
}

int ControlledList_proxy::loadMembers() {
    return -1;
}

int ControlledList_proxy::loadWithMembers() {
    if (selectById() != 0) return -1;
    return loadMembers();
}

// The owner's refusal does not decide, but its messages (with report) stay. When the list's
// own rights allow, they stay as warnings: an error left would abort the work that the
// permission was granted for.
int ControlledList_proxy::access(Controlled::Action action, const SecurityLevel& level, int report) {
    if (ensureLoaded() != 0) return -1;
    if (!ownerAskedFirst(action)) return Controlled_proxy::access(action, level, report);
    // The mark is taken before the owner is asked, so that only messages raised during this
    // evaluation can become warnings.
    const int mark = ExceptionHandler::instance().count();
    // No owner, or an owner that cannot decide (-1), ends the evaluation. An answer of 0 or 1 goes
    // on to the list's own rights: owner 0 and list 1 gives 1, owner 1 and list 0 gives 0.
    if (owner_.isNull() || owner_.get()->access(action, level, report) == -1) return -1;
    const int result = Controlled_proxy::access(action, level, report);
    if (result == 1) keepAsWarnings(mark);
    return result;
}

ControlledList_proxy::RightsIndex* ControlledList_proxy::newChildRightsIndex() {
    if (newChildIndex_ == nullptr) newChildIndex_ = selectNewChildRights();
    return newChildIndex_;
}

ControlledList_proxy::RightsIndex* ControlledList_proxy::selectNewChildRights() {
    // With the flag at 0 an empty index is made without a query. A flag of -1 does not take this
    // path and goes on to the query.
    if (hasNewChildAcl() == 0) return new RightsIndex(&RoleRight_proxy::roleKey, 0, 1);
    return readRights(kNewChildRights, kModule, kLineNewChildIndex);
}

ORB_Sequence<RoleRight> ControlledList_proxy::newChildRights() {
    if (ensureLoaded() != 0) return ORB_Sequence<RoleRight>();
    RightsIndex* index = newChildRightsIndex();
    return index != nullptr ? index->elements() : ORB_Sequence<RoleRight>();
}

// The index is keyed by role, so a search by name walks all the rights. Rights without a role are
// skipped.
RoleRight ControlledList_proxy::findNewChildRight(const String& role) {
    const ORB_Sequence<RoleRight> all = newChildRights();
    for (int32_t i = 0; i < all.length; ++i) {
        const Role held = all[i].get()->role();
        if (!held.isNull() && held.get()->roleName() == role) return all[i];
    }
    return RoleRight();
}

int ControlledList_proxy::modifyNewChildRights(const String& roleName, Controlled::ActionMap allowed,
                                               Controlled::ActionMap prohibited, Controlled::ActionMap undefined) {
    if (ensureLoaded() != 0) return -1;
    if (actionMapsOverlap(allowed, prohibited, undefined)) return -1;
    return setRight(roleName, allowed, prohibited, undefined, kNewChildRights);
}

int ControlledList_proxy::addRight(const RoleRight& right) {
    if (refusedNull(right)) return -1;
    if (right.get()->type() == kOwnRights) return Controlled_proxy::addRight(right);
    RightsIndex* index = newChildRightsIndex();
    if (index == nullptr) return -1;
    // The index is changed first and the row is written only when the first new-child right turns
    // the flag from 0 to 1; later rights leave the row alone.
    index->addAll(right);
    Transaction::logChanged(this);
    if (hasNewChildAcl_ != 0) return 0;
    hasNewChildAcl_ = 1;
    return updateRow() == 0 ? 0 : -1;
}

int ControlledList_proxy::removeRight(const RoleRight& right) {
    if (refusedNull(right)) return -1;
    if (right.get()->type() == kOwnRights) return Controlled_proxy::removeRight(right);
    RightsIndex* index = newChildRightsIndex();
    if (index == nullptr) return -1;
    index->removeAll(right);
    Transaction::logChanged(this);
    // When the last new-child right goes, the flag returns to 0 and is stored, so that a later
    // read skips the query.
    if (index->count() != 0) return 0;
    hasNewChildAcl_ = 0;
    return updateRow() == 0 ? 0 : -1;
}

RoleRight ControlledList_proxy::findRoleRight(const Role& role, int type) {
    if (type == kOwnRights) return Controlled_proxy::findRoleRight(role, type);
    if (refusedNull(role)) return RoleRight();
    RightsIndex* index = newChildRightsIndex();
    return index != nullptr ? index->find(role) : RoleRight();
}

int ControlledList_proxy::create() {
    dropNewChildIndex();
    // A new list has no stored new-child rights, so it starts with an empty index. This precedes
    // the base's create(), which already files the first own right.
    newChildIndex_ = new RightsIndex(&RoleRight_proxy::roleKey, 0, 1);
    return ControlledObject_proxy::create();
}

int ControlledList_proxy::destroy() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    const ORB_Sequence<ControlledObject> all = members();
    // members() has no error code, and an empty sequence may also mean a failed fetch. A higher
    // message count is therefore the sign of failure, whatever the severity of the new message.
    if (errors.count() > mark) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineMembersFailed) << objectHandle(this);
        return -1;
    }
    for (int32_t i = 0; i < all.length; ++i) {
        if (all[i].get()->destroy() == 0) continue;
        raiseServerError(kMessageNotDestroyed, kModule, kLineMemberNotDestroyed) << objectHandle(this);
        return -1;
    }
    return ControlledObject_proxy::destroy();
}

int ControlledList_proxy::insert(const ControlledObject& member) {
    if (refusedNull(member)) return -1;
    RightsIndex* index = newChildRightsIndex();
    // The member is touched only once the client may insert and the index is there, so a refusal
    // leaves its rights as they were.
    if (checkPermission(Controlled::Insert) != 0 || index == nullptr) return -1;
    // The call is virtual: a plain object merges the rights into its own, while a list also keeps
    // them as new-child rights for its later members.
    if (member.get()->copyRights(*index) != 0) return -1;
    Transaction::logChanged(this);
    return 0;
}

int ControlledList_proxy::modify() {
    if (checkPermission(Controlled::ModifyList) != 0) return -1;
    Transaction::logChanged(this);
    return 0;
}

int ControlledList_proxy::removeMember(const ControlledObject&) {
    return modify();
}

int ControlledList_proxy::copyRights(const RightsIndex& rights) {
    RightsIndex* own = newChildRightsIndex();
    if (own == nullptr) {
        raiseServerError(kMessageRightsNotPassed, kModule, kLineNoNewChildIndex) << objectHandle(this);
        return -1;
    }
    // Reading the elements may refile a suspended index, hence not const.
    const ORB_Sequence<RoleRight> all = const_cast<RightsIndex&>(rights).elements();
    for (int32_t i = 0; i < all.length; ++i) {
        RoleRight_proxy* source = all[i].get();
        const Role role = source->role();
        // A role that already has a new-child right here keeps it unchanged; only missing roles
        // are added, with the source's masks uncut.
        if (!own->find(role).isNull()) continue;
        if (!createRight(role, kNewChildRights, source->allowed(), source->prohibited()).isNull()) continue;
        raiseServerError(kMessageRightsNotPassed, kModule, kLineNewChildRightFailed) << objectHandle(this);
        return -1;
    }
    // The same rights then go into the list's own rights, this time cut to what the list supports.
    return ControlledObject_proxy::copyRights(rights);
}

// The row code generated from the description (repository/generated/ControlledList.orb).
#include "repository/rows/ControlledList_row.inc"
