// The file lists of the systems (module filel). See repository/files/FileList_proxy.h.
#include "repository/files/FileList_proxy.h"

#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/CachedRow.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/SystemMemberRows.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"

FileList_proxy::FileList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      names_(&File_proxy::nameKey, &File_proxy::typeKey),
      items_(&File_proxy::itemKey, &File_proxy::typeKey) {
    // Linking happens in each constructor body, before any member can be added, so both indexes
    // start out empty and joined.
    linkIndexes();
}

FileList_proxy::FileList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      ControlledList_proxy(row, 0),
      names_(&File_proxy::nameKey, &File_proxy::typeKey),
      items_(&File_proxy::itemKey, &File_proxy::typeKey) {
    linkIndexes();
    // The row is read last, once the bases are set up and the indexes linked, and only when the
    // caller asks for it.
    if (read != 0) readRow(row);
}

FileList_proxy::FileList_proxy(const ControlledObject& owner)
    : RepositoryObject_proxy(FileList_classInfo, tableOwnerIdOf(owner)),
      ControlledList_proxy(FileList_classInfo, owner, tableOwnerIdOf(owner)),
      names_(&File_proxy::nameKey, &File_proxy::typeKey),
      items_(&File_proxy::itemKey, &File_proxy::typeKey) {
    linkIndexes();
}

// The item index goes first: it leaves the chain before the name index is destroyed.
FileList_proxy::~FileList_proxy() = default;

// Chains the item index to the name index. The other methods fill, change and clear the list
// through names_ alone and rely on this link to keep items_ in step; without it, find by item
// would miss the members.
void FileList_proxy::linkIndexes() {
    items_.link(&names_);
}

String FileList_proxy::fullName() {
    FullName text(kMessageFilesOf);
    text << objectHandle(system().get());
    return text.text();
}

void FileList_proxy::clearCache() {
    ControlledList_proxy::clearCache();
    // Clearing the name index is enough for both, as the item index is linked to it.
    names_.clearAll();
}

// The table owner is reached from the list through its system and that system's project. When no
// project proxy is obtained the answer is null, which selectMembers passes on unchecked.
TableOwner* FileList_proxy::tableOwner() {
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

System FileList_proxy::system() {
    return handleAs<System>(owner());
}

Project FileList_proxy::project() {
    System_proxy* holder = loadedProxy(system());
    // Without a system proxy the answer is an empty Project handle, so callers must allow for
    // null.
    return holder == nullptr ? Project() : holder->project();
}

ORB_Sequence<File> FileList_proxy::files() {
    // A list that cannot be read answers an empty sequence, so the result alone does not tell it
    // from a list without files.
    return readable() ? names_.elements() : ORB_Sequence<File>();
}

ORB_Sequence<ControlledObject> FileList_proxy::members() {
    return asControlledObjects(files());
}

File FileList_proxy::find(const String& name, const FileType& type) {
    // White space is taken out of the name before the lookup, while the type is used exactly as
    // given. A null File means either no match or an unreadable list.
    return readable() ? names_.find(removeWhiteSpace(name, kMemberNameLength), type) : File();
}

File FileList_proxy::find(const Item& item, const FileType& type) {
    return readable() ? items_.find(item, type) : File();
}

int FileList_proxy::selectById() {
    // The list's own row comes first; if that fails, the members are not selected and the indexes
    // keep what they held.
    if (Persistent_proxy::selectById() != 0) return -1;
    return loadMembers();
}

// Read inside whatever transaction the caller runs: loading opens no level of its own.
int FileList_proxy::loadMembers() {
    // Clearing is handed over as a step of its own beside the selection, so that a repeated load
    // does not meet the members of the previous one in the indexes.
    return loadAfresh([this] { names_.clearAll(); }, [this] { return selectMembers(); });
}

// A second row of one key pair stays out of the indexes, whose message is on the stack.
int FileList_proxy::selectMembers() {
    // The tables are found before the system is asked for the condition.
    TableOwner* tables = tableOwner();
    if (selectOwnedMembers<File_proxy>(tables, kSystemMemberCondition, handleId(system()), names_) == 0) return 0;
    // This message names the list whose members could not be read; the -1 then travels through
    // loadMembers.
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << objectHandle(this);
    return -1;
}

int FileList_proxy::add(const File& file) {
    // Only the name index is handed over; the linked item index follows it. On refusal,
    // refusedMember both reports the file and supplies the result.
    if (memberJoins(*this, file, names_)) return 0;
    return refusedMember(kMessageNotInserted, kModule, kLineNotInserted, file, this);
}

int FileList_proxy::remove(const File& file) {
    if (memberLeaves(*this, file, names_)) return 0;
    return refusedMember(kMessageNotRemoved, kModule, kLineNotRemoved, file, this);
}

int FileList_proxy::removeMember(const ControlledObject& member) {
    // A null member is sorted out first, so that a null File after the conversion below can only
    // mean a member of another class.
    if (member.isNull()) return remove(File());
    const File file = handleAs<File>(member);
    if (!file.isNull()) return remove(file);
    // The original member is reported here, since no File handle exists for it, and a line code of
    // its own tells this case from a refusal in remove.
    return refusedMember(kMessageNotRemoved, kModule, kLineNotFile, member, this);
}

// The row code generated from the description (repository/generated/FileList.orb).
#include "repository/rows/FileList_row.inc"
