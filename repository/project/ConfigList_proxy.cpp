// The configuration lists of projects (module configl). See
// repository/project/ConfigList_proxy.h.
#include "repository/project/ConfigList_proxy.h"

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
#include "repository/project/Config_proxy.h"
#include "repository/project/Project_proxy.h"

namespace {

// Keeps the configurations of one project in an index by name. Loading reads the list's own row,
// then empties the index and refills it from the rows whose condition names the project, in the
// table that the project's table owner selects. Lookups answer from the index and only when the
// list is readable. Additions and removals pass the base class's step before the index changes,
// and each failure ends in a server error.
constexpr char kConfigListProjectCondition[] = "c_project = ";

}  // namespace

ConfigList_proxy::ConfigList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched), index_(&Config_proxy::nameKey) {}

ConfigList_proxy::ConfigList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row), ControlledList_proxy(row, 0), index_(&Config_proxy::nameKey) {
    if (read != 0) readRow(row);
}

ConfigList_proxy::ConfigList_proxy(const Project& project)
    : RepositoryObject_proxy(ConfigList_classInfo, tableOwnerIdOf(project)),
      ControlledList_proxy(ConfigList_classInfo, widened<ControlledObject>(project), tableOwnerIdOf(project)),
      index_(&Config_proxy::nameKey) {}

ConfigList_proxy::~ConfigList_proxy() = default;

FullName ConfigList_proxy::listFullName(const Project& project) {
    FullName text(kMessageConfigurationsOf);
    text << objectHandle(project.get());
    return text;
}

String ConfigList_proxy::fullName() {
    return listFullName(project()).text();
}

// The base class does not know index_, so it is emptied here as well.
void ConfigList_proxy::clearCache() {
    ControlledList_proxy::clearCache();
    index_.clear();
}

// Null without a project. A project not fetched yet is loaded before it is asked for its table
// owner.
TableOwner* ConfigList_proxy::tableOwner() {
    const Project owner = project();
    if (owner.isNull()) return nullptr;
    if (owner.get()->stateWord() == kNotFetched) owner.get()->ensureLoaded();
    return owner.get()->tableOwner();
}

Project ConfigList_proxy::project() {
    const ControlledObject holder = owner();
    if (holder.isNull()) return Project();
    return handleAs<Project>(holder);
}

// An unreadable list gives an empty sequence, so the result alone does not tell it from a list
// without configurations.
ORB_Sequence<Config> ConfigList_proxy::configs() {
    return readable() ? index_.elements() : ORB_Sequence<Config>();
}

ORB_Sequence<ControlledObject> ConfigList_proxy::members() {
    return asControlledObjects(configs());
}

Config ConfigList_proxy::find(const String& name) {
    if (!readable()) return Config();
    // The search uses the name as removeWhiteSpace leaves it, not as the caller wrote it.
    return index_.find(removeWhiteSpace(name, Config_proxy::kMaxNameLength));
}

// Members are loaded only after the list's own row was read; a failure there returns before
// loadMembers.
int ConfigList_proxy::selectById() {
    if (Persistent_proxy::selectById() != 0) return -1;
    return loadMembers();
}

// Clearing has to go with selecting: selectMembers only adds, so entries of an earlier load would
// clash with their own rows.
int ConfigList_proxy::loadMembers() {
    return loadAfreshInLevel([this] { index_.clear(); }, [this] { return selectMembers(); });
}

// A second row of one name stays out of the index, whose message is on the stack.
int ConfigList_proxy::selectMembers() {
    TableOwner* tables = tableOwner();
    // Without a table owner the id is 0, so the members are then read from the table of id 0.
    const String table = ::tableName(Config_proxy::tableBaseName(), tables == nullptr ? 0 : tables->tableId());
    const auto keep = [this](const Config& config) {
        // The result of addAll is not passed on, so one refused row does not fail the load.
        if (!config.isNull()) index_.addAll(config);
    };
    if (selectMemberRows(&Config_proxy::describeColumns, table, kConfigListProjectCondition, handleId(project()),
                         &Config_proxy::fromRow, keep) == 0) {
        return 0;
    }
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << objectHandle(this);
    return -1;
}

int ConfigList_proxy::add(const Config& config) {
    // The order matters: the index takes the configuration only once insert has succeeded.
    if (!refusedNull(config) && insert(widened<ControlledObject>(config)) == 0 && index_.addAll(config) == 0) return 0;
    raiseServerError(kMessageNotInserted, kModule, kLineNotAdded) << objectHandle(config.get()) << objectHandle(this);
    return -1;
}

int ConfigList_proxy::remove(const Config& config) {
    // modify comes first, so a list that refuses the change keeps its index entry.
    if (!refusedNull(config) && modify() == 0 && index_.removeAll(config) == 0) return 0;
    raiseServerError(kMessageNotRemoved, kModule, kLineNotRemoved) << objectHandle(config.get())
                                                                    << objectHandle(this);
    return -1;
}

int ConfigList_proxy::removeMember(const ControlledObject& member) {
    // A null member goes on as a null Config, so that remove refuses and reports it like its own
    // null argument.
    if (member.isNull()) return remove(Config());
    const Config config = handleAs<Config>(member);
    if (!config.isNull()) return remove(config);
    raiseServerError(kMessageNotRemoved, kModule, kLineNotConfig) << objectHandle(member.get()) << objectHandle(this);
    return -1;
}

ConfigList ConfigList_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(ORB_typedProxy<ConfigList_proxy>(ConfigList_classInfo, rowIdentifier(row)), row);
}

// A null proxy takes no row and yields a handle made from null.
ConfigList ConfigList_proxy::handleFromRow(ConfigList_proxy* proxy, const DatabaseObject& row) {
    if (proxy != nullptr) proxy->takeRow(row);
    return ConfigList(proxy);
}

// The row code generated from the description (repository/generated/ConfigList.orb).
#include "repository/rows/ConfigList_row.inc"
