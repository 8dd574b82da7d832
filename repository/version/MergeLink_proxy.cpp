// Merge links (module mergelink). See repository/version/MergeLink_proxy.h.
#include "repository/version/MergeLink_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/version/Version_proxy.h"

#include <cstdint>

namespace {

// The table id of the table owner of a new link's to version.
uint32_t mergeLinkTableIdOf(const Version& to) {
    // A missing to version or table owner gives table id 0 instead of a failure.
    TableOwner* owner = to.isNull() ? nullptr : to->tableOwner();
    return owner == nullptr ? 0 : static_cast<uint32_t>(owner->tableId());
}

// The merge link table of a version: "mergelink" with the table id of its table owner.
String mergeLinkTable(const Version& version) {
    // The version must not be null, as it is dereferenced here. MergeLinkList_proxy tests its
    // version before it calls selectLinks() or deleteLinks().
    return tableName(MergeLink_proxy::tableBaseName(), version.get()->ownerTableId());
}

}  // namespace

MergeLink_proxy::MergeLink_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), from_(this), to_(this) {}

MergeLink_proxy::MergeLink_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), from_(this), to_(this) {
    // When read is 0, from, to and the other columns keep their empty values although the
    // identifier is set.
    if (read != 0) readRow(row);
}

// Only the to version decides the table; the from version may belong to another table owner
// without affecting where the link is stored.
MergeLink_proxy::MergeLink_proxy(const Version& from, const Version& to)
    : RepositoryObject_proxy(MergeLink_classInfo, mergeLinkTableIdOf(to)), from_(this, from), to_(this, to) {}

MergeLink_proxy::~MergeLink_proxy() = default;

FullName MergeLink_proxy::fullName(const Version& from, const Version& to) {
    FullName text(kMessageMergeText);
    text << objectHandle(from.get()) << objectHandle(to.get());
    return text;
}

String MergeLink_proxy::fullName() {
    return fullName(from_.value(), to_.value()).text();
}

Corporate MergeLink_proxy::corporate() {
    const Version into = to_.value();
    return into.isNull() ? Corporate() : into->corporate();
}

TableOwner* MergeLink_proxy::tableOwner() {
    const Version into = to_.value();
    return into.isNull() ? nullptr : into->tableOwner();
}

void MergeLink_proxy::clearCache() {
    PropertyObject_proxy::clearCache();
    // The two versions themselves are kept, so fullName(), corporate() and tableOwner() can still
    // answer after the cache is cleared.
    from_.invalidateIndexes();
    to_.invalidateIndexes();
    creator_ = String();
    createTime_ = Date();
    comments_ = String();
}

int MergeLink_proxy::create() {
    String user;
    // The corporate comes from the to version, so a link without one passes a null corporate here.
    // A failure returns before the creator and time are touched.
    if (Version_proxy::currentUserName(corporate(), user) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineCreateNoUser) << objectHandle(this);
        return -1;
    }
    // Creator and time must be set before the base's create(), which inserts the row with the
    // values held at that moment.
    creator_ = user;
    createTime_ = Date::now();
    return PropertyObject_proxy::create();
}

String MergeLink_proxy::comments() {
    return ensureLoaded() == 0 ? comments_ : String();
}

void MergeLink_proxy::comments(const String& text) {
    // Call this before create() if the text is to be part of the inserted row.
    comments_ = text;
}

Date MergeLink_proxy::createTime() {
    return createTime_;
}

String MergeLink_proxy::creator() {
    // Unlike comments(), this does not load the row, so after clearCache() it answers an empty
    // string until something else has loaded the link.
    return creator_;
}

Version MergeLink_proxy::from() {
    return from_.value();
}

Version MergeLink_proxy::to() {
    return to_.value();
}

Query* MergeLink_proxy::selectLinks(DatabaseObject& row, const char* condition, const Version& version) {
    // The row must be described before selectRow(), which takes the selected columns from it. The
    // caller keeps the row alive while fetching, because the fetched values arrive in it.
    describeColumns(row);
    const String table = mergeLinkTable(version);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where(condition, handleId(version));
    return query;
}

int MergeLink_proxy::deleteLinks(const char* condition, const Version& version) {
    const String table = mergeLinkTable(version);
    Database& db = theDatabase();
    db.newDelete();
    db.deleteFrom(table.chars());
    db.where(condition, handleId(version));
    // A nonzero result from execute() is an error only together with a negative status. With a
    // status of 0, as when no row matched, the method returns 0.
    return db.execute() != 0 && db.status() < 0 ? -1 : 0;
}

KeyedValue<Version>* MergeLink_proxy::fromKey(const MergeLink& link) {
    MergeLink_proxy* proxy = loadedProxy(link);
    // The index gets the address of the link's own key, not a copy, so the pointer is valid only
    // as long as the link's proxy lives.
    return proxy == nullptr ? nullptr : &proxy->from_;
}

KeyedValue<Version>* MergeLink_proxy::toKey(const MergeLink& link) {
    MergeLink_proxy* proxy = loadedProxy(link);
    return proxy == nullptr ? nullptr : &proxy->to_;
}

// The row code generated from the description (repository/generated/MergeLink.orb).
#include "repository/rows/MergeLink_row.inc"
