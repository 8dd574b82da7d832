// Corporate groups (module crpgrp). See repository/corporate/CorporateGroup_proxy.h.
#include "repository/corporate/CorporateGroup_proxy.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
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
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/corporate/SavedGroupCalls.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SavedGroup_proxy.h"

namespace {

// The number of a version not yet numbered, in its full name.
constexpr char kUnknownNumber[] = "?";

// The table of the versions of the corporate's groups.
String versionTable(const Corporate& corporate) {
    // The table id is the corporate's, not the project's, so nextVersionNumber and
    // corporateGroupVersions look at the same rows, and versions of other groups of the corporate
    // lie in that table too. Queries on it must therefore filter by "c_object".
    return ::tableName(CorporateGroupVersion_proxy::tableBaseName(), static_cast<int>(tableOwnerIdOf(corporate)));
}

}  // namespace

CorporateGroup_proxy::CorporateGroup_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched), name_(this) {}

// With read 0 the base still takes the row, but the handles stay null and the name is not filled
// from it.
CorporateGroup_proxy::CorporateGroup_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), name_(this) {
    if (read != 0) readRow(row);
}

// The identifier is drawn from the corporate's table owner id although the project owns the group.
// That choice places the row in the corporate's table.
CorporateGroup_proxy::CorporateGroup_proxy(const Corporate& corporate, const Project& project,
                                           const SavedGroup& savedGroup, const String& name)
    : RepositoryObject_proxy(CorporateGroup_classInfo, tableOwnerIdOf(corporate)),
      corporate_(corporate),
      project_(project),
      savedGroup_(savedGroup),
      name_(this, name) {}

CorporateGroup_proxy::~CorporateGroup_proxy() = default;

String CorporateGroup_proxy::fullName(const String& name) {
    FullName text(kMessageGroupText);
    text << name;
    return text.text();
}

// A group that cannot be loaded still gets a text, with an empty name in it, because groupName
// answers an empty string then.
String CorporateGroup_proxy::fullName() {
    return fullName(groupName());
}

Corporate CorporateGroup_proxy::corporate() {
    return ensureLoaded() == 0 ? corporate_ : Corporate();
}

String CorporateGroup_proxy::groupName() {
    return ensureLoaded() == 0 ? name_.value() : String();
}

SavedGroup CorporateGroup_proxy::savedGroup() {
    return ensureLoaded() == 0 ? savedGroup_ : SavedGroup();
}

Project CorporateGroup_proxy::project() {
    return ensureLoaded() == 0 ? project_ : Project();
}

// The three handles are reset, but the name is not emptied here: its index entries are invalidated
// instead, since the corporate files the group under that key.
void CorporateGroup_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    corporate_ = Corporate();
    project_ = Project();
    savedGroup_ = SavedGroup();
    name_.invalidateIndexes();
}

int CorporateGroup_proxy::ownerId() {
    const Project owner = project();
    return owner.isNull() ? 0 : owner.get()->ownerId();
}

SecurityLevel CorporateGroup_proxy::securityLevel() {
    const Corporate corp = corporate();
    return corp.isNull() ? SecurityLevel() : corp.get()->securityLevel();
}

TableOwner* CorporateGroup_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

int CorporateGroup_proxy::create() {
    return ControlledObject_proxy::create();
}

// A failed load also ends in 112173, because corporate() answers a null handle for it as well. The
// result can still be null, so callers must test it before use.
Corporate CorporateGroup_proxy::requireCorporate(int line) {
    const Corporate corp = corporate();
    if (corp.isNull()) raiseServerError(kMessageMissing, kModule, line) << Corporate_classInfo.name;
    return corp;
}

// Valid numbers start at 1, which leaves -1 free as the failure answer. Versions numbered 1, 2 and
// 5 give 6, so gaps are not filled; once 5 is destroyed the next number is 3.
int CorporateGroup_proxy::nextVersionNumber() {
    const Corporate corp = requireCorporate(kLineNextNumberNoCorporate);
    if (corp.isNull()) return -1;
    int count = 0;
    int highest = 0;
    const String table = versionTable(corp);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    // The count tells a group without versions from one with a highest number, since max over no
    // rows yields no usable value.
    db.select("count(*)", &count);
    db.select("max(c_versionnr)", &highest);
    db.from(table.chars());
    db.where("c_object = ", id());
    // A nonzero result fails the call only together with a negative status. Otherwise the zeros
    // set above stand in for values not delivered, and a count of 0 leads to number 1.
    if (db.execute(query) != 0 && db.status() < 0) return -1;
    return count == 0 ? 1 : highest + 1;
}

CorporateGroupVersion CorporateGroup_proxy::createVersion(const SavedGroupVersion& savedGroupVersion,
                                                          const String& comments) {
    const CorporateGroup self(this);
    // This test comes before the number is determined, which is why the closing message has to use
    // the placeholder. The cause is raised first, the failed creation second.
    if (savedGroupVersion.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNullSavedGroupVersion) << SavedGroupVersion_classInfo.name;
        FullName text(kMessageVersionText);
        text << kUnknownNumber << objectHandle(this);
        raiseServerError(kMessageNotCreated, kModule, kLineNullSavedGroupVersionClosing) << text.text();
        return CorporateGroupVersion();
    }
    const int number = nextVersionNumber();
    if (number == -1) return CorporateGroupVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return CorporateGroupVersion();
    const CorporateGroupVersion version(new CorporateGroupVersion_proxy(self, number, savedGroupVersion, comments));
    // The version's create marks file versions before its row is stored, so a failure half way
    // leaves marks behind. Returning without commit, with an error raised, lets the level take
    // them back.
    if (version.get()->create() != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineVersionNotCreated)
            << CorporateGroupVersion_proxy::fullName(self, number);
        return CorporateGroupVersion();
    }
    if (level.commit() != 0) return CorporateGroupVersion();
    return version;
}

ORB_Sequence<CorporateGroupVersion> CorporateGroup_proxy::corporateGroupVersions() {
    const Corporate corp = requireCorporate(kLineVersionsNoCorporate);
    if (corp.isNull()) return ORB_Sequence<CorporateGroupVersion>();
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<CorporateGroupVersion>();
    ORB_Sequence<CorporateGroupVersion> versions;
    // Rows fetched before a failure are dropped: the caller gets a fresh empty sequence, not a
    // partial list.
    if (appendSelectedRows<CorporateGroupVersion_proxy>(versionTable(corp), "c_object = ", id(), versions) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineVersionsFailed) << id().asString();
        return ORB_Sequence<CorporateGroupVersion>();
    }
    if (level.commit() != 0) return ORB_Sequence<CorporateGroupVersion>();
    return versions;
}

int CorporateGroup_proxy::removeVersion(const CorporateGroupVersion& cgv) {
    // Made before the null test because the closing message for a null version streams it too.
    const RepositoryObject version = objectHandle(cgv.get());
    if (cgv.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineNullVersion) << CorporateGroupVersion_classInfo.name;
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineNullVersionClosing) << version << id().asString();
        return -1;
    }
    if (ensureLoaded() != 0) return -1;
    // Leaving the corporate's index releases its reference: the group lives on until the end.
    const CorporateGroup self(this);
    if (checkModify() != 0) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineNotModifiable) << version << id().asString();
        return -1;
    }
    // A version whose own row cannot be loaded answers a null group and is therefore refused here
    // as well.
    if (cgv.get()->corporateGroup() != self) {
        raiseServerError(kMessageOtherOwner, kModule, kLineOtherGroup) << version << id().asString();
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineOtherGroupClosing) << version << id().asString();
        return -1;
    }
    // Opened after the checks, so a refused call starts no transaction. From here on, the
    // version's removal and that of an emptied group succeed or fail together.
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    if (cgv.get()->destroy() != 0) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineRemoveNotDestroyed) << version << id().asString();
        return -1;
    }
    ExceptionHandler& errors = ExceptionHandler::instance();
    // An empty list can mean no versions or a failed read, and the error count tells them apart.
    // Without the comparison, a failed read would look like the last version leaving and the group
    // would be removed from its corporate.
    const int mark = errors.count();
    const ORB_Sequence<CorporateGroupVersion> left = corporateGroupVersions();
    if (errors.count() > mark) return -1;
    // The list was read after the destroy, inside the same level. With versions 1 and 2, removing
    // 2 leaves length 1 and the group stays; removing 1 afterwards leaves 0 and the group goes.
    if (left.length == 0) {
        const Corporate corp = requireCorporate(kLineRemoveNoCorporate);
        if (corp.isNull()) return -1;
        if (corp.get()->removeCorporateGroup(self) == -1) {
            // The destroyed version must come back even when the corporate said nothing.
            if (errors.count() == mark) {
                raiseServerError(kMessageLinkNotRemoved, kModule, kLineGroupNotRemoved) << version << id().asString();
            }
            return -1;
        }
    }
    return level.commit();
}

int CorporateGroup_proxy::destroy() {
    const ControlledClass record = controlledClass();
    // A missing class record, or one that does not support destroy, does not block the call. A
    // nonzero checkPermission means refusal.
    if (!record.isNull() && record.get()->supports(Controlled::Destroy) != 0 &&
        record.get()->checkPermission(Controlled::Destroy) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineDestroyRefused) << id().asString();
        return -1;
    }
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int mark = errors.count();
    const ORB_Sequence<CorporateGroupVersion> versions = corporateGroupVersions();
    // A failed read must stop here, because its empty list would let the group's row be deleted
    // while version rows still refer to it.
    if (errors.count() > mark) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineVersionsUnread) << id().asString();
        return -1;
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // Counted again after the level has begun, so that the test below sees messages of the steps
    // alone and adds its own just when they raised none.
    const int begun = errors.count();
    if (destroyParts(versions) == 0) return level.commit();
    // A step that failed without a message of its own must still roll the level back.
    if (errors.count() == begun) raiseServerError(kMessageNotDestroyed, kModule, kLineStepFailed) << id().asString();
    return -1;
}

int CorporateGroup_proxy::destroyParts(const ORB_Sequence<CorporateGroupVersion>& versions) {
    int failures = 0;
    // The loop goes on after a failure so that later versions can report their own obstacles. If
    // the second of three is reused, the third is still tried, failures is 1 and the level is not
    // committed.
    for (int32_t i = 0; i < versions.length; ++i) {
        if (versions[i].get()->destroy() != 0) ++failures;
    }
    if (failures > 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineVersionNotDestroyed) << id().asString();
        return -1;
    }
    const SavedGroup origin = savedGroup();
    if (!origin.isNull()) {
        SavedGroupCalls* calls = callsOf<SavedGroupCalls>(origin);
        // Returns without a message of its own; destroy notices that and raises the closing one.
        if (calls == nullptr || calls->clearCorporateGroup() != 0) return -1;
    }
    // The own rights and row go inside the level, so that a failure here also keeps the
    // versions and the saved group's link.
    return ControlledObject_proxy::destroy();
}

// The pointer leads into the proxy, so it must not be used after the group is gone. A new group,
// present but not yet stored, skips the fetch since it has no row, and its key holds the name
// given at construction.
KeyedValue<String>* CorporateGroup_proxy::nameKey(const CorporateGroup& group) {
    if (group.isNull()) return nullptr;
    CorporateGroup_proxy* proxy = group.get();
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->name_;
}

// The row code generated from the description (repository/generated/CorporateGroup.orb).
#include "repository/rows/CorporateGroup_row.inc"
