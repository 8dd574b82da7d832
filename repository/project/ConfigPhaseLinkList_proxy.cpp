// The phase link lists of configuration versions (module cnfphlinkl). See
// repository/project/ConfigPhaseLinkList_proxy.h.
#include "repository/project/ConfigPhaseLinkList_proxy.h"

#include "base/String.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/core/MemberLoading.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"

#include <cstdint>

namespace {

constexpr char kModule[] = "cnfphlinkl";
constexpr char kTableBase[] = "cnfphlinkl";

// The aliases and the WHERE pieces, blanks included, as the SELECT has always sent them.
constexpr char kLinkAlias[] = "link";
constexpr char kPhaseAlias[] = "phase";
constexpr char kPhaseVersionAlias[] = "phasev";
constexpr char kOwnerCondition[] = "link.c_configv = ";
constexpr char kPhaseOfLink[] = "and phase.c_id     = link.c_phase";
constexpr char kPhaseVersionOfLink[] = "and phasev.c_id    = link.c_phasev";

constexpr int kMessageListText = 112005;
constexpr int kMessageNotRead = 112159;
constexpr int kMessageNotInserted = 112147;
constexpr int kMessageNotRemoved = 112156;

// The lines of the raising sites.
constexpr int kLineNotRead = 181;
constexpr int kLineNotRemoved = 227;
constexpr int kLineNotInserted = 244;

ConfigPhaseLink asLink(ORB_proxy* proxy) {
    return ConfigPhaseLink::narrow(ORB_object(proxy));
}

ControlledObject asMember(const ConfigPhaseLink& link) {
    return ControlledObject(static_cast<ControlledObject_proxy*>(link.get()));
}

// The phase of a link forgets its selected version, and its systems theirs (through the
// phase's count of selection changes).
void forgetSelections(const Phase& phase) {
    Phase_proxy* proxy = phase.get();
    if (proxy != nullptr) proxy->selectionChanged();
}

}  // namespace

ConfigPhaseLinkList_proxy::ConfigPhaseLinkList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      LinkList_proxy(id),
      versions_(&ConfigPhaseLink_proxy::phaseVersionKey),
      phases_(&ConfigPhaseLink_proxy::phaseKey),
      names_(&ConfigPhaseLink_proxy::phaseNameKey, &ConfigPhaseLink_proxy::phaseTypeKey) {
    linkIndexes();
}

ConfigPhaseLinkList_proxy::ConfigPhaseLinkList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      LinkList_proxy(row, 0),
      versions_(&ConfigPhaseLink_proxy::phaseVersionKey),
      phases_(&ConfigPhaseLink_proxy::phaseKey),
      names_(&ConfigPhaseLink_proxy::phaseNameKey, &ConfigPhaseLink_proxy::phaseTypeKey) {
    linkIndexes();
    if (read != 0) readRow(row);
}

ConfigPhaseLinkList_proxy::ConfigPhaseLinkList_proxy(const ConfigVersion& owner)
    : LinkList_proxy(ConfigPhaseLinkList_classInfo,
                     ControlledObject(static_cast<ControlledObject_proxy*>(owner.get()))),
      versions_(&ConfigPhaseLink_proxy::phaseVersionKey),
      phases_(&ConfigPhaseLink_proxy::phaseKey),
      names_(&ConfigPhaseLink_proxy::phaseNameKey, &ConfigPhaseLink_proxy::phaseTypeKey) {
    linkIndexes();
}

ConfigPhaseLinkList_proxy::~ConfigPhaseLinkList_proxy() = default;

// Each index goes directly behind the head, so the last linked is asked first: a second link
// of one phase (or of one phase version, which has that phase) is refused by the phase index.
void ConfigPhaseLinkList_proxy::linkIndexes() {
    names_.link(&versions_);
    phases_.link(&versions_);
}

const char* ConfigPhaseLinkList_proxy::tableBaseName() {
    return kTableBase;
}

void ConfigPhaseLinkList_proxy::describeColumns(DatabaseObject& row) {
    ControlledList_proxy::describeColumns(row);
}

ConfigPhaseLinkList ConfigPhaseLinkList_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(ORB_typedProxy<ConfigPhaseLinkList_proxy>(ConfigPhaseLinkList_classInfo, rowIdentifier(row)),
                         row);
}

ConfigPhaseLinkList ConfigPhaseLinkList_proxy::handleFromRow(ConfigPhaseLinkList_proxy* proxy,
                                                             const DatabaseObject& row) {
    if (proxy == nullptr) return ConfigPhaseLinkList();
    if (proxy->stateWord() == kNotFetched || proxy->stateWord() == kStale) {
        proxy->readRow(row);
        proxy->touchCache();
    }
    return ConfigPhaseLinkList(proxy);
}

FullName ConfigPhaseLinkList_proxy::listFullName(const ConfigVersion& configVersion) {
    FullName text(kMessageListText);
    text << objectHandle(configVersion.get());
    return text;
}

String ConfigPhaseLinkList_proxy::fullName() {
    return listFullName(configVersion()).text();
}

void ConfigPhaseLinkList_proxy::clearCache() {
    LinkList_proxy::clearCache();
    versions_.clearAll();
}

String ConfigPhaseLinkList_proxy::tableName() {
    return tableText(kTableBase, id());
}

TableOwner* ConfigPhaseLinkList_proxy::tableOwner() {
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

ConfigVersion ConfigPhaseLinkList_proxy::configVersion() {
    const ControlledObject holder = owner();
    return ConfigVersion::narrow(ORB_object(static_cast<ORB_proxy*>(holder.get())));
}

Project ConfigPhaseLinkList_proxy::project() {
    ConfigVersion_proxy* holder = loadedProxy(configVersion());
    return holder == nullptr ? Project() : holder->project();
}

ORB_Sequence<PhaseVersion> ConfigPhaseLinkList_proxy::phaseVersions() {
    const ORB_Sequence<ConfigPhaseLink> held = readable() ? versions_.elements() : ORB_Sequence<ConfigPhaseLink>();
    ORB_Sequence<PhaseVersion> all(static_cast<unsigned>(held.length));
    for (int32_t i = 0; i < held.length; ++i) {
        *all.at(all.length, 1) = ConfigPhaseLink_proxy::phaseVersionKey(held[i])->value();
    }
    return all;
}

ORB_Sequence<ControlledObject> ConfigPhaseLinkList_proxy::members() {
    return readable() ? asControlledObjects(versions_.elements()) : ORB_Sequence<ControlledObject>();
}

// The walk ends where the configuration version finds no further phase version: at the end of
// the chain, or after the chain's own message when it comes back to a phase.
ORB_Sequence<ConfigPhaseLink> ConfigPhaseLinkList_proxy::phaseVersionLinks() {
    ORB_Sequence<ConfigPhaseLink> ordered;
    if (!readable()) return ordered;
    const ConfigVersion owner = configVersion();
    ConfigVersion_proxy* holder = loadedProxy(owner);
    if (holder == nullptr) return ordered;
    for (PhaseVersion at = holder->firstPhaseVersion(); !at.isNull(); at = at.get()->next(owner)) {
        const ConfigPhaseLink link = versions_.find(at);
        if (!link.isNull()) *ordered.at(ordered.length, 1) = link;
    }
    return ordered;
}

ConfigPhaseLink ConfigPhaseLinkList_proxy::find(const PhaseVersion& version) {
    return readable() ? versions_.find(version) : ConfigPhaseLink();
}

ConfigPhaseLink ConfigPhaseLinkList_proxy::find(const Phase& phase) {
    return readable() ? phases_.find(phase) : ConfigPhaseLink();
}

ConfigPhaseLink ConfigPhaseLinkList_proxy::find(const String& name, const PhaseType& type) {
    return readable() ? names_.find(removeWhiteSpace(name, Phase_proxy::kMaxNameLength), type) : ConfigPhaseLink();
}

ORB_Sequence<LinkObject> ConfigPhaseLinkList_proxy::links() {
    if (ensureLoaded() != 0) return ORB_Sequence<LinkObject>();
    const ORB_Sequence<ConfigPhaseLink> held = versions_.elements();
    ORB_Sequence<LinkObject> all(static_cast<unsigned>(held.length));
    for (int32_t i = 0; i < held.length; ++i) {
        *all.at(all.length, 1) = LinkObject(static_cast<LinkObject_proxy*>(held[i].get()));
    }
    return all;
}

LinkObject ConfigPhaseLinkList_proxy::findLink(const Version& version) {
    const PhaseVersion held = PhaseVersion::narrow(ORB_object(static_cast<ORB_proxy*>(version.get())));
    PhaseVersion_proxy* proxy = loadedProxy(held);
    if (proxy == nullptr) return LinkObject();
    const ConfigPhaseLink found = find(proxy->phase());
    return LinkObject(static_cast<LinkObject_proxy*>(found.get()));
}

int ConfigPhaseLinkList_proxy::refuse(int message, int line, const RepositoryObject& member) {
    raiseServerError(message, kModule, line) << member << objectHandle(this);
    return -1;
}

int ConfigPhaseLinkList_proxy::insertLink(const LinkObject& link) {
    const ConfigPhaseLink member = asLink(link.get());
    if (member.isNull() || insert(asMember(member)) != 0 || versions_.addAll(member) != 0) {
        return refuse(kMessageNotInserted, kLineNotInserted, objectHandle(link.get()));
    }
    ConfigPhaseLink_proxy* held = member.get();
    forgetSelections(held->phase());
    Version_proxy* version = loadedProxy(held->linkedVersion());
    if (version != nullptr) version->setCurrentContext(held->configVersion());
    return 0;
}

int ConfigPhaseLinkList_proxy::removeLink(const LinkObject& link) {
    return removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(link.get())));
}

int ConfigPhaseLinkList_proxy::removeMember(const ControlledObject& member) {
    const ConfigPhaseLink link = asLink(member.get());
    if (link.isNull() || ControlledList_proxy::removeMember(member) != 0 || versions_.removeAll(link) != 0) {
        return refuse(kMessageNotRemoved, kLineNotRemoved, objectHandle(member.get()));
    }
    forgetSelections(link.get()->phase());
    Version_proxy* version = loadedProxy(link.get()->linkedVersion());
    if (version != nullptr) version->clearCurrentContext();
    return 0;
}

LinkObject ConfigPhaseLinkList_proxy::createLink(const Version& owner, const Version& version,
                                                 LinkObject::LinkStatus status) {
    const ConfigVersion holder = ConfigVersion::narrow(ORB_object(static_cast<ORB_proxy*>(owner.get())));
    const PhaseVersion held = PhaseVersion::narrow(ORB_object(static_cast<ORB_proxy*>(version.get())));
    if (holder.isNull() || held.isNull()) return LinkObject();
    const LinkObject made(new ConfigPhaseLink_proxy(holder, held, status));
    if (made->create() != 0 || insertLink(made) != 0) return LinkObject();
    return made;
}

int ConfigPhaseLinkList_proxy::load() {
    const int before = stateWord();
    return withMembers(before, LinkList_proxy::load());
}

int ConfigPhaseLinkList_proxy::reload() {
    const int before = stateWord();
    return withMembers(before, LinkList_proxy::reload());
}

int ConfigPhaseLinkList_proxy::withMembers(int before, int after) {
    if (after != kPresent || (before != kNotFetched && before != kStale)) return after;
    return loadMembers() == 0 ? kPresent : kNotFetched;
}

int ConfigPhaseLinkList_proxy::loadMembers() {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    versions_.clearAll();
    if (selectMembers() != 0) return -1;
    return level.commit();
}

// The objects of each row are made present first (phase, phase version), so that filing the
// link asks no statement of its own. A link an index refuses stays out, with the index's
// message; the others are read on.
int ConfigPhaseLinkList_proxy::selectMembers() {
    TableOwner* tables = tableOwner();
    if (tables == nullptr) return notRead();
    const int tableId = static_cast<int>(tables->tableId());
    DatabaseObject linkRow;
    DatabaseObject phaseRow;
    DatabaseObject versionRow;
    ConfigPhaseLink_proxy::describeColumns(linkRow);
    Phase_proxy::describeColumns(phaseRow);
    PhaseVersion_proxy::describeColumns(versionRow);
    const String links = ::tableName(ConfigPhaseLink_proxy::tableBaseName(), tableId);
    const String phases = ::tableName(Phase_proxy::tableBaseName(), tableId);
    const String versions = ::tableName(PhaseVersion_proxy::tableBaseName(), tableId);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(linkRow, kLinkAlias);
    db.selectRow(phaseRow, kPhaseAlias);
    db.selectRow(versionRow, kPhaseVersionAlias);
    db.from(links.chars(), kLinkAlias);
    db.from(phases.chars(), kPhaseAlias);
    db.from(versions.chars(), kPhaseVersionAlias);
    db.where(kOwnerCondition, handleId(configVersion()));
    db.where(kPhaseOfLink);
    db.where(kPhaseVersionOfLink);
    while (db.fetch(query) == 0) {
        phaseRow.rewind();
        versionRow.rewind();
        linkRow.rewind();
        Phase_proxy::fromRow(phaseRow);
        PhaseVersion_proxy::fromRow(versionRow);
        const ConfigPhaseLink link = ConfigPhaseLink_proxy::fromRow(linkRow);
        if (!link.isNull()) versions_.addAll(link);
    }
    return db.status() >= 0 ? 0 : notRead();
}

int ConfigPhaseLinkList_proxy::notRead() {
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << objectHandle(this);
    return -1;
}
