// The property reference lists of system versions (module proprefl). See
// repository/core/PropertyReferenceList_proxy.h.
#include "repository/core/PropertyReferenceList_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "repository/SystemVersion_operations.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/PropertyReference_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"

namespace {

// Base names of the member tables. loadKind combines them with the table id of the project's table
// owner, not with that of the list's own identifier.
constexpr char kFileReferencesBase[] = "fipropref";
constexpr char kItemReferencesBase[] = "itpropref";

// The static inside the function is built on the first call, so setMemberKinds may be called while
// other files' statics are still being initialised. Until then both pointers are null, which
// loadKind takes as a kind that cannot be read.
PropertyReferenceList_proxy::MemberKind& fileKind() {
    static PropertyReferenceList_proxy::MemberKind kind;
    return kind;
}

PropertyReferenceList_proxy::MemberKind& itemKind() {
    static PropertyReferenceList_proxy::MemberKind kind;
    return kind;
}

// The table id of the table owner of a new list's system version.
uint32_t listTableId(const SystemVersion& owner) {
    // Runs inside the constructor's initialiser list, where no failure can be returned, so a null
    // owner or one without table owner gives table id 0.
    if (owner.isNull()) return 0;
    TableOwner* tables = tableOwnerOfHandle(owner);
    return tables == nullptr ? 0 : static_cast<uint32_t>(tables->tableId());
}

ControlledObject asControlledObject(const SystemVersion& version) {
    return ControlledObject(partOf<ControlledObject_proxy>(version));
}

}  // namespace

PropertyReferenceList_proxy::PropertyReferenceList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      index_(&PropertyReference_proxy::nameKey, &PropertyReference_proxy::typeKey) {}

// The 0 keeps ControlledList_proxy from reading the row itself; readRow is called once, in the
// body, when all bases and the index exist.
PropertyReferenceList_proxy::PropertyReferenceList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      ControlledList_proxy(row, 0),
      index_(&PropertyReference_proxy::nameKey, &PropertyReference_proxy::typeKey) {
    if (read != 0) readRow(row);
}

// RepositoryObject_proxy is a virtual base, so the most derived class initialises it: the class
// info and table id must be given here as well as to ControlledList_proxy.
PropertyReferenceList_proxy::PropertyReferenceList_proxy(const SystemVersion& owner)
    : RepositoryObject_proxy(PropertyReferenceList_classInfo, listTableId(owner)),
      ControlledList_proxy(PropertyReferenceList_classInfo, asControlledObject(owner), listTableId(owner)),
      index_(&PropertyReference_proxy::nameKey, &PropertyReference_proxy::typeKey) {}

PropertyReferenceList_proxy::~PropertyReferenceList_proxy() = default;

void PropertyReferenceList_proxy::setMemberKinds(const MemberKind& files, const MemberKind& items) {
    // Both kinds are replaced together. A caller that installs one must pass the other's present
    // value, from fileMemberKind or itemMemberKind, or that kind is reset and loadMembers fails.
    fileKind() = files;
    itemKind() = items;
}

PropertyReferenceList_proxy::MemberKind PropertyReferenceList_proxy::fileMemberKind() {
    return fileKind();
}

PropertyReferenceList_proxy::MemberKind PropertyReferenceList_proxy::itemMemberKind() {
    return itemKind();
}

String PropertyReferenceList_proxy::fullName() {
    FullName text(kMessagePropertyReferencesOf);
    text << objectHandleOf(systemVersion());
    return text.text();
}

void PropertyReferenceList_proxy::clearCache() {
    ControlledList_proxy::clearCache();
    index_.clear();
}

TableOwner* PropertyReferenceList_proxy::tableOwner() {
    return tableOwnerOfHandle(project());
}

SystemVersion PropertyReferenceList_proxy::systemVersion() {
    const ControlledObject holder = owner();
    // A null holder is answered before the conversion; system, project and tableOwner build on
    // this and turn the null version into null results of their own.
    if (holder.isNull()) return SystemVersion();
    return handleAs<SystemVersion>(holder);
}

System PropertyReferenceList_proxy::system() {
    const SystemVersion version = systemVersion();
    return version.isNull() ? System() : partOf<SystemVersion_operations>(version)->system();
}

Project PropertyReferenceList_proxy::project() {
    const SystemVersion version = systemVersion();
    return version.isNull() ? Project() : partOf<SystemVersion_operations>(version)->project();
}

ORB_Sequence<PropertyReference> PropertyReferenceList_proxy::propertyReferences() {
    return readable() ? index_.elements() : ORB_Sequence<PropertyReference>();
}

ORB_Sequence<ControlledObject> PropertyReferenceList_proxy::members() {
    return asControlledObjects(propertyReferences());
}

PropertyReference PropertyReferenceList_proxy::find(const String& name, const String& type) {
    if (!readable()) return PropertyReference();
    return index_.find(name, type);
}

int PropertyReferenceList_proxy::load() {
    // The state must be noted before the base call, which may change it; withMembers needs both
    // values to tell a fresh fetch from a list that was already present.
    const int before = stateWord();
    return withMembers(before, ControlledList_proxy::load());
}

int PropertyReferenceList_proxy::reload() {
    const int before = stateWord();
    return withMembers(before, ControlledList_proxy::reload());
}

int PropertyReferenceList_proxy::withMembers(int before, int after) {
    // From kNotFetched or kStale to kPresent the members are read. A load that starts at kPresent
    // returns at once without a SELECT, and an unsuccessful fetch passes its state through
    // unchanged.
    if (after != kPresent || (before != kNotFetched && before != kStale)) return after;
    // Failing to read the members is answered like an unfetched row, so the caller does not take a
    // partly filled index for a loaded list.
    return loadMembers() == 0 ? kPresent : kNotFetched;
}

// The references are read afresh, so that loading twice (the row's fetch, then
// loadWithMembers) files each reference once.
int PropertyReferenceList_proxy::loadMembers() {
    // Both kinds are read within one level, committed only when both succeed. If the items fail
    // after three file references were added, those three remain in the index until the next
    // clear.
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    index_.clear();
    if (loadKind(fileKind(), kFileReferencesBase, kLineFileRow, kLineFileStatus) != 0) return -1;
    if (loadKind(itemKind(), kItemReferencesBase, kLineItemRow, kLineItemStatus) != 0) return -1;
    return level.commit();
}

int PropertyReferenceList_proxy::loadKind(const MemberKind& kind, const char* tableBase, int rowLine,
                                          int statusLine) {
    // Tested before anything is queried, because both function pointers are called below.
    if (kind.describeColumns == nullptr || kind.fromRow == nullptr) {
        raiseServerError(kMessageNotRead, kModule, rowLine) << objectHandle(this);
        return -1;
    }
    const Project owner = project();
    TableOwner* tables = tableOwnerOfHandle(owner);
    DatabaseObject row;
    // The columns must be described before selectRow, which builds the column list from this row;
    // the same row object then receives each fetched record.
    kind.describeColumns(row);
    const String table = ::tableName(tableBase, tables == nullptr ? 0 : tables->tableId());
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where("c_systemv = ", handleId(systemVersion()));
    while (db.fetch(query) == 0) {
        // The row object is reused, so reading has to start again at the first column for each
        // record.
        row.rewind();
        const PropertyReference ref = kind.fromRow(row);
        // The index refuses a repeated pair: after (A, t1) and (A, t2), a second (A, t1) makes add
        // fail and ends the whole load with -1.
        if (!ref.isNull() && index_.add(ref) == 0) continue;
        raiseServerError(kMessageNotRead, kModule, rowLine) << objectHandle(this);
        return -1;
    }
    // The loop ends in the same way after the last row and on a database error; only a negative
    // status marks the error. No rows at all is a success.
    if (db.status() >= 0) return 0;
    raiseServerError(kMessageNotRead, kModule, statusLine) << objectHandle(this);
    return -1;
}

int PropertyReferenceList_proxy::insert(const PropertyReference& ref) {
    const ControlledObject member(static_cast<ControlledObject_proxy*>(ref.get()));
    // The order counts: the null check comes first, then the list's own insert with its permission
    // check, and the index takes the reference only when both have agreed. A failure at any step
    // reaches the one closing message below.
    if (!refusedNull(ref) && ControlledList_proxy::insert(member) == 0 && index_.addAll(ref) == 0) return 0;
    raiseServerError(kMessageNotInserted, kModule, kLineInsert) << objectHandle(ref.get()) << objectHandle(this);
    return -1;
}

int PropertyReferenceList_proxy::remove(const PropertyReference& ref) {
    // removeAll runs only after modify has agreed, so a refused caller leaves the index as it was;
    // a reference that is not a member fails in removeAll.
    if (!refusedNull(ref) && modify() == 0 && index_.removeAll(ref) == 0) return 0;
    raiseServerError(kMessageNotRemoved, kModule, kLineRemove) << objectHandle(ref.get()) << objectHandle(this);
    return -1;
}

// The row code generated from the description (repository/generated/PropertyReferenceList.orb).
#include "repository/rows/PropertyReferenceList_row.inc"
