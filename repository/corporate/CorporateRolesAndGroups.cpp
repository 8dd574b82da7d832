// The roles and corporate groups of a corporate (module corporate). See
// repository/corporate/CorporateRolesAndGroups.h.
#include "repository/corporate/CorporateRolesAndGroups.h"

#include "base/ExceptionHandler.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/Transaction.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/corporate/StoredName.h"
#include "repository/version/SavedGroup_proxy.h"
#include "templates/AutoIndex.h"

namespace {

// Keeps a corporate's roles and groups in two by-name indexes and holds those in step with the
// stored rows. Look-ups first make sure the corporate is loaded, turn the name into its stored key
// and then ask the index. A new role enters the index before it is stored and leaves it again on
// failure, while a new group is stored first and entered last. Each removal has a steps method
// that does the work and a caller that raises the closing message and restores the index entry.
// Failures come back as null handles, empty sequences or -1.
String groupText(const String& name) {
    return CorporateGroup_proxy::fullName(name);
}

String roleText(const String& name) {
    return Role_proxy::roleFullName(name).text();
}

}  // namespace

CorporateRolesAndGroups::CorporateRolesAndGroups(Corporate_proxy& corporate)
    : corporate_(corporate),
      roles_(corporate, "role", kMessageRoleIndexText, kLineRoleIndex),
      groups_(corporate, CorporateGroup_proxy::tableBaseName(), kMessageUserIndexText, kLineGroupIndex) {}

void CorporateRolesAndGroups::dropIndexes() {
    roles_.drop();
    groups_.drop();
}

// An empty sequence stands both for a corporate without roles and for a failure to load it or to
// read the index.
ORB_Sequence<Role> CorporateRolesAndGroups::roles() {
    if (corporate_.ensureLoaded() != 0) return ORB_Sequence<Role>();
    auto* index = roles_.get();
    return index == nullptr ? ORB_Sequence<Role>() : index->elements();
}

Role CorporateRolesAndGroups::findRole(const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0 || corporate_.ensureLoaded() != 0) return Role();
    const String key = storedName(name);
    auto* index = roles_.get();
    // Without an index the answer is null, the same as for an unknown name; the message raised
    // here is what lets createRole() tell the two apart.
    if (index == nullptr) {
        raiseServerError(kMessageNoIndex, kModule, kLineRoleIndexMissing) << roleText(key);
        return Role();
    }
    return index->find(key);
}

Role CorporateRolesAndGroups::createRole(const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0) return Role();
    return createRole(name, 1);
}

Role CorporateRolesAndGroups::createRole(const String& name, int check) {
    TransactionOnLevel level;
    if (level.begin() != 0 || corporate_.ensureLoaded() != 0) return Role();
    const String key = storedName(name);
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const Role existing = findRole(key);
    // findRole() answers null for a free name and for a failed look-up alike, so only a grown
    // error count shows the failure: 2 messages before and 3 after means the name's state is
    // unknown. A missing index raises too, so the unchecked roles_.get() below is not reached in
    // that case.
    if (errors.count() > before) {
        raiseServerError(kMessageNotCreated, kModule, kLineRoleLookup) << roleText(key);
        return Role();
    }
    if (!existing.isNull()) {
        raiseServerError(kMessageExists, kModule, kLineRoleExists);
        raiseServerError(kMessageNotCreated, kModule, kLineRoleExistsClose) << roleText(key);
        return Role();
    }
    const Role made(new Role_proxy(key, Corporate(&corporate_)));
    Transaction::logChanged(&corporate_);
    if (roles_.get()->addAll(made) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineRoleExistsClose) << roleText(key);
        return Role();
    }
    if (made.get()->create(check) == 0) return made;
    // The role has been in the index since addAll(); left there after a failed create(),
    // findRole() would go on answering a role that was not stored.
    roles_.get()->removeAll(made);
    return Role();
}

int CorporateRolesAndGroups::removeRole(const Role& role) {
    if (refusedNull(role)) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineRoleNotRemoved) << objectHandle(role.get()) << corporate_.id().asString();
        return -1;
    }
    if (corporate_.ensureLoaded() != 0) return -1;
    if (removeRoleSteps(role) == 0) return 0;
    raiseServerError(kMessageLinkNotRemoved, kModule, kLineRoleNotRemoved) << objectHandle(role.get()) << corporate_.id().asString();
    auto* index = roles_.get();
    // The steps can fail before or after the entry left the index, so the role goes back only when
    // its name is no longer found; a second entry of the same name would be refused.
    if (index != nullptr && index->find(role.get()->roleName()).isNull()) index->addAll(role);
    return -1;
}

// Takes the role out of the index before destroying it, so a failed destroy() leaves an entry for
// removeRole() to restore. A missing index ends the removal here, unlike that of a group.
int CorporateRolesAndGroups::removeRoleSteps(const Role& role) {
    auto* index = roles_.get();
    if (index == nullptr || index->removeAll(role) != 0) return -1;
    if (role.get()->destroy() != 0) return -1;
    Transaction::logChanged(&corporate_);
    return 0;
}

ORB_Sequence<CorporateGroup> CorporateRolesAndGroups::corporateGroups() {
    if (corporate_.reachable() != 0) return ORB_Sequence<CorporateGroup>();
    auto* index = groups_.get();
    return index == nullptr ? ORB_Sequence<CorporateGroup>() : index->elements();
}

CorporateGroup CorporateRolesAndGroups::findCorporateGroup(const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0 || corporate_.reachable() != 0) return CorporateGroup();
    const String key = storedName(name);
    auto* index = groups_.get();
    if (index == nullptr) {
        raiseServerError(kMessageNoIndex, kModule, kLineGroupIndexMissing) << groupText(key);
        return CorporateGroup();
    }
    return index->find(key);
}

CorporateGroup CorporateRolesAndGroups::createCorporateGroup(const SavedGroup& savedGroup, const String& name) {
    TransactionOnLevel level;
    if (level.begin() != 0 || corporate_.ensureLoaded() != 0) return CorporateGroup();
    const String key = storedName(name);
    const CorporateGroup existing = findCorporateGroup(key);
    if (!existing.isNull()) {
        // Asking again for the same name and the same saved group answers the existing group, so
        // the call can be repeated; only a different publisher is a clash.
        if (existing.get()->savedGroup() == savedGroup) return existing;
        raiseServerError(kMessageGroupTaken, kModule, kLineGroupTaken) << key;
        return CorporateGroup();
    }
    // A null saved group gives a null project here, as its handle must not be dereferenced.
    const Project project = savedGroup.isNull() ? Project() : savedGroup->project();
    const CorporateGroup made(new CorporateGroup_proxy(Corporate(&corporate_), project, savedGroup, key));
    // The group and the corporate's row are both stored before the index is touched, so a failure
    // at this point leaves no entry to take back.
    if (made.get()->create() != 0 || corporate_.updateRow() != 0) return CorporateGroup();
    auto* index = groups_.get();
    if (index == nullptr || index->addAll(made) != 0) return CorporateGroup();
    return made;
}

CorporateGroup CorporateRolesAndGroups::adoptCorporateGroup(DatabaseObject& row) {
    TransactionOnLevel level;
    if (level.begin() != 0) return CorporateGroup();
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    errors.setMark(mark);
    // The owner is overwritten before the proxy is built from the row; the other way round the
    // group would be built from a row still naming the other corporate.
    row.set("c_corporate", corporate_.id());
    const CorporateGroup made(new CorporateGroup_proxy(row, 1));
    if (made.get()->create() != 0) return CorporateGroup();
    auto* index = groups_.get();
    if (index == nullptr || index->addAll(made) != 0) return CorporateGroup();
    // A message raised since entry makes the answer null even when create() and addAll() both
    // reported success.
    return errors.count() > mark ? CorporateGroup() : made;
}

int CorporateRolesAndGroups::removeCorporateGroup(const CorporateGroup& cg) {
    if (refusedNull(cg)) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineGroupNotRemoved) << objectHandle(cg.get()) << corporate_.id().asString();
        return -1;
    }
    if (removeGroupSteps(cg) == 0) return 0;
    raiseServerError(kMessageLinkNotRemoved, kModule, kLineGroupNotRemoved) << objectHandle(cg.get()) << corporate_.id().asString();
    auto* held = groups_.held();
    if (held != nullptr && held->find(cg.get()->groupName()).isNull()) held->addAll(cg);
    return -1;
}

int CorporateRolesAndGroups::removeGroupSteps(const CorporateGroup& cg) {
    auto* held = groups_.held();
    // Works on the index only when one is held; otherwise there is no entry to keep in step, and
    // the group is destroyed all the same.
    if (held != nullptr && held->removeAll(cg) != 0) return -1;
    return cg.get()->destroy() == 0 ? 0 : -1;
}
