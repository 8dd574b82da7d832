// The version lists of configurations (module configvl). See
// repository/project/ConfigVersionList_proxy.h.
#include "repository/project/ConfigVersionList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/RowKinds.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/Version_proxy.h"

namespace {

constexpr char kConfigVersionListMemberTableBase[] = "configv";
constexpr char kConfigVersionListMemberKind[] = "ConfigVersion";
// The blank at the end belongs to the SQL text. In selectMembers the identifier of the
// configuration supplies the value, so only rows whose c_object is this configuration are read.
constexpr char kConfigCondition[] = "c_object = ";

// Gives index_ a key function that takes its member type. The key is the version number held by
// the version itself.
KeyedValue<VersionNumber>* configVersionNumberKey(const ConfigVersion& version) {
    return Version_proxy::versionNumberKey(version);
}

// The configuration versions' own row kind unless the program set another entry (or emptied
// it): the list needs no other object file's initialiser to read its members.
RowKinds::Kind configVersionListMemberKind() {
    return RowKinds::findOrSet(kConfigVersionListMemberKind,
                               {&ConfigVersion_proxy::describeColumns, &objectFromRow<ConfigVersion_proxy>});
}

}  // namespace

ConfigVersionList_proxy::ConfigVersionList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), VersionList_proxy(id), index_(&configVersionNumberKey) {}

// index_ is constructed after the VersionList_proxy base, so whatever that base reads from the row
// during construction must not touch index_.
ConfigVersionList_proxy::ConfigVersionList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), VersionList_proxy(row, read), index_(&configVersionNumberKey) {}

ConfigVersionList_proxy::ConfigVersionList_proxy(const Config& config)
    : VersionList_proxy(ConfigVersionList_classInfo, widened<Versionable>(config)), index_(&configVersionNumberKey) {}

ConfigVersionList_proxy::~ConfigVersionList_proxy() = default;

void ConfigVersionList_proxy::clearCache() {
    VersionList_proxy::clearCache();
    index_.clear();
}

// The tables are found through the owner: list, configuration, project. If one of these is null
// the result is null, which selectMembers reports as 112159.
TableOwner* ConfigVersionList_proxy::tableOwner() {
    const Project owner = project();
    return owner.isNull() ? nullptr : owner.get()->tableOwner();
}

Config ConfigVersionList_proxy::config() {
    const ControlledObject holder = owner();
    if (holder.isNull()) return Config();
    // An owner of another class gives a null handle, so callers have to test the result before
    // using it.
    return handleAs<Config>(holder);
}

Project ConfigVersionList_proxy::project() {
    const Config owner = config();
    return owner.isNull() ? Project() : owner.get()->project();
}

ORB_Sequence<ConfigVersion> ConfigVersionList_proxy::configVersions() {
    return readable() ? index_.elements() : ORB_Sequence<ConfigVersion>();
}

// Built from configVersions, so it has the same order and the same read check; a list that may not
// be read gives an empty sequence. Each handle is widened singly, since a sequence of
// ConfigVersion is not a sequence of Version.
ORB_Sequence<Version> ConfigVersionList_proxy::versions() {
    ORB_Sequence<Version> all;
    const ORB_Sequence<ConfigVersion> held = configVersions();
    for (int32_t i = 0; i < held.length; ++i) {
        *all.at(all.length, 1) = widened<Version>(held[i]);
    }
    return all;
}

ORB_Sequence<ControlledObject> ConfigVersionList_proxy::members() {
    return asControlledObjects(configVersions());
}

ConfigVersion ConfigVersionList_proxy::find(const VersionNumber& nr) {
    return readable() ? index_.find(nr) : ConfigVersion();
}

// Asks ensureLoaded instead of readable, so unlike configVersions it depends only on the list
// being loaded. A failed load gives an empty sequence.
ORB_Sequence<ConfigVersion> ConfigVersionList_proxy::indexedVersions() {
    return ensureLoaded() == 0 ? index_.elements() : ORB_Sequence<ConfigVersion>();
}

// The row has to come first: selectMembers finds the configuration and its tables through the
// owner. If the row cannot be read, the members are not tried and the index stays as it was.
int ConfigVersionList_proxy::selectById() {
    if (Persistent_proxy::selectById() != 0) return -1;
    return loadMembers();
}

int ConfigVersionList_proxy::loadMembers() {
    // The index is emptied before the rows are read again; otherwise versions whose rows are gone
    // would remain in it.
    return loadAfreshInLevel([this] { index_.clear(); }, [this] { return selectMembers(); });
}

// Always returns -1, so that a failing step can raise the message and return in one expression.
int ConfigVersionList_proxy::notRead() {
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << objectHandle(this);
    return -1;
}

// A second row of one number stays out of the index, whose message is on the stack.
int ConfigVersionList_proxy::selectMembers() {
    const RowKinds::Kind kind = configVersionListMemberKind();
    TableOwner* tables = tableOwner();
    // The kind is unset when the program emptied its entry. Both checks come before the table name
    // is built, because that dereferences tables.
    if (!kind.isSet() || tables == nullptr) return notRead();
    const String table = ::tableName(kConfigVersionListMemberTableBase, tables->tableId());
    const auto fromRow = [&kind](const DatabaseObject& row) { return ::handleFromRow<ConfigVersion>(kind, row); };
    const auto keep = [this](const ConfigVersion& configVersion) {
        // The result of addAll is ignored on purpose: a refused duplicate does not fail the load,
        // and the remaining rows are still read. Null handles are skipped before they reach the
        // index.
        if (!configVersion.isNull()) index_.addAll(configVersion);
    };
    return selectMemberRows(kind.describeColumns, table, kConfigCondition, handleId(config()),
                            fromRow, keep) != 0 ? notRead() : 0;
}

int ConfigVersionList_proxy::add(const ConfigVersion& version) {
    // The order matters, as each step runs only if the one before succeeded: a null version never
    // reaches insert, and a version that insert refuses never enters the index. Whichever step
    // fails, the closing message below is added after any message of its own.
    if (!refusedNull(version) && ControlledList_proxy::insert(widened<ControlledObject>(version)) == 0 && index_.addAll(version) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotInserted, kModule, kLineNotAdded) << objectHandle(version.get()) << objectHandle(this);
    return -1;
}

// A null member is refused as a null argument; a member of another class only with 112156.
int ConfigVersionList_proxy::removeMember(const ControlledObject& member) {
    const ConfigVersion version = member.isNull()
                                      ? ConfigVersion()
                                      : handleAs<ConfigVersion>(member);
    const bool refused = member.isNull() ? refusedNull(version) : version.isNull();
    // For a null member refusedNull has already answered true, so neither modify nor the index is
    // asked. Otherwise modify comes first, so a refused change leaves the index untouched. A
    // version that is not in the index ends in the message below too. On success the version only
    // leaves the index; nothing here deletes its row.
    if (!refused && modify() == 0 && index_.removeAll(version) == 0) return 0;
    raiseServerError(kMessageNotRemoved, kModule, kLineNotRemoved) << objectHandle(member.get())
                                                                    << objectHandle(this);
    return -1;
}

ConfigVersionList ConfigVersionList_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(ORB_typedProxy<ConfigVersionList_proxy>(ConfigVersionList_classInfo, rowIdentifier(row)),
                         row);
}

ConfigVersionList ConfigVersionList_proxy::handleFromRow(ConfigVersionList_proxy* proxy, const DatabaseObject& row) {
    // A null proxy skips the row and yields a null handle. Otherwise takeRow is given the row
    // before the handle is made, so the caller receives the list with the row already offered to
    // it.
    if (proxy != nullptr) proxy->takeRow(row);
    return ConfigVersionList(proxy);
}

// The row code generated from the description (repository/generated/ConfigVersionList.orb).
#include "repository/rows/ConfigVersionList_row.inc"
