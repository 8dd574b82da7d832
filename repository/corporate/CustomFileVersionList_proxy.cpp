// The version lists of custom files (module customfvl). See
// repository/corporate/CustomFileVersionList_proxy.h.
#include "repository/corporate/CustomFileVersionList_proxy.h"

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
#include "repository/corporate/CustomFileVersion_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/version/Version_proxy.h"

namespace {

// Holds the versions of one custom file in an index keyed by version number, loaded from the rows
// that name the file in their object column. The owner is the file, and through it the list finds
// its table owner, so selectById reads the list's row before loadMembers queries the versions.
// Reads go through readable() and then the index; add and removeMember check first and change the
// index last. The typed sequence from customFileVersions is the source for both versions and
// members.
constexpr char kFileCondition[] = "c_object = ";

}  // namespace

CustomFileVersionList_proxy::CustomFileVersionList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      VersionList_proxy(id),
      index_(&Version_proxy::versionNumberKey<CustomFileVersion>) {}

// The read flag is handed to VersionList_proxy, which is constructed before index_; this
// constructor reads nothing itself.
CustomFileVersionList_proxy::CustomFileVersionList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), VersionList_proxy(row, read), index_(&Version_proxy::versionNumberKey<CustomFileVersion>) {}

CustomFileVersionList_proxy::CustomFileVersionList_proxy(const CustomFile& file)
    : VersionList_proxy(CustomFileVersionList_classInfo, widened<Versionable>(file)),
      index_(&Version_proxy::versionNumberKey<CustomFileVersion>) {}

CustomFileVersionList_proxy::~CustomFileVersionList_proxy() = default;

void CustomFileVersionList_proxy::clearCache() {
    // The base state and the index are dropped together, so that find cannot answer from versions
    // of a cache that has been cleared.
    VersionList_proxy::clearCache();
    index_.clear();
}

TableOwner* CustomFileVersionList_proxy::tableOwner() {
    const CustomFile file = customFile();
    // A list without a file answers null here, which selectMembers turns into table id 0.
    return file.isNull() ? nullptr : file->tableOwner();
}

CustomFile CustomFileVersionList_proxy::customFile() {
    const ControlledObject holder = owner();
    if (holder.isNull()) return CustomFile();
    // The owner is held as a general controlled object, so it is narrowed on each call; an owner
    // of another class gives a null handle.
    return handleAs<CustomFile>(holder);
}

ORB_Sequence<CustomFileVersion> CustomFileVersionList_proxy::customFileVersions() {
    return readable() ? index_.elements() : ORB_Sequence<CustomFileVersion>();
}

ORB_Sequence<Version> CustomFileVersionList_proxy::versions() {
    ORB_Sequence<Version> all;
    const ORB_Sequence<CustomFileVersion> versions = customFileVersions();
    // Each handle is widened singly, since a sequence of CustomFileVersion is not a sequence of
    // Version. Writing at the current length appends: two versions go to positions 0 and 1, in
    // index order.
    for (int32_t i = 0; i < versions.length; ++i) {
        *all.at(all.length, 1) = widened<Version>(versions[i]);
    }
    return all;
}

ORB_Sequence<ControlledObject> CustomFileVersionList_proxy::members() {
    return asControlledObjects(customFileVersions());
}

CustomFileVersion CustomFileVersionList_proxy::find(const VersionNumber& nr) {
    // A null handle means either that reading was refused or that no version has this number.
    return readable() ? index_.find(nr) : CustomFileVersion();
}

int CustomFileVersionList_proxy::selectById() {
    // When the list's row cannot be read, the members are not queried, because the owner that
    // selects them comes from that row.
    if (Persistent_proxy::selectById() != 0) return -1;
    return loadMembers();
}

int CustomFileVersionList_proxy::loadMembers() {
    // Emptying is a separate step from selecting, so a repeated load replaces the earlier versions
    // and does not add to them.
    return loadAfreshInLevel([this] { index_.clear(); }, [this] { return selectMembers(); });
}

int CustomFileVersionList_proxy::selectMembers() {
    TableOwner* tables = tableOwner();
    const String table =
        ::tableName(CustomFileVersion_proxy::tableBaseName(), tables == nullptr ? 0 : tables->tableId());
    const auto keep = [this](const CustomFileVersion& customFileVersion) {
        // Null handles are skipped, and the result of addAll is ignored, so one row the index
        // refuses does not end the load of the others.
        if (!customFileVersion.isNull()) index_.addAll(customFileVersion);
    };
    if (selectMemberRows(&CustomFileVersion_proxy::describeColumns, table, kFileCondition, handleId(customFile()),
                         &CustomFileVersion_proxy::fromRow, keep) == 0) {
        return 0;
    }
    // This message names the list whose load failed; the -1 then passes up through loadMembers to
    // selectById.
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << objectHandle(this);
    return -1;
}

int CustomFileVersionList_proxy::add(const CustomFileVersion& version) {
    // Casting a null pointer to a base class keeps it null, so the handle can be built before
    // refusedNull examines version.
    const ControlledObject member(static_cast<ControlledObject_proxy*>(version.get()));
    // The chain stops at the first failure, so the index receives a version only after the base
    // class has accepted it into the list.
    if (!refusedNull(version) && ControlledList_proxy::insert(member) == 0 && index_.addAll(version) == 0) return 0;
    raiseServerError(kMessageNotInserted, kModule, kLineNotAdded) << objectHandle(version.get())
                                                                  << objectHandle(this);
    return -1;
}

int CustomFileVersionList_proxy::removeMember(const ControlledObject& member) {
    // A null member and a member of another class both become a null version, and refusedNull
    // rejects either one before modify() is called.
    const CustomFileVersion version =
        member.isNull() ? CustomFileVersion()
                        : handleAs<CustomFileVersion>(member);
    if (!refusedNull(version) && modify() == 0 && index_.removeAll(version) == 0) return 0;
    // The message takes member and not version, so an object of another class is still named
    // although its narrowed handle is null.
    raiseServerError(kMessageNotRemoved, kModule, kLineNotRemoved) << objectHandle(member.get())
                                                                    << objectHandle(this);
    return -1;
}

CustomFileVersionList CustomFileVersionList_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(
        ORB_typedProxy<CustomFileVersionList_proxy>(CustomFileVersionList_classInfo, rowIdentifier(row)), row);
}

CustomFileVersionList CustomFileVersionList_proxy::handleFromRow(CustomFileVersionList_proxy* proxy,
                                                                 const DatabaseObject& row) {
    // The row is offered to the proxy found under its identifier, so a list already held by the
    // ORB is reused; without a proxy the result is a null handle.
    if (proxy != nullptr) proxy->takeRow(row);
    return CustomFileVersionList(proxy);
}

// The row code generated from the description (repository/generated/CustomFileVersionList.orb).
#include "repository/rows/CustomFileVersionList_row.inc"
