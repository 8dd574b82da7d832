// The corporate link lists of system versions (module syscplinkl). See
// repository/version/SystemCorporateLinkList_proxy.h.
#include "repository/version/SystemCorporateLinkList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/ControlledMember.h"
#include "repository/version/SystemCorporateLink_proxy.h"
#include "repository/version/SystemListOwner.h"
#include "repository/version/SystemVersionCondition.h"
#include "repository/version/SystemVersion_proxy.h"

#include <cstdint>

// Keeps one system version's links in two joined indexes and ties their contents to the fetch
// state of the list's row. A fetch runs load or reload and then withMembers, which calls
// loadMembers when the row has just become present; selectMembers then makes a link of each
// selected row and files it through versions_. Sequences and finds test readable() before they
// touch an index, and insert and removeMember let the base list decide before the indexes change.
// The constructors link names_ to versions_, so addAll, removeAll and clearAll on versions_ act on
// both.
SystemCorporateLinkList_proxy::SystemCorporateLinkList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      versions_(&SystemCorporateLink_proxy::corporateGroupVersionKey),
      names_(&SystemCorporateLink_proxy::corporateGroupNameKey) {
    names_.link(&versions_);
}

SystemCorporateLinkList_proxy::SystemCorporateLinkList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      ControlledList_proxy(row, 0),
      versions_(&SystemCorporateLink_proxy::corporateGroupVersionKey),
      names_(&SystemCorporateLink_proxy::corporateGroupNameKey) {
    names_.link(&versions_);
    // The base is passed 0, so the columns are read here, after both indexes exist and are joined.
    if (read != 0) readRow(row);
}

// Both bases are initialised here because RepositoryObject_proxy is a virtual base: the most
// derived class constructs it, and whatever ControlledList_proxy's constructor would pass to it is
// ignored.
SystemCorporateLinkList_proxy::SystemCorporateLinkList_proxy(const SystemVersion& owner)
    : RepositoryObject_proxy(SystemCorporateLinkList_classInfo, tableOwnerIdOf(owner)),
      ControlledList_proxy(SystemCorporateLinkList_classInfo, controlledObjectOf(owner.get()), tableOwnerIdOf(owner)),
      versions_(&SystemCorporateLink_proxy::corporateGroupVersionKey),
      names_(&SystemCorporateLink_proxy::corporateGroupNameKey) {
    names_.link(&versions_);
}

SystemCorporateLinkList_proxy::~SystemCorporateLinkList_proxy() = default;

FullName SystemCorporateLinkList_proxy::fullName(const SystemVersion& systemVersion) {
    FullName text(kMessageCorporateGroupLinksOf);
    text << objectHandle(systemVersion.get());
    return text;
}

String SystemCorporateLinkList_proxy::fullName() {
    return fullName(systemVersion()).text();
}

void SystemCorporateLinkList_proxy::clearCache() {
    ControlledList_proxy::clearCache();
    // Clearing the head is enough, since clearAll also empties names_, which is linked to it.
    versions_.clearAll();
}

TableOwner* SystemCorporateLinkList_proxy::tableOwner() {
    return projectTables(project());
}

// system() and project() start from this handle, and tableOwner() from project(), so an owner that
// cannot be loaded shows up in all of them.
SystemVersion SystemCorporateLinkList_proxy::systemVersion() {
    return ownerSystemVersion(owner());
}

System SystemCorporateLinkList_proxy::system() {
    return systemOf(systemVersion());
}

Project SystemCorporateLinkList_proxy::project() {
    return projectOf(systemVersion());
}

// members() and corporateGroupVersions() are built from this sequence, so they share its read
// check and its order.
ORB_Sequence<SystemCorporateLink> SystemCorporateLinkList_proxy::links() {
    return readable() ? versions_.elements() : ORB_Sequence<SystemCorporateLink>();
}

ORB_Sequence<ControlledObject> SystemCorporateLinkList_proxy::members() {
    return asMembers(links());
}

ORB_Sequence<CorporateGroupVersion> SystemCorporateLinkList_proxy::corporateGroupVersions() {
    const ORB_Sequence<SystemCorporateLink> held = links();
    ORB_Sequence<CorporateGroupVersion> all(static_cast<unsigned>(held.length));
    for (int32_t i = 0; i < held.length; ++i) {
        *all.at(all.length, 1) = SystemCorporateLink_proxy::corporateGroupVersionKey(held[i])->value();
    }
    return all;
}

SystemCorporateLink SystemCorporateLinkList_proxy::find(const CorporateGroupVersion& object) {
    return readable() ? versions_.find(object) : SystemCorporateLink();
}

SystemCorporateLink SystemCorporateLinkList_proxy::find(const String& name) {
    String groupName;
    // The name is checked before readable() is called, so a refused name never reaches the read
    // check. The search below uses groupName, the form checkName produced, not the caller's text.
    if (Item_proxy::checkName(name, groupName) != 0 || !readable()) return SystemCorporateLink();
    return names_.find(groupName);
}

SystemCorporateLink SystemCorporateLinkList_proxy::find(const CorporateGroup& object) {
    CorporateGroup_proxy* group = fetchedListOwner(object);
    // A group that cannot be fetched takes the same path with a default String, so the name check
    // and the read check still decide the answer.
    return find(group == nullptr ? String() : group->groupName());
}

int SystemCorporateLinkList_proxy::load() {
    // Taken before the base call, which can change the state word; afterwards a first fetch could
    // not be told from a list that was already present.
    const int before = stateWord();
    return withMembers(before, ControlledList_proxy::load());
}

int SystemCorporateLinkList_proxy::reload() {
    const int before = stateWord();
    return withMembers(before, ControlledList_proxy::reload());
}

// From kNotFetched or kStale to kPresent the links are read; from kPresent to kPresent the state
// is passed on and the indexes stay as they are. Answering kNotFetched after a failed read keeps a
// partly filled list from passing for a complete one.
int SystemCorporateLinkList_proxy::withMembers(int before, int after) {
    if (after != kPresent || (before != kNotFetched && before != kStale)) return after;
    return loadMembers() == 0 ? kPresent : kNotFetched;
}

// The links are read afresh, so that loading twice (the row's fetch, then loadWithMembers)
// files each link once.
int SystemCorporateLinkList_proxy::loadMembers() {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // Comes after begin, so a transaction level that cannot start leaves the indexes untouched. A
    // failure after this point leaves them empty or partly filled.
    versions_.clearAll();
    if (selectMembers() != 0) return -1;
    return level.commit();
}

// A link the indexes refuse ends the reading with their message: the list would otherwise
// answer for a system version without one of its reuses.
int SystemCorporateLinkList_proxy::selectMembers() {
    DatabaseObject row;
    SystemCorporateLink_proxy::describeColumns(row);
    TableOwner* tables = tableOwner();
    // The leading :: picks the free function, which the class's own generated tableName would
    // otherwise hide. Without a table owner the name is formed with table id 0.
    const String table = ::tableName(SystemCorporateLink_proxy::tableBaseName(), tables == nullptr ? 0 : tables->tableId());
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where(kSystemVersionCondition, handleId(systemVersion()));
    while (db.fetch(query) == 0) {
        // One row object serves every fetch, so its read position goes back to the start before
        // fromRow takes the columns.
        row.rewind();
        const SystemCorporateLink link = SystemCorporateLink_proxy::fromRow(row);
        // Links to two versions of one corporate group differ in versions_ but have the same name
        // in names_, so the second is refused; the -1 travels through loadMembers to withMembers,
        // which answers kNotFetched.
        if (!link.isNull() && versions_.addAll(link) != 0) return -1;
    }
    // The loop ends the same way at the last row and on an error; only a negative status marks the
    // error.
    if (db.status() >= 0) return 0;
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << objectHandle(this);
    return -1;
}

void SystemCorporateLinkList_proxy::refuse(int message, int line, const RepositoryObject& member) {
    raiseServerError(message, kModule, line) << member << objectHandle(this);
}

int SystemCorporateLinkList_proxy::insert(const SystemCorporateLink& link) {
    // The order matters: the null test comes first, then the base list's own insert, and the
    // indexes last, so a link the base refuses is never indexed. A failure at any of the three
    // steps ends in the one message below.
    if (!refusedNull(link) && ControlledList_proxy::insert(controlledObjectOf(link.get())) == 0 &&
        versions_.addAll(link) == 0) {
        return 0;
    }
    refuse(kMessageNotInserted, kLineNotInserted, objectHandle(link.get()));
    return -1;
}

// Hands over to removeMember, so both ways of removing a link apply the same checks and raise the
// same message.
int SystemCorporateLinkList_proxy::remove(const SystemCorporateLink& link) {
    return removeMember(controlledObjectOf(link.get()));
}

int SystemCorporateLinkList_proxy::removeMember(const ControlledObject& member) {
    // A controlled object of another kind gives a null link here, which the condition below treats
    // as a refusal.
    const SystemCorporateLink link = handleAs<SystemCorporateLink>(member);
    if (!refusedNull(member) && ControlledList_proxy::removeMember(member) == 0 && !link.isNull() &&
        versions_.removeAll(link) == 0) {
        return 0;
    }
    refuse(kMessageNotRemoved, kLineNotRemoved, objectHandle(member.get()));
    return -1;
}

// The row code generated from the description (repository/generated/SystemCorporateLinkList.orb).
#include "repository/rows/SystemCorporateLinkList_row.inc"
