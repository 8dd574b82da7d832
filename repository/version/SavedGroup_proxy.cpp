// Saved groups (module svdgrp). See repository/version/SavedGroup_proxy.h.
#include "repository/version/SavedGroup_proxy.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/SelectedRows.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/GroupSavedGroupCalls.h"
#include "repository/version/SavedGroupVersion_proxy.h"
#include "repository/version/SystemSavedGroups.h"
#include "repository/version/WorkItem_proxy.h"

#include <cstdint>

namespace {

// The table id of the system's table owner, the system fetched first when it is not yet.
uint32_t systemTableId(const System& system) {
    // The fetch comes before the id is asked for because the table id is worked out from the
    // system's stored data; the proxy that loadedProxy returns is not needed here.
    loadedProxy(system);
    return tableOwnerIdOf(system);
}

}  // namespace

SavedGroup_proxy::SavedGroup_proxy() : name_(this) {}

// Only the identifier is known at this point. The kNotFetched state makes the accessors read the
// row on first use through ensureLoaded, so building a proxy this way costs no database access.
SavedGroup_proxy::SavedGroup_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched), name_(this) {}

// With read equal to 0 the own columns stay at their defaults, and what is known is what the base
// takes from the row. A caller that passes 0 must not count on the name or the handles being
// filled in.
SavedGroup_proxy::SavedGroup_proxy(const DatabaseObject& row, int read) : RepositoryObject_proxy(row), name_(this) {
    if (read != 0) readRow(row);
}

// The base is initialised before the members, so the system is already fetched when its table id
// goes into the new identifier. The corporate group starts out null, and
// findOrCreateCorporateGroup fills it on demand. No row is written until create runs.
SavedGroup_proxy::SavedGroup_proxy(const System& system, const String& name, const Group& group)
    : RepositoryObject_proxy(SavedGroup_classInfo, systemTableId(system)),
      name_(this, name),
      system_(system),
      group_(group) {}

SavedGroup_proxy::~SavedGroup_proxy() = default;

String SavedGroup_proxy::fullName(const String& name) {
    FullName text(kMessageSavedGroupText);
    text << name;
    return text.text();
}

// When the fetch fails, savedGroupName gives an empty string, so the result is still the message
// text, with nothing in place of the name.
String SavedGroup_proxy::fullName() {
    return fullName(savedGroupName());
}

// ensureLoaded returns 0 on success. An empty answer can therefore mean a failed fetch as well as
// an empty stored name; a caller that must tell them apart has to look at the error stack.
String SavedGroup_proxy::savedGroupName() {
    return ensureLoaded() == 0 ? name_.value() : String();
}

CorporateGroup SavedGroup_proxy::corporateGroup() {
    return ensureLoaded() == 0 ? corporateGroup_ : CorporateGroup();
}

Group SavedGroup_proxy::group() {
    return ensureLoaded() == 0 ? group_ : Group();
}

System SavedGroup_proxy::system() {
    return ensureLoaded() == 0 ? system_ : System();
}

// The project is not stored in this class but reached through the system, and corporate,
// tableOwner and versionTable build on this method. A null system ends the chain here with a null
// project instead of a dereference.
Project SavedGroup_proxy::project() {
    const System owner = system();
    return owner.isNull() ? Project() : owner.get()->project();
}

Corporate SavedGroup_proxy::corporate() {
    const Project owner = project();
    return owner.isNull() ? Corporate() : owner.get()->corporate();
}

SecurityLevel SavedGroup_proxy::securityLevel() {
    const System owner = system();
    return owner.isNull() ? SecurityLevel() : owner.get()->securityLevel();
}

TableOwner* SavedGroup_proxy::tableOwner() {
    Project_proxy* owner = loadedProxy(project());
    return owner == nullptr ? nullptr : owner->tableOwner();
}

// The three handles are dropped so that they keep no other objects referenced from a cleared
// cache. The name is not emptied; its index positions are invalidated instead.
void SavedGroup_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    system_ = System();
    group_ = Group();
    corporateGroup_ = CorporateGroup();
    name_.invalidateIndexes();
}

int SavedGroup_proxy::create() {
    return ControlledObject_proxy::create();
}

// ---- versions ----

String SavedGroup_proxy::versionTable() {
    return ::tableName(SavedGroupVersion_proxy::tableBaseName(), static_cast<int>(tableOwnerIdOf(project())));
}

// The number follows the highest one stored, not the count: versions 1, 2 and 5 give 6. If 5 is
// then destroyed the next call gives 3, so the number of a removed last version can come back.
int SavedGroup_proxy::nextVersionNumber() {
    int count = 0;
    int highest = 0;
    const String table = versionTable();
    Database& db = theDatabase();
    Query* query = db.newSelect();
    // The count is selected beside the maximum because SQL's max over no rows is null, which gives
    // no usable number. A count of 0 is what leads to version 1.
    db.select("count(*)", &count);
    db.select("max(c_versionnr)", &highest);
    db.from(table.chars());
    db.where("c_object = ", id());
    // A non-zero result from execute counts as a failure only together with a negative database
    // status. The -1 returned then cannot be mistaken for a version number, as those start at 1.
    if (db.execute(query) != 0 && db.status() < 0) return -1;
    return count == 0 ? 1 : highest + 1;
}

// Works in the order number, level, version row, contents, commit. Each early return leaves the
// level uncommitted, and the caller gets a handle only after the commit has succeeded.
SavedGroupVersion SavedGroup_proxy::createVersion(const ORB_Sequence<FileVersion>& fileVersions,
                                                  const ORB_Sequence<WorkItem>& workItems, const String& comment,
                                                  const User& creator) {
    const int number = nextVersionNumber();
    if (number == -1) return SavedGroupVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return SavedGroupVersion();
    const SavedGroup self(this);
    // The handle takes hold of the new proxy at once, so the early returns below need no cleanup
    // of their own.
    const SavedGroupVersion version(new SavedGroupVersion_proxy(self, number, comment, creator));
    if (version.get()->create() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineVersionNotCreated)
            << SavedGroupVersion_proxy::fullName(self, number);
        return SavedGroupVersion();
    }
    // The order of the two tests matters: commit is reached only when fillVersion returned 0, so a
    // partly filled version is not committed.
    if (fillVersion(version.get(), fileVersions, workItems) != 0 || level.commit() != 0) return SavedGroupVersion();
    return version;
}

// Expects the version's row to exist and the caller's transaction level to be open. The first
// entry that cannot be added ends the work with -1; undoing what was added before it is left to
// the level.
int SavedGroup_proxy::fillVersion(SavedGroupVersion_proxy* version, const ORB_Sequence<FileVersion>& fileVersions,
                                  const ORB_Sequence<WorkItem>& workItems) {
    // The status stays kFilling while entries are added and changes to kStored only after
    // saveItems has succeeded. A version whose filling broke off is therefore not marked as
    // stored.
    version->setStatus(SavedGroupVersion_proxy::kFilling);
    for (int32_t i = 0; i < fileVersions.length; ++i) {
        if (version->addFileVersion(fileVersions[i]) != 0) {
            raiseServerError(kMessageNotInserted, kModule, kLineFileVersionNotAdded)
                << objectHandle(fileVersions[i].get()) << id().asString();
            return -1;
        }
    }
    for (int32_t i = 0; i < workItems.length; ++i) {
        if (version->addWorkItem(workItems[i]) != 0) {
            raiseServerError(kMessageNotInserted, kModule, kLineWorkItemNotAdded)
                << objectHandle(workItems[i].get()) << id().asString();
            return -1;
        }
    }
    // The mark tells errors raised by saveItems from older ones on the stack. If saveItems fails
    // and the count has not moved, the general message is raised here; otherwise its own message
    // stands alone.
    const int mark = errorStackCount();
    if (version->saveItems() != 0) {
        // The level must not commit a version whose items file is missing.
        if (errorStackCount() == mark) {
            raiseServerError(kMessageNotCreated, kModule, kLineVersionNotCreated)
                << SavedGroupVersion_proxy::fullName(SavedGroup(this), version->versionNumber());
        }
        return -1;
    }
    version->setStatus(SavedGroupVersion_proxy::kStored);
    return 0;
}

// An empty sequence stands both for no versions and for a failure. Callers that act on emptiness,
// such as removeVersion and destroy, compare errorStackCount before and after the call to tell the
// two apart.
ORB_Sequence<SavedGroupVersion> SavedGroup_proxy::savedGroupVersions() {
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<SavedGroupVersion>();
    ORB_Sequence<SavedGroupVersion> versions;
    if (appendSelectedRows<SavedGroupVersion_proxy>(versionTable(), "c_object = ", id(), versions) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineVersionsNotRead) << id().asString();
        return ORB_Sequence<SavedGroupVersion>();
    }
    if (level.commit() != 0) return ORB_Sequence<SavedGroupVersion>();
    return versions;
}

// The checks run before anything is destroyed. After the version is gone the remaining ones are
// read again: with two versions the first removal returns 0 and keeps the saved group, and the
// second hands it to SystemSavedGroups for removal.
int SavedGroup_proxy::removeVersion(const SavedGroupVersion& sgv) {
    if (sgv.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNoVersion) << SavedGroupVersion_classInfo.name;
        return -1;
    }
    // The system's removal may take the last reference to this saved group.
    const SavedGroup self(this);
    SavedGroupVersion_proxy* version = sgv.get();
    // The owner comparison below needs the version's row, so a proxy known only by its identifier
    // is fetched first.
    if (version->stateWord() == kNotFetched && version->ensureLoaded() != 0) return -1;
    if (version->savedGroup() != self) {
        raiseServerError(kMessageOtherOwner, kModule, kLineOtherSavedGroup) << objectHandle(version) << objectHandle(this);
        return -1;
    }
    if (version->destroy() != 0) return -1;
    const int mark = errorStackCount();
    const ORB_Sequence<SavedGroupVersion> left = savedGroupVersions();
    // Without this test a failed read would look like an empty list, and a saved group that still
    // has versions would be removed.
    if (errorStackCount() > mark) return -1;
    if (left.length != 0) return 0;
    return SystemSavedGroups(system()).removeSavedGroup(self);
}

// ---- destruction ----

int SavedGroup_proxy::destroy() {
    // The refusal needs all three conditions: a class record exists, it supports the destroy
    // check, and that check returns non-zero. Without a record, or without support for the check,
    // destruction goes on.
    const ControlledClass record = controlledClass();
    if (!record.isNull() && record.get()->supports(Controlled::Destroy) != 0 &&
        record.get()->checkPermission(Controlled::Destroy) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDestroyRefused) << id().asString();
        return -1;
    }
    // The versions are read before the level for the destruction is opened. As in removeVersion,
    // new errors on the stack mean that the list cannot be relied on, and nothing has been
    // destroyed yet.
    const int mark = errorStackCount();
    const ORB_Sequence<SavedGroupVersion> versions = savedGroupVersions();
    if (errorStackCount() > mark) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineVersionsUnread) << id().asString();
        return -1;
    }
    {
        TransactionOnLevel level;
        if (level.begin() != 0) return -1;
        // Taken after the level has begun, so that the comparison below counts just the messages
        // raised by destroyParts.
        const int begun = errorStackCount();
        if (destroyParts(versions) != 0) {
            // A step that failed without a message of its own must still roll the level back.
            if (errorStackCount() == begun) raiseServerError(kMessageNotDestroyed, kModule, kLineStepFailed) << id().asString();
            return -1;
        }
        if (level.commit() != 0) return -1;
    }
    return ControlledObject_proxy::destroy();
}

// A failing version does not stop the loop: the others are still tried, and one message covers all
// the failures. The group's link is touched only when every version was destroyed.
int SavedGroup_proxy::destroyParts(const ORB_Sequence<SavedGroupVersion>& versions) {
    int failures = 0;
    for (int32_t i = 0; i < versions.length; ++i) {
        if (versions[i].get()->destroy() != 0) ++failures;
    }
    if (failures > 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineVersionNotDestroyed) << id().asString();
        return -1;
    }
    const Group owner = group();
    // A saved group without a group, for instance after clearGroup, has no link to drop, so this
    // counts as success.
    if (owner.isNull()) return 0;
    loadedProxy(owner);
    GroupSavedGroupCalls* calls = callsOf<GroupSavedGroupCalls>(owner);
    // The conditional applies to the whole && expression: 0 requires both that the group offers
    // the calls and that clearSavedGroup succeeds.
    return calls != nullptr && calls->clearSavedGroup() == 0 ? 0 : -1;
}

// ---- the group and the corporate group ----

CorporateGroup SavedGroup_proxy::findOrCreateCorporateGroup(const String& name) {
    if (ensureLoaded() != 0) return CorporateGroup();
    // An existing corporate group is returned as it is, and the name passed in plays no part then.
    if (!corporateGroup_.isNull()) return corporateGroup_;
    TransactionOnLevel level;
    if (level.begin() != 0) return CorporateGroup();
    Corporate_proxy* corp = loadedProxy(corporate());
    if (corp == nullptr) return CorporateGroup();
    const CorporateGroup made = corp->rolesAndGroups().createCorporateGroup(SavedGroup(this), name);
    if (made.isNull()) return CorporateGroup();
    // The member is set before updateRow because the row is written from the members; the other
    // way round the old null reference would be stored.
    corporateGroup_ = made;
    if (updateRow() != 0 || level.commit() != 0) return CorporateGroup();
    return made;
}

// The template can be defined here because it is private and its two users, clearGroup and
// clearCorporateGroup, follow in the same file. The change runs after the fetch, the modify check
// and the begin of the level, so a refused modification leaves the member as it was.
template <class Change>
int SavedGroup_proxy::storeCleared(Change change) {
    if (ensureLoaded() != 0 || checkModify() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    change();
    if (updateRow() != 0) return -1;
    return level.commit();
}

int SavedGroup_proxy::clearGroup() {
    return storeCleared([this] { group_ = Group(); });
}

int SavedGroup_proxy::clearCorporateGroup() {
    return storeCleared([this] { corporateGroup_ = CorporateGroup(); });
}

// ---- rows ----

// The row code generated from the description (repository/generated/SavedGroup.orb).
#include "repository/rows/SavedGroup_row.inc"
