// The system link lists of phase versions (module phsyslinkl). See
// repository/project/PhaseSystemLinkList_proxy.h.
#include "repository/project/PhaseSystemLinkList_proxy.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/FileTypeNames.h"
#include "database/TableName.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_object.h"
#include "repository/project/System_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/SystemKeyCalls.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/core/MemberLoading.h"
#include "repository/files/Item_proxy.h"
#include "repository/files/RowKinds.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

#include <cstdint>
#include <vector>

namespace {

constexpr char kModule[] = "phsyslinkl";
constexpr char kTableBase[] = "phsyslinkl";
constexpr char kSystemTableBase[] = "system";
constexpr char kSystemVersionTableBase[] = "systemv";
constexpr char kSystemKind[] = "System";
constexpr char kSystemVersionKind[] = "SystemVersion";

// The aliases and the WHERE pieces, blanks included, as the SELECT has always sent them.
constexpr char kLinkAlias[] = "link";
constexpr char kSystemAlias[] = "system";
constexpr char kSystemVersionAlias[] = "systemv";
constexpr char kItemAlias[] = "item";
constexpr char kOwnerCondition[] = "link.c_phasev  = ";
constexpr char kSystemOfLink[] = "and system.c_id    = link.c_system";
constexpr char kSystemVersionOfLink[] = "and systemv.c_id   = link.c_systemv";
constexpr char kItemOfSystem[] = "and item.c_id      = system.c_item";

constexpr int kMessageListText = 112040;
constexpr int kMessageNotRead = 112159;
constexpr int kMessageNotInserted = 112147;
constexpr int kMessageNotRemoved = 112156;

// The lines of the raising sites.
constexpr int kLineNotRead = 196;
constexpr int kLineNotInserted = 257;
constexpr int kLineNotRemoved = 273;

PhaseSystemLink asLink(ORB_proxy* proxy) {
    return PhaseSystemLink::narrow(ORB_object(proxy));
}

ControlledObject asMember(const PhaseSystemLink& link) {
    return ControlledObject(static_cast<ControlledObject_proxy*>(link.get()));
}

// The system of a link forgets its selected version; nothing for a system without the keys.
void forgetSelection(const System& system) {
    SystemKeyCalls* keys = callsOf<SystemKeyCalls>(system);
    if (keys != nullptr) keys->forgetSelectionCache();
}

}  // namespace

PhaseSystemLinkList_proxy::PhaseSystemLinkList_proxy(const OBID& id)
    : RepositoryObject_proxy(id, kNotFetched),
      LinkList_proxy(id),
      versions_(&PhaseSystemLink_proxy::systemVersionKey),
      systems_(&PhaseSystemLink_proxy::systemKey),
      names_(&PhaseSystemLink_proxy::systemNameKey, &PhaseSystemLink_proxy::systemTypeKey),
      items_(&PhaseSystemLink_proxy::systemItemKey, &PhaseSystemLink_proxy::systemTypeKey) {
    linkIndexes();
}

PhaseSystemLinkList_proxy::PhaseSystemLinkList_proxy(const DatabaseObject& row, int read)
    : RepositoryObject_proxy(row),
      LinkList_proxy(row, 0),
      versions_(&PhaseSystemLink_proxy::systemVersionKey),
      systems_(&PhaseSystemLink_proxy::systemKey),
      names_(&PhaseSystemLink_proxy::systemNameKey, &PhaseSystemLink_proxy::systemTypeKey),
      items_(&PhaseSystemLink_proxy::systemItemKey, &PhaseSystemLink_proxy::systemTypeKey) {
    linkIndexes();
    if (read != 0) readRow(row);
}

PhaseSystemLinkList_proxy::PhaseSystemLinkList_proxy(const PhaseVersion& owner)
    : LinkList_proxy(PhaseSystemLinkList_classInfo,
                     ControlledObject(static_cast<ControlledObject_proxy*>(owner.get()))),
      versions_(&PhaseSystemLink_proxy::systemVersionKey),
      systems_(&PhaseSystemLink_proxy::systemKey),
      names_(&PhaseSystemLink_proxy::systemNameKey, &PhaseSystemLink_proxy::systemTypeKey),
      items_(&PhaseSystemLink_proxy::systemItemKey, &PhaseSystemLink_proxy::systemTypeKey) {
    linkIndexes();
}

PhaseSystemLinkList_proxy::~PhaseSystemLinkList_proxy() = default;

// Each index goes directly behind the head, so the last linked is asked first: a second
// version of one system is refused by the system index.
void PhaseSystemLinkList_proxy::linkIndexes() {
    items_.link(&versions_);
    names_.link(&versions_);
    systems_.link(&versions_);
}

const char* PhaseSystemLinkList_proxy::tableBaseName() {
    return kTableBase;
}

void PhaseSystemLinkList_proxy::describeColumns(DatabaseObject& row) {
    ControlledList_proxy::describeColumns(row);
}

PhaseSystemLinkList PhaseSystemLinkList_proxy::fromRow(const DatabaseObject& row) {
    return handleFromRow(ORB_typedProxy<PhaseSystemLinkList_proxy>(PhaseSystemLinkList_classInfo, rowIdentifier(row)),
                         row);
}

PhaseSystemLinkList PhaseSystemLinkList_proxy::handleFromRow(PhaseSystemLinkList_proxy* proxy,
                                                             const DatabaseObject& row) {
    if (proxy == nullptr) return PhaseSystemLinkList();
    if (proxy->stateWord() == kNotFetched || proxy->stateWord() == kStale) {
        proxy->readRow(row);
        proxy->touchCache();
    }
    return PhaseSystemLinkList(proxy);
}

FullName PhaseSystemLinkList_proxy::listFullName(const PhaseVersion& phaseVersion) {
    FullName text(kMessageListText);
    text << objectHandle(phaseVersion.get());
    return text;
}

String PhaseSystemLinkList_proxy::fullName() {
    return listFullName(phaseVersion()).text();
}

void PhaseSystemLinkList_proxy::clearCache() {
    LinkList_proxy::clearCache();
    versions_.clearAll();
}

String PhaseSystemLinkList_proxy::tableName() {
    return tableText(kTableBase, id());
}

TableOwner* PhaseSystemLinkList_proxy::tableOwner() {
    Project_proxy* tables = loadedProxy(project());
    return tables == nullptr ? nullptr : tables->tableOwner();
}

PhaseVersion PhaseSystemLinkList_proxy::phaseVersion() {
    const ControlledObject holder = owner();
    return PhaseVersion::narrow(ORB_object(static_cast<ORB_proxy*>(holder.get())));
}

Project PhaseSystemLinkList_proxy::project() {
    PhaseVersion_proxy* holder = loadedProxy(phaseVersion());
    return holder == nullptr ? Project() : holder->project();
}

ORB_Sequence<PhaseSystemLink> PhaseSystemLinkList_proxy::phaseSystemLinks() {
    return readable() ? versions_.elements() : ORB_Sequence<PhaseSystemLink>();
}

ORB_Sequence<SystemVersion> PhaseSystemLinkList_proxy::systemVersions() {
    const ORB_Sequence<PhaseSystemLink> held = phaseSystemLinks();
    ORB_Sequence<SystemVersion> all(static_cast<unsigned>(held.length));
    for (int32_t i = 0; i < held.length; ++i) {
        *all.at(all.length, 1) = PhaseSystemLink_proxy::systemVersionKey(held[i])->value();
    }
    return all;
}

ORB_Sequence<ControlledObject> PhaseSystemLinkList_proxy::members() {
    return asControlledObjects(phaseSystemLinks());
}

PhaseSystemLink PhaseSystemLinkList_proxy::find(const SystemVersion& version) {
    return readable() ? versions_.find(version) : PhaseSystemLink();
}

PhaseSystemLink PhaseSystemLinkList_proxy::find(const System& system) {
    return readable() ? systems_.find(system) : PhaseSystemLink();
}

PhaseSystemLink PhaseSystemLinkList_proxy::find(const String& name, const SystemType& type) {
    String itemName;
    if (Item_proxy::checkName(name, itemName) != 0) return PhaseSystemLink();
    return readable() ? names_.find(itemName, type) : PhaseSystemLink();
}

PhaseSystemLink PhaseSystemLinkList_proxy::find(const Item& item, const SystemType& type) {
    return readable() ? items_.find(item, type) : PhaseSystemLink();
}

ORB_Sequence<LinkObject> PhaseSystemLinkList_proxy::links() {
    if (ensureLoaded() != 0) return ORB_Sequence<LinkObject>();
    const ORB_Sequence<PhaseSystemLink> held = versions_.elements();
    std::vector<bool> documents;
    for (int32_t i = 0; i < held.length; ++i) {
        const System system = PhaseSystemLink_proxy::systemKey(held[i])->value();
        System_proxy* proxy = loadedProxy(system);
        documents.push_back(proxy != nullptr && FileTypeNames::isDocumentKind(proxy->type()));
    }
    ORB_Sequence<LinkObject> all(static_cast<unsigned>(held.length));
    for (bool documentPass : {true, false}) {
        for (int32_t i = 0; i < held.length; ++i) {
            if (documents[static_cast<std::size_t>(i)] != documentPass) continue;
            *all.at(all.length, 1) = LinkObject(static_cast<LinkObject_proxy*>(held[i].get()));
        }
    }
    return all;
}

LinkObject PhaseSystemLinkList_proxy::findLink(const Version& version) {
    const SystemVersion held = SystemVersion::narrow(ORB_object(static_cast<ORB_proxy*>(version.get())));
    SystemVersion_proxy* proxy = loadedProxy(held);
    if (proxy == nullptr) return LinkObject();
    const PhaseSystemLink found = find(proxy->system());
    return LinkObject(static_cast<LinkObject_proxy*>(found.get()));
}

int PhaseSystemLinkList_proxy::refuse(int message, int line, const RepositoryObject& member) {
    raiseServerError(message, kModule, line) << member << objectHandle(this);
    return -1;
}

int PhaseSystemLinkList_proxy::insertLink(const LinkObject& link) {
    const PhaseSystemLink member = asLink(link.get());
    if (member.isNull() || insert(asMember(member)) != 0 || versions_.addAll(member) != 0) {
        return refuse(kMessageNotInserted, kLineNotInserted, objectHandle(link.get()));
    }
    PhaseSystemLink_proxy* held = member.get();
    forgetSelection(held->system());
    Version_proxy* version = loadedProxy(held->linkedVersion());
    PhaseVersion_proxy* owner = loadedProxy(phaseVersion());
    if (version != nullptr) {
        version->setCurrentContext(owner == nullptr ? ConfigVersion() : owner->currentContext());
    }
    return 0;
}

int PhaseSystemLinkList_proxy::removeLink(const LinkObject& link) {
    return removeMember(ControlledObject(static_cast<ControlledObject_proxy*>(link.get())));
}

int PhaseSystemLinkList_proxy::removeMember(const ControlledObject& member) {
    const PhaseSystemLink link = asLink(member.get());
    if (link.isNull() || ControlledList_proxy::removeMember(member) != 0 || versions_.removeAll(link) != 0) {
        return refuse(kMessageNotRemoved, kLineNotRemoved, objectHandle(member.get()));
    }
    forgetSelection(link.get()->system());
    Version_proxy* version = loadedProxy(link.get()->linkedVersion());
    if (version != nullptr) version->clearCurrentContext();
    return 0;
}

LinkObject PhaseSystemLinkList_proxy::createLink(const Version& owner, const Version& version,
                                                 LinkObject::LinkStatus status) {
    const PhaseVersion holder = PhaseVersion::narrow(ORB_object(static_cast<ORB_proxy*>(owner.get())));
    const SystemVersion held = SystemVersion::narrow(ORB_object(static_cast<ORB_proxy*>(version.get())));
    if (refusedNull(holder) || refusedNull(held)) return LinkObject();
    const LinkObject made(new PhaseSystemLink_proxy(holder, held, status));
    if (made->create() != 0 || insertLink(made) != 0) return LinkObject();
    return made;
}

int PhaseSystemLinkList_proxy::load() {
    const int before = stateWord();
    return withMembers(before, LinkList_proxy::load());
}

int PhaseSystemLinkList_proxy::reload() {
    const int before = stateWord();
    return withMembers(before, LinkList_proxy::reload());
}

int PhaseSystemLinkList_proxy::withMembers(int before, int after) {
    if (after != kPresent || (before != kNotFetched && before != kStale)) return after;
    return loadMembers() == 0 ? kPresent : kNotFetched;
}

int PhaseSystemLinkList_proxy::loadMembers() {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    versions_.clearAll();
    if (selectMembers() != 0) return -1;
    return level.commit();
}

// The objects of each row are made present first (system, system version, item), so that
// filing the link asks no statement of its own.
int PhaseSystemLinkList_proxy::selectMembers() {
    const RowKinds::Kind systemKind = RowKinds::find(kSystemKind);
    const RowKinds::Kind versionKind = RowKinds::find(kSystemVersionKind);
    TableOwner* tables = tableOwner();
    if (!systemKind.isSet() || !versionKind.isSet() || tables == nullptr) {
        return notRead();
    }
    const int tableId = static_cast<int>(tables->tableId());
    DatabaseObject linkRow;
    DatabaseObject systemRow;
    DatabaseObject versionRow;
    DatabaseObject itemRow;
    PhaseSystemLink_proxy::describeColumns(linkRow);
    systemKind.describeColumns(systemRow);
    versionKind.describeColumns(versionRow);
    Item_proxy::describeColumns(itemRow);
    const String links = ::tableName(PhaseSystemLink_proxy::tableBaseName(), tableId);
    const String systems = ::tableName(kSystemTableBase, tableId);
    const String versions = ::tableName(kSystemVersionTableBase, tableId);
    const String items = ::tableName(Item_proxy::tableBaseName(), tableId);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(linkRow, kLinkAlias);
    db.selectRow(systemRow, kSystemAlias);
    db.selectRow(versionRow, kSystemVersionAlias);
    db.selectRow(itemRow, kItemAlias);
    db.from(links.chars(), kLinkAlias);
    db.from(systems.chars(), kSystemAlias);
    db.from(versions.chars(), kSystemVersionAlias);
    db.from(items.chars(), kItemAlias);
    db.where(kOwnerCondition, handleId(phaseVersion()));
    db.where(kSystemOfLink);
    db.where(kSystemVersionOfLink);
    db.where(kItemOfSystem);
    while (db.fetch(query) == 0) {
        systemRow.rewind();
        versionRow.rewind();
        itemRow.rewind();
        linkRow.rewind();
        systemKind.fromRow(systemRow);
        versionKind.fromRow(versionRow);
        Item_proxy::fromRow(itemRow);
        const PhaseSystemLink link = PhaseSystemLink_proxy::fromRow(linkRow);
        if (!link.isNull()) versions_.addAll(link);
    }
    return db.status() >= 0 ? 0 : notRead();
}

int PhaseSystemLinkList_proxy::notRead() {
    raiseServerError(kMessageNotRead, kModule, kLineNotRead) << objectHandle(this);
    return -1;
}
