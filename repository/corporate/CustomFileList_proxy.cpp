// The custom file lists of the custom levels (module customfl). See
// repository/corporate/CustomFileList_proxy.h.
#include "repository/corporate/CustomFileList_proxy.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/corporate/CustomLevel_proxy.h"
#include "repository/corporate/StoredName.h"

namespace {

// Answers for the custom files of one level from an index keyed by name and type, which is filled
// from the database and kept in step as files join and leave. A load runs from selectById through
// loadMembers to selectMembers; the list's own row comes first, because its owner supplies both
// the table and the level id of the member query. Lookups then use the index alone, behind
// readable(). Changes must pass the permission and list checks before the index is touched, and
// failures return -1 after a raised message.
constexpr char kFileLevelCondition[] = "c_level = ";

}  // namespace

CustomFileList_proxy::CustomFileList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), index_(&CustomFile_proxy::nameKey, &CustomFile_proxy::typeKey) {}

CustomFileList_proxy::CustomFileList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      ControlledList_proxy(row, 0),
      index_(&CustomFile_proxy::nameKey, &CustomFile_proxy::typeKey) {
    // ControlledList_proxy is passed 0 above instead of read, so the flag takes effect only here,
    // once index_ has been built.
    if (read != 0) readRow(row);
}

CustomFileList_proxy::CustomFileList_proxy(const CustomLevel& owner)
    : RepositoryObject_proxy(CustomFileList_classInfo, tableOwnerIdOf(owner)),
      ControlledList_proxy(CustomFileList_classInfo, widened<ControlledObject>(owner), tableOwnerIdOf(owner)),
      index_(&CustomFile_proxy::nameKey, &CustomFile_proxy::typeKey) {}

CustomFileList_proxy::~CustomFileList_proxy() = default;

FullName CustomFileList_proxy::fullName(const CustomLevel& level) {
    FullName text(kMessageCustomFilesOf);
    text << objectHandle(level.get());
    return text;
}

String CustomFileList_proxy::fullName() {
    return fullName(customLevel()).text();
}

void CustomFileList_proxy::clearCache() {
    ControlledList_proxy::clearCache();
    index_.clear();
}

TableOwner* CustomFileList_proxy::tableOwner() {
    CustomLevel level = customLevel();
    if (level.isNull()) return nullptr;
    // A level known only by its id is made to establish its state before it is asked for its table
    // owner; the value state() returns is not used.
    if (level.get()->stateWord() == kNotFetched) level.get()->state();
    return level.get()->tableOwner();
}

CustomLevel CustomFileList_proxy::customLevel() {
    const ControlledObject holder = owner();
    if (holder.isNull()) return CustomLevel();
    return handleAs<CustomLevel>(holder);
}

ORB_Sequence<CustomFile> CustomFileList_proxy::customFiles() {
    // A refused read and a list without files both give an empty sequence, so callers cannot tell
    // them apart from the result.
    return readable() ? index_.elements() : ORB_Sequence<CustomFile>();
}

ORB_Sequence<ControlledObject> CustomFileList_proxy::members() {
    return asControlledObjects(customFiles());
}

CustomFile CustomFileList_proxy::find(const String& name, const FileType& type) {
    if (!readable()) return CustomFile();
    // The name goes through the same reduction as stored names, or it would miss its key: a search
    // for "my file" looks up "myfile".
    return index_.find(storedName(name), type);
}

int CustomFileList_proxy::selectById() {
    if (Persistent_proxy::selectById() != 0) return -1;
    return loadMembers();
}

int CustomFileList_proxy::loadMembers() {
    // The first step empties the index and the second fills it. Without the emptying, files whose
    // rows have gone would still be found after a reload.
    return loadAfreshInLevel([this] { index_.clear(); }, [this] { return selectMembers(); });
}

// A second row of one name and type stays out of the index, whose message is on the stack.
int CustomFileList_proxy::selectMembers() {
    TableOwner* tables = tableOwner();
    // Without a level there is no table owner, and the table name is then built with id 0.
    const String table = ::tableName(CustomFile_proxy::tableBaseName(), tables == nullptr ? 0 : tables->tableId());
    // The result of addAll is dropped so that a refused row does not stop the load: of three rows
    // where two share name and type, two files end up in the index.
    const auto keep = [this](const CustomFile& customFile) {
        if (!customFile.isNull()) index_.addAll(customFile);
    };
    if (selectMemberRows(&CustomFile_proxy::describeColumns, table, kFileLevelCondition, handleId(customLevel()),
                         &CustomFile_proxy::fromRow, keep) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << objectHandle(this);
    return -1;
}

int CustomFileList_proxy::insert(const CustomFile& file) {
    const ControlledObject member(static_cast<ControlledObject_proxy*>(file.get()));
    // The order matters: the null check, then the base class's insert, then the index, so an
    // insert refused by the base leaves no entry that find could return.
    if (!refusedNull(file) && ControlledList_proxy::insert(member) == 0 && index_.addAll(file) == 0) return 0;
    raiseServerError(kMessageNotInserted, kModule, kLineInsert) << objectHandle(file.get()) << objectHandle(this);
    return -1;
}

int CustomFileList_proxy::remove(const CustomFile& file) {
    // modify() must succeed before the index changes. A file that is not in the index fails at
    // removeAll and ends in the same closing message as a refused permission.
    if (!refusedNull(file) && modify() == 0 && index_.removeAll(file) == 0) return 0;
    raiseServerError(kMessageNotRemoved, kModule, kLineRemove) << objectHandle(file.get()) << objectHandle(this);
    return -1;
}

int CustomFileList_proxy::removeMember(const ControlledObject& member) {
    // A null member is passed on as a null file, so remove reports it and the message below is
    // kept for members of another class.
    if (member.isNull()) return remove(CustomFile());
    const CustomFile file = handleAs<CustomFile>(member);
    if (!file.isNull()) return remove(file);
    raiseServerError(kMessageNotRemoved, kModule, kLineNotCustomFile) << objectHandle(member.get())
                                                                      << objectHandle(this);
    return -1;
}

CustomFileList CustomFileList_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(ORB_typedProxy<CustomFileList_proxy>(CustomFileList_classInfo, rowIdentifier(row)), row);
}

CustomFileList CustomFileList_proxy::handleFromRow(CustomFileList_proxy* proxy, const DatabaseObject& row) {
    // A null proxy skips the row and yields a null handle, which the keep step of selectMembers
    // passes over.
    if (proxy != nullptr) proxy->takeRow(row);
    return CustomFileList(proxy);
}

// The row code generated from the description (repository/generated/CustomFileList.orb).
#include "repository/rows/CustomFileList_row.inc"
