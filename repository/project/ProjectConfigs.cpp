// The configurations and configuration versions of a project (module project). See
// repository/project/ProjectConfigs.h.
#include "repository/project/ProjectConfigs.h"

#include "base/ExceptionHandler.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/project/ConfigList_proxy.h"
#include "repository/project/ConfigVersionList_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/HeldLoaded.h"
#include "repository/project/Project_proxy.h"

namespace {

// How messages name a configuration of that name.
String configText(const String& name) {
    FullName text(kMessageConfigText);
    text << name;
    return text.text();
}

}  // namespace

// Callers turn the null list into their own empty answer. A refused project and one without a
// match therefore look alike, unless the caller compares the error count before and after.
ConfigList ProjectConfigs::operableConfigList() {
    if (project_.requireOperable() != 0 || project_.ensureLoaded() != 0) return ConfigList();
    return heldLoaded(project_.configList());
}

ORB_Sequence<Config> ProjectConfigs::configs() {
    const ConfigList list = operableConfigList();
    return list.isNull() ? ORB_Sequence<Config>() : list.get()->configs();
}

Config ProjectConfigs::findConfig(const String& name) {
    const ConfigList list = operableConfigList();
    return list.isNull() ? Config() : list.get()->find(name);
}

// The name is cleaned before anything uses it, so the lookup, the new configuration and the
// messages agree on one spelling: "my config" is handled as "myconfig".
Config ProjectConfigs::createConfig(const String& name) {
    if (project_.requireOperable() != 0) return Config();
    const String clean = removeWhiteSpace(name, Project_proxy::kMaxNameLength);
    TransactionOnLevel level;
    if (level.begin() != 0) return Config();
    const Config made = createConfigSteps(clean);
    if (made.isNull() || level.commit() != 0) return Config();
    return made;
}

Config ProjectConfigs::createConfigSteps(const String& clean) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // find answers null both for a free name and for a failed lookup; only a grown error count
    // tells them apart. Without it a failed lookup would pass for a free name and a second
    // configuration could be created under it.
    const int before = errors.count();
    const ConfigList list = heldLoaded(project_.configList());
    const Config found = list.isNull() ? Config() : list.get()->find(clean);
    if (errors.count() > before || list.isNull()) {
        raiseServerError(kMessageNotCreated, kModule, kLineConfigLookup) << configText(clean);
        return Config();
    }
    if (!found.isNull()) {
        // Two messages are raised: first the reason, then the closing one that names the
        // configuration not created.
        raiseServerError(kMessageExists, kModule, kLineConfigExists);
        raiseServerError(kMessageNotCreated, kModule, kLineConfigExistsClose) << configText(clean);
        return Config();
    }
    const Config made(new Config_proxy(Project(&project_), clean));
    // The configuration is created before it enters the list, so a failed create leaves nothing in
    // the list. If add fails instead, the null result keeps createConfig from committing its
    // level.
    if (made.get()->create() != 0) return Config();
    if (list.get()->add(made) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineConfigInsert) << configText(clean);
        return Config();
    }
    return made;
}

ORB_Sequence<ConfigVersion> ProjectConfigs::configVersions() {
    if (project_.ensureLoaded() != 0 || project_.requireOperable() != 0) return ORB_Sequence<ConfigVersion>();
    const ConfigList held = project_.configList();
    ConfigList_proxy* list = loadedProxy(held);
    // The versions are read straight from their table and not through the list, so the read
    // permission on the list has to be tested here.
    if (list == nullptr || list->checkPermission(Controlled::Read) != 0) return ORB_Sequence<ConfigVersion>();
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<ConfigVersion>();
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    const ORB_Sequence<ConfigVersion> found = selectConfigVersions();
    // An empty sequence is a valid answer for a project without versions, so failure is told by
    // the error count. An error raised while a row is turned into a version also discards the
    // whole result.
    if (errors.count() > before || level.commit() != 0) return ORB_Sequence<ConfigVersion>();
    return found;
}

// One select covers the versions of all configurations. The same row object receives each record
// in turn, so fromRow has to build the version before the next fetch overwrites it.
ORB_Sequence<ConfigVersion> ProjectConfigs::selectConfigVersions() {
    const String table = ::tableName(ConfigVersion_proxy::tableBaseName(), project_.TableOwner::tableId());
    DatabaseObject row;
    ConfigVersion_proxy::describeColumns(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    ORB_Sequence<ConfigVersion> found;
    while (db.fetch(query) == 0) {
        *found.at(found.length, 1) = ConfigVersion_proxy::fromRow(row);
    }
    // A negative status means that the loop ended on an error and not at the last row; the partial
    // list is then not returned.
    if (db.status() >= 0) return found;
    FullName text(kMessageConfigVersionsText);
    text << project_.fullName();
    raiseServerError(kMessageNotRead, kModule, kLineConfigVersionsRead) << text.text();
    return ORB_Sequence<ConfigVersion>();
}

// Goes from the list to the configuration, to its version list and to the number, testing each
// stage for null before using it. A missing configuration and a missing version both end as a null
// handle.
ConfigVersion ProjectConfigs::findConfigVersion(const String& name, const VersionNumber& nr) {
    const ConfigList list = operableConfigList();
    const Config config = list.isNull() ? Config() : list.get()->find(name);
    Config_proxy* found = loadedProxy(config);
    const ConfigVersionList versions = found == nullptr ? ConfigVersionList() : found->configVersionList();
    ConfigVersionList_proxy* inList = loadedProxy(versions);
    return inList == nullptr ? ConfigVersion() : inList->find(nr);
}

ConfigVersion ProjectConfigs::createConfigVersion(const Config& config) {
    if (project_.requireOperable() != 0) return ConfigVersion();
    TransactionOnLevel level;
    if (level.begin() != 0) return ConfigVersion();
    // With no configuration to name, the closing message is built with an empty name.
    if (refusedNull(config)) {
        raiseServerError(kMessageNotCreated, kModule, kLineNullConfigClose) << configText(String());
        return ConfigVersion();
    }
    Config_proxy* proxy = loadedProxy(config);
    // Ownership is judged by the address of the project object, not by name or identifier, so the
    // configuration must lead back to this very object.
    if (proxy->project().get() != &project_) {
        raiseServerError(kMessageOtherProject, kModule, kLineOtherProject) << objectHandle(proxy);
        raiseServerError(kMessageNotCreated, kModule, kLineOtherProjectClose) << objectHandle(proxy);
        return ConfigVersion();
    }
    const ConfigVersion made = proxy->createVersion();
    if (made.isNull() || level.commit() != 0) return ConfigVersion();
    return made;
}

ConfigVersion ProjectConfigs::createConfigVersion(const String& name) {
    if (project_.requireOperable() != 0) return ConfigVersion();
    // This level spans the lookup, a configuration made on the way and its version. createConfig
    // and createConfigVersion open levels of their own inside it, so if the version fails, this
    // outer level is not committed although createConfig has already committed its own.
    TransactionOnLevel level;
    if (level.begin() != 0) return ConfigVersion();
    const ConfigVersion made = createConfigVersionSteps(name);
    if (made.isNull() || level.commit() != 0) return ConfigVersion();
    return made;
}

// The three operations through the project's own virtual table.
ConfigVersion ProjectConfigs::createConfigVersionSteps(const String& name) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    const int before = errors.count();
    Config config = findConfig(name);
    // Must come before the null test below: a failed lookup also gives null and would otherwise
    // lead to creating a configuration that may already exist.
    if (errors.count() > before) {
        raiseServerError(kMessageNotCreated, kModule, kLineConfigVersionLookup) << configText(name);
        return ConfigVersion();
    }
    if (config.isNull()) config = createConfig(name);
    if (config.isNull()) return ConfigVersion();
    return createConfigVersion(config);
}

int ProjectConfigs::remove(const ConfigVersion& configVersion) {
    if (project_.ensureLoaded() != 0 || project_.requireOperable() != 0 || refusedNull(configVersion)) return -1;
    ConfigVersion_proxy* version = loadedProxy(configVersion);
    // Tested before the level begins, so a refusal opens no transaction. As elsewhere, the reason
    // is raised first and the closing message with version and project follows.
    if (version->isLeaf() == 0) {
        raiseServerError(kMessageNotLeaf, kModule, kLineNotLeaf) << objectHandle(version);
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineNotLeafClose) << objectHandle(version) << project_.fullName();
        return -1;
    }
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    // The owning configuration does the removal. Its handle stays in a local variable for as long
    // as the raw pointer taken from it is used.
    const Config config = version->config();
    Config_proxy* owner = loadedProxy(config);
    if (owner == nullptr || owner->removeVersion(Version(version), 0) != 0) {
        raiseServerError(kMessageLinkNotRemoved, kModule, kLineNotRemoved) << objectHandle(version) << project_.fullName();
        return -1;
    }
    return level.commit() == 0 ? 0 : -1;
}
