// The version lists of files (module filevl). See repository/files/FileVersionList_proxy.h.
#include "repository/files/FileVersionList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/core/CachedRow.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/files/FileVersion_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/Project_proxy.h"

namespace {

// loadMembers has this completed with the identifier of the owning file, which limits the rows to
// that file's versions.
constexpr char kOfFileCondition[] = "c_object = ";

ControlledObject fileVersionMember(const FileVersion& version) {
    return widened<ControlledObject>(version);
}

}  // namespace

// RepositoryObject_proxy is a virtual base, so this most derived class must build it itself. The
// two key functions fix the index order, configuration before version number, and must match the
// key types of VersionIndex.
FileVersionList_proxy::FileVersionList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      VersionList_proxy(id),
      versionIndex_(&FileVersion_proxy::configKey, &FileVersion_proxy::versionNumberKey) {}

FileVersionList_proxy::FileVersionList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      VersionList_proxy(row, read),
      versionIndex_(&FileVersion_proxy::configKey, &FileVersion_proxy::versionNumberKey) {}

// The virtual base is not named here, so its default constructor runs; the list gets its class and
// owner through VersionList_proxy.
FileVersionList_proxy::FileVersionList_proxy(const File& file)
    : VersionList_proxy(FileVersionList_classInfo, widened<Versionable>(file)),
      versionIndex_(&FileVersion_proxy::configKey, &FileVersion_proxy::versionNumberKey) {}

FileVersionList_proxy::~FileVersionList_proxy() = default;

void FileVersionList_proxy::clearCache() {
    VersionList_proxy::clearCache();
    versionIndex_.clear();
}

// members and versions both go through here, so the read check stands in one place, and a refused
// read looks the same to callers as an empty list.
ORB_Sequence<FileVersion> FileVersionList_proxy::fileVersions() {
    return readable() ? versionIndex_.elements() : ORB_Sequence<FileVersion>();
}

ORB_Sequence<ControlledObject> FileVersionList_proxy::members() {
    return asControlledObjects(fileVersions());
}

ORB_Sequence<Version> FileVersionList_proxy::versions() {
    const ORB_Sequence<FileVersion> all = fileVersions();
    // The sequence is rebuilt handle by handle because a sequence of file versions is not a
    // sequence of versions; the index order is kept.
    ORB_Sequence<Version> result;
    for (int32_t i = 0; i < all.length; ++i) {
        *result.at(result.length, 1) = widened<Version>(all[i]);
    }
    return result;
}

FileVersion FileVersionList_proxy::find(const Config& config, const VersionNumber& nr) {
    return readable() ? versionIndex_.find(config, nr) : FileVersion();
}

File FileVersionList_proxy::file() {
    const ControlledObject holder = owner();
    // An owner of another class becomes a null handle, which system, project and tableOwner pass
    // on as their own null answer.
    return handleAs<File>(holder);
}

System FileVersionList_proxy::system() {
    const File owner = file();
    return owner.isNull() ? System() : owner.get()->system();
}

Project FileVersionList_proxy::project() {
    const File owner = file();
    return owner.isNull() ? Project() : owner.get()->project();
}

// The answer is reached through owner, file and project in turn; a null at one of these steps ends
// in nullptr instead of a call on nothing.
TableOwner* FileVersionList_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

// The members' failure is on the error stack; the row itself was read, so the fetch succeeds.
int FileVersionList_proxy::selectById() {
    // The row comes first because loadMembers selects by the owning file; when the row fails, the
    // members are not tried.
    if (VersionList_proxy::selectById() != 0) return -1;
    loadMembers();
    return 0;
}

// The index is read afresh, so that loading twice files no version twice. The versions live
// in the tables of the list's own identifier.
int FileVersionList_proxy::loadMembers() {
    versionIndex_.clear();
    const String table = ::tableName(FileVersion_proxy::tableBaseName(), static_cast<int>(id().extra));
    const auto keep = [this](const FileVersion& fileVersion) {
        versionIndex_.addAll(fileVersion);
    };
    // For a file with identifier 57 the condition reads "c_object = 57". Each row becomes a
    // version through fromRow and is then handed to keep, which files it in the index.
    if (selectMemberRows(&FileVersion_proxy::describeColumns, table, kOfFileCondition, handleId(file()),
                         &FileVersion_proxy::fromRow, keep) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << fullName();
    return -1;
}

int FileVersionList_proxy::add(const FileVersion& version) {
    // The order matters: the null check guards the conversion, and the controlled list must accept
    // the version before it enters the index. The first step that fails skips the rest and leads
    // to the closing message.
    if (!refusedNull(version) && insert(fileVersionMember(version)) == 0 && versionIndex_.addAll(version) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotInserted, kModule, kLineNotInserted) << objectHandle(version.get()) << fullName();
    return -1;
}

// A member that is no file version of the list changes nothing.
int FileVersionList_proxy::removeMember(const ControlledObject& member) {
    // A null member and a member of another class both end as a null version, so one test below
    // covers them and both get the closing message.
    const FileVersion version =
        refusedNull(member) ? FileVersion() : handleAs<FileVersion>(member);
    // The qualified call runs the controlled list's removal directly. The index follows only after
    // it succeeds, so a version whose removal is refused can still be found.
    if (!version.isNull() && ControlledList_proxy::removeMember(member) == 0 && versionIndex_.removeAll(version) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotRemoved, kModule, kLineNotRemoved) << objectHandle(member.get()) << fullName();
    return -1;
}

// The row code generated from the description (repository/generated/FileVersionList.orb).
#include "repository/rows/FileVersionList_row.inc"
