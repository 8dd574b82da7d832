// The member indexes of a group version (module groupv). See
// repository/files/GroupVersionMembers.h.
#include "repository/files/GroupVersionMembers.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/files/File_proxy.h"
#include "repository/files/GroupFileSelector_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"
#include "repository/files/GroupVersionRows.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"

using namespace groupVersionRows;

namespace {

// How the members of one kind are read: the member table (with its alias when it is joined
// with a link table) and, for explicit members, the link table and the join.
struct MemberQuery {
    const char* memberBase;
    const char* memberAlias;
    // Null selects the direct form in selectMembers: the member rows name the version themselves
    // and joinCondition is not used. Otherwise joinCondition must name the aliases of both tables.
    const char* linkBase;
    const char* joinCondition;
};
// Reads the link rows of the version from the grpfilink table and, for each, the row of the file
// table whose c_id equals the link's c_file.
constexpr MemberQuery kFileQuery = {"file", "file", "grpfilink", "and file.c_id = link.c_file"};
constexpr MemberQuery kSubgroupQuery = {"group", "grp", "grpgrlink", "and grp.c_id = link.c_subgroup"};
constexpr MemberQuery kFileSelectorQuery = {"grpfisel", nullptr, nullptr, nullptr};
constexpr MemberQuery kItemSelectorQuery = {"grpitsel", nullptr, nullptr, nullptr};

// The member indexes, empty, with their keys.
std::unique_ptr<GroupVersionMembers::FileIndex> newFileIndex() {
    // installEmpty and the loaders build through the same functions, so an index installed empty
    // and one read from the database have the same keys.
    return std::unique_ptr<GroupVersionMembers::FileIndex>(
        new GroupVersionMembers::FileIndex(&File_proxy::nameKey, &File_proxy::typeKey));
}

std::unique_ptr<GroupVersionMembers::SubgroupIndex> newSubgroupIndex() {
    return std::unique_ptr<GroupVersionMembers::SubgroupIndex>(new GroupVersionMembers::SubgroupIndex(&Group_proxy::nameKey));
}

std::unique_ptr<GroupVersionMembers::FileSelectorIndex> newFileSelectorIndex() {
    return std::unique_ptr<GroupVersionMembers::FileSelectorIndex>(
        new GroupVersionMembers::FileSelectorIndex(&GroupFileSelector_proxy::itemTypeKey));
}

std::unique_ptr<GroupVersionMembers::ItemSelectorIndex> newItemSelectorIndex() {
    return std::unique_ptr<GroupVersionMembers::ItemSelectorIndex>(new GroupVersionMembers::ItemSelectorIndex(
        &GroupItemSelector_proxy::fileTypeKey, &GroupItemSelector_proxy::itemTypeKey));
}

// Fills index with the members of version that query reads from the tables of tableId, each
// row turned by fromRow; a member the index refuses stays out. 0, or -1 when the database
// failed.
template <class Index, class Handle>
int selectMembers(Index& index, const MemberQuery& query, int tableId, const OBID& version,
                  void (*describe)(DatabaseObject&), Handle (*fromRow)(const DatabaseObject&)) {
    // The described columns fix what is selected and must be those that fromRow reads, so callers
    // pass both functions from the same class.
    DatabaseObject row;
    describe(row);
    const String members = ::tableName(query.memberBase, tableId);
    const String links = query.linkBase == nullptr ? String() : ::tableName(query.linkBase, tableId);
    Database& db = theDatabase();
    Query* select = db.newSelect();
    db.selectRow(row, query.memberAlias);
    db.from(members.chars(), query.memberAlias);
    if (query.linkBase == nullptr) {
        db.where(kOfGroupVersion, version);
    } else {
        db.from(links.chars(), kGroupLinkAlias);
        db.where(kLinkedToGroupVersion, version);
        db.where(query.joinCondition);
    }
    // The loop ends after the last row as well as on a failure; the status after it tells them
    // apart, being negative only for a failure.
    while (db.fetch(select) == 0) {
        // The row object is reused for each fetch, so its reading position goes back to the start
        // before fromRow takes the values.
        row.rewind();
        const Handle member = fromRow(row);
        if (!member.isNull()) index.addAll(member);
    }
    return db.status() < 0 ? -1 : 0;
}

}  // namespace

// The four indexes start null, which means not yet read; an index that exists but is empty means
// that there are no members.
GroupVersionMembers::GroupVersionMembers(GroupVersion_proxy& version) : version_(version) {}

GroupVersionMembers::~GroupVersionMembers() = default;

void GroupVersionMembers::notRead() {
    raiseServerError(kMessageNotRead, kModule, kLineMembersNotRead) << objectHandle(&version_);
}

// After this the loaders return the empty indexes without a query, so it suits only a version with
// no stored members: rows already in the tables would stay unseen until forget.
void GroupVersionMembers::installEmpty() {
    files_ = newFileIndex();
    subgroups_ = newSubgroupIndex();
    fileSelectors_ = newFileSelectorIndex();
    itemSelectors_ = newItemSelectorIndex();
}

// Back to the unread state, so the next access queries again. The indexes are destroyed, and
// pointers got from the loaders earlier must not be used afterwards.
void GroupVersionMembers::forget() {
    files_.reset();
    subgroups_.reset();
    fileSelectors_.reset();
    itemSelectors_.reset();
}

// Each loader keeps a loaded index; a failed one leaves the member null, to be read again.
GroupVersionMembers::FileIndex* GroupVersionMembers::files() {
    if (files_ != nullptr) return files_.get();
    // Filled as a local and moved into the member only after the whole read succeeded: a query
    // failing at the third row discards the two files already taken, and the next call starts
    // over.
    auto index = newFileIndex();
    TableOwner* tables = version_.tableOwner();
    if (tables == nullptr ||
        selectMembers(*index, kFileQuery, tables->tableId(), version_.id(), &File_proxy::describeColumns, &File_proxy::fromRow) != 0) {
        notRead();
        return nullptr;
    }
    files_ = std::move(index);
    return files_.get();
}

GroupVersionMembers::SubgroupIndex* GroupVersionMembers::subgroups() {
    if (subgroups_ != nullptr) return subgroups_.get();
    auto index = newSubgroupIndex();
    TableOwner* tables = version_.tableOwner();
    // The null test comes first because tableId is asked of tables. Without a table owner no query
    // runs, and the result is that of a failed one.
    if (tables == nullptr || selectMembers(*index, kSubgroupQuery, tables->tableId(), version_.id(), &Group_proxy::describeColumns,
                                           &Group_proxy::fromRow) != 0) {
        notRead();
        return nullptr;
    }
    subgroups_ = std::move(index);
    return subgroups_.get();
}

// Null means that the read failed, an empty index that the version has no file selectors; callers
// must tell the two apart.
GroupVersionMembers::FileSelectorIndex* GroupVersionMembers::fileSelectors() {
    if (fileSelectors_ != nullptr) return fileSelectors_.get();
    auto index = newFileSelectorIndex();
    TableOwner* tables = version_.tableOwner();
    if (tables == nullptr ||
        selectMembers(*index, kFileSelectorQuery, tables->tableId(), version_.id(), &GroupFileSelector_proxy::describeColumns,
                      &GroupFileSelector_proxy::fromRow) != 0) {
        notRead();
        return nullptr;
    }
    fileSelectors_ = std::move(index);
    return fileSelectors_.get();
}

GroupVersionMembers::ItemSelectorIndex* GroupVersionMembers::itemSelectors() {
    if (itemSelectors_ != nullptr) return itemSelectors_.get();
    auto index = newItemSelectorIndex();
    TableOwner* tables = version_.tableOwner();
    if (tables == nullptr ||
        selectMembers(*index, kItemSelectorQuery, tables->tableId(), version_.id(), &GroupItemSelector_proxy::describeColumns,
                      &GroupItemSelector_proxy::fromRow) != 0) {
        notRead();
        return nullptr;
    }
    // The index now stays until forget or installEmpty, so whoever stores or deletes a selector
    // row later must also enter or remove it here.
    itemSelectors_ = std::move(index);
    return itemSelectors_.get();
}
