// The file lists of the systems (module filel). See repository/files/FileList_proxy.h.
#include "repository/files/FileList_proxy.h"

#include "orb/ClassRegistry.h"
#include "repository/project/Project_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/core/MemberLoading.h"
#include "repository/files/CachedRow.h"
#include "repository/files/File_proxy.h"
#include "repository/files/Item_proxy.h"

template class SystemMemberList<FileList_proxy, FileList_operations, File, File_proxy,
                              AutoIndex2<File, String, String>>;

// Module and table "filel"; message 112019 names the list with its system. Raised: 112159 at
// line 136 (the members not read), 112147 at 154 (add refused), 112156 at 171 (remove refused)
// and at 188 (removeMember of a member that is not a file).
const SystemMemberTexts FileList_proxy::kTexts = {"filel", "filel", 112019, 112159, 136, 112147, 154, 112156, 171, 188};

FileList_proxy::FileList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      SystemMemberList(&File_proxy::nameKey, &File_proxy::typeKey),
      items_(&File_proxy::itemKey, &File_proxy::typeKey) {
    linkIndexes();
}

FileList_proxy::FileList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      ControlledList_proxy(row, 0),
      SystemMemberList(&File_proxy::nameKey, &File_proxy::typeKey),
      items_(&File_proxy::itemKey, &File_proxy::typeKey) {
    linkIndexes();
    if (read != 0) readRow(row);
}

FileList_proxy::FileList_proxy(const ControlledObject& owner)
    : RepositoryObject_proxy(FileList_classInfo, tableOwnerIdOf(owner)),
      ControlledList_proxy(FileList_classInfo, owner, tableOwnerIdOf(owner)),
      SystemMemberList(&File_proxy::nameKey, &File_proxy::typeKey),
      items_(&File_proxy::itemKey, &File_proxy::typeKey) {
    linkIndexes();
}

// The item index goes first: it leaves the chain before the name index is destroyed.
FileList_proxy::~FileList_proxy() = default;

void FileList_proxy::linkIndexes() {
    items_.link(&names_);
}

File FileList_proxy::find(const String& name, const FileType& type) {
    return findByName(name, type);
}

File FileList_proxy::find(const Item& item, const FileType& type) {
    return readable() ? items_.find(item, type) : File();
}

// Read inside whatever transaction the caller runs: loading opens no level of its own.
int FileList_proxy::loadMembers() {
    return loadAfresh([this] { names_.clearAll(); }, [this] { return selectMembers(); });
}

FileList FileList_proxy::fromRow(const DatabaseObject& row) {
    return FileList(cachedProxyFromRow<FileList_proxy>(FileList_classInfo, row));
}
