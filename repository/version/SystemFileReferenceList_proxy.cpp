// The file reference lists of system versions (module sysfirefl). See
// repository/version/SystemFileReferenceList_proxy.h.
#include "repository/version/SystemFileReferenceList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/OBIDSet.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/ControlledMember.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/SystemListOwner.h"
#include "repository/version/SystemVersionCondition.h"
#include "repository/version/SystemVersion_proxy.h"

#include <cstdint>

// Keeps the file references of one system version in an index by name and type, and answers
// readers from that index once the list is readable. Fetching the list's row through load or
// reload leads to withMembers, which empties the index and has loadMembers fill it from the
// reference table inside a transaction level. Changes go through the controlled list first, where
// rights are checked, and then to the index, so the two must be kept in step. System, project and
// table are derived from the owner each time and not stored here.
SystemFileReferenceList_proxy::SystemFileReferenceList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      index_(&SystemFileReference_proxy::nameKey, &SystemFileReference_proxy::typeKey) {}

SystemFileReferenceList_proxy::SystemFileReferenceList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      ControlledList_proxy(row, 0),
      index_(&SystemFileReference_proxy::nameKey, &SystemFileReference_proxy::typeKey) {
    // The row is read in the body because index_ and the base parts are fully built by then.
    if (read != 0) readRow(row);
}

// The owner's table id goes into the new list's identifier, and the same system version is passed
// on as the controlled object that owns the list.
SystemFileReferenceList_proxy::SystemFileReferenceList_proxy(const SystemVersion& owner)
    : RepositoryObject_proxy(SystemFileReferenceList_classInfo, tableOwnerIdOf(owner)),
      ControlledList_proxy(SystemFileReferenceList_classInfo, controlledObjectOf(owner.get()), tableOwnerIdOf(owner)),
      index_(&SystemFileReference_proxy::nameKey, &SystemFileReference_proxy::typeKey) {}

SystemFileReferenceList_proxy::~SystemFileReferenceList_proxy() = default;

FullName SystemFileReferenceList_proxy::fullName(const SystemVersion& systemVersion) {
    FullName text(kMessageFileReferencesOf);
    text << objectHandle(systemVersion.get());
    return text;
}

String SystemFileReferenceList_proxy::fullName() {
    return fullName(systemVersion()).text();
}

void SystemFileReferenceList_proxy::clearCache() {
    ControlledList_proxy::clearCache();
    index_.clear();
}

TableOwner* SystemFileReferenceList_proxy::tableOwner() {
    return projectTables(project());
}

SystemVersion SystemFileReferenceList_proxy::systemVersion() {
    return ownerSystemVersion(owner());
}

System SystemFileReferenceList_proxy::system() {
    return systemOf(systemVersion());
}

Project SystemFileReferenceList_proxy::project() {
    return projectOf(systemVersion());
}

ORB_Sequence<SystemFileReference> SystemFileReferenceList_proxy::references() {
    // All readers start from this test or the one in find, so a list that is unloaded or not
    // permitted looks the same to them as an empty one.
    return readable() ? index_.elements() : ORB_Sequence<SystemFileReference>();
}

ORB_Sequence<ControlledObject> SystemFileReferenceList_proxy::members() {
    return asMembers(references());
}

ORB_Sequence<FileVersion> SystemFileReferenceList_proxy::fileVersions() {
    const ORB_Sequence<SystemFileReference> held = references();
    ORB_Sequence<FileVersion> versions;
    OBIDSet met;
    for (int32_t i = 0; i < held.length; ++i) {
        // A selected reference works out its version at the time of the call, so two calls can
        // give different versions although no reference was added or removed.
        const FileVersion version = held[i]->referredFileVersion();
        // Null is tested before the set is touched, and insert answers nonzero only for an
        // identifier not met yet. References standing for versions A, B, A thus give A, B.
        if (!version.isNull() && met.insert(handleId(version)) != 0) *versions.at(versions.length, 1) = version;
    }
    return versions;
}

SystemFileReference SystemFileReferenceList_proxy::find(String name, String type) {
    return readable() ? index_.find(name, type) : SystemFileReference();
}

int SystemFileReferenceList_proxy::load() {
    // The state must be noted before the base class fetches, since afterwards a list just read
    // cannot be told from one that was present all along.
    const int before = stateWord();
    return withMembers(before, ControlledList_proxy::load());
}

int SystemFileReferenceList_proxy::reload() {
    const int before = stateWord();
    return withMembers(before, ControlledList_proxy::reload());
}

int SystemFileReferenceList_proxy::withMembers(int before, int after) {
    // Members are read only when this call brought the row in. From kNotFetched or kStale to
    // kPresent goes on to the reading; from kPresent to kPresent returns at once and leaves the
    // index untouched.
    if (after != kPresent || (before != kNotFetched && before != kStale)) return after;
    // Entries left by an earlier or broken-off reading must go first, or the index would refuse
    // the same name and type when they are read again.
    index_.clear();
    return loadMembers() == 0 ? kPresent : kNotFetched;
}

int SystemFileReferenceList_proxy::loadMembers() {
    TransactionOnLevel level;
    // A failed selection leaves before the commit; the caller then turns the -1 into kNotFetched,
    // so a later access tries again.
    if (level.begin() != 0 || selectMembers() != 0) return -1;
    return level.commit();
}

// A row that gives no reference, or one the index refuses, ends the reading: the list would
// otherwise answer for a system version without one of its references.
int SystemFileReferenceList_proxy::selectMembers() {
    DatabaseObject row;
    SystemFileReference_proxy::describeColumns(row);
    TableOwner* tables = tableOwner();
    const String table =
        ::tableName(SystemFileReference_proxy::tableBaseName(), tables == nullptr ? 0 : tables->tableId());
    Database& db = theDatabase();
    Query* query = db.newSelect();
    // The row's columns are bound once and filled anew by each fetch, so a reference has to be
    // built from them before the next fetch.
    db.selectRow(row);
    db.from(table.chars());
    db.where(kSystemVersionCondition, handleId(systemVersion()));
    bool refused = false;
    while (!refused && db.fetch(query) == 0) {
        // Each fetched row is read from its first column, so the position left by the previous
        // reading is reset.
        row.rewind();
        const SystemFileReference reference = SystemFileReference_proxy::fromRow(row);
        refused = reference.isNull() || index_.addAll(reference) != 0;
    }
    // The loop ends both after the last row and on a database error; a negative status marks the
    // error.
    if (!refused && db.status() >= 0) return 0;
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << objectHandle(this);
    return -1;
}

void SystemFileReferenceList_proxy::refuse(int message, int line, const RepositoryObject& member) {
    raiseServerError(message, kModule, line) << member << objectHandle(this);
}

int SystemFileReferenceList_proxy::insert(const SystemFileReference& reference) {
    // The order matters: the index is touched only after the controlled list has accepted the
    // reference, so a missing right never shows up as an index entry.
    if (!refusedNull(reference) && ControlledList_proxy::insert(controlledObjectOf(reference.get())) == 0 &&
        index_.addAll(reference) == 0) {
        return 0;
    }
    refuse(kMessageNotInserted, kLineNotInserted, objectHandle(reference.get()));
    return -1;
}

int SystemFileReferenceList_proxy::remove(const SystemFileReference& reference) {
    // Goes through removeMember, so both ways of removing share one set of checks and one message.
    return removeMember(controlledObjectOf(reference.get()));
}

int SystemFileReferenceList_proxy::removeMember(const ControlledObject& member) {
    // The member arrives as a general controlled object; the checked cast yields a null reference
    // when it is of another class, and the removal then answers -1.
    const SystemFileReference reference(
        dynamic_cast<SystemFileReference_proxy*>(static_cast<ORB_proxy*>(member.get())));
    if (!refusedNull(member) && ControlledList_proxy::removeMember(member) == 0 && !reference.isNull() &&
        index_.removeAll(reference) == 0) {
        return 0;
    }
    refuse(kMessageNotRemoved, kLineNotRemoved, objectHandle(member.get()));
    return -1;
}

// The row code generated from the description (repository/generated/SystemFileReferenceList.orb).
#include "repository/rows/SystemFileReferenceList_row.inc"
