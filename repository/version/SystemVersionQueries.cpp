// The database questions of a system version (module systemv). See
// repository/version/SystemVersionQueries.h.
#include "repository/version/SystemVersionQueries.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "repository/core/FullName.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/RowKinds.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/version/SystemVersion_proxy.h"

namespace {

constexpr char kModule[] = "systemv";

constexpr char kPhaseLinkTable[] = "phsyslink";
constexpr char kPhaseVersionTable[] = "phasev";
constexpr char kConfigLinkTable[] = "cnfphlink";
constexpr char kConfigVersionTable[] = "configv";
constexpr char kSystemVersionTable[] = "systemv";
constexpr char kPropertyItemTable[] = "propitr";

constexpr char kLinkAlias[] = "link";
constexpr char kPhaseVersionAlias[] = "phasev";
constexpr char kPhaseLinkAlias[] = "psl";
constexpr char kConfigLinkAlias[] = "cpl";
constexpr char kConfigVersionAlias[] = "cnfv";

// The condition texts, blank runs included, as the queries have always sent them.
constexpr char kOfVersion[] = "c_systemv = ";
constexpr char kLinkOfVersion[] = "link.c_systemv = ";
constexpr char kLinkOfVersionAligned[] = "link.c_systemv   = ";
constexpr char kLinkToPhaseVersion[] = "and link.c_phasev  = phasev.c_id";
constexpr char kPhaseVersionOfLink[] = "and phasev.c_id      = link.c_phasev";
constexpr char kPhaseStatusIsNot[] = "and phasev.c_status != ";
constexpr char kPhaseLinkOfVersion[] = "psl.c_systemv = ";
constexpr char kPhaseLinkToConfigLink[] = "and psl.c_phasev  = cpl.c_phasev";
constexpr char kConfigLinkToConfigVersion[] = "and cpl.c_configv = cnfv.c_id";
constexpr char kOfBase[] = "c_basev = ";
constexpr char kFirstOfVersion[] = "l1.c_systemv = ";
constexpr char kSecondOfVersion[] = "and l2.c_systemv = ";
constexpr char kSamePhaseVersion[] = "and l1.c_phasev = l2.c_phasev";
constexpr char kFirstAlias[] = "l1";
constexpr char kSecondAlias[] = "l2";

constexpr char kPhaseVersionColumn[] = "c_phasev";
constexpr char kIdColumn[] = "c_id";
constexpr char kObjectColumn[] = "c_object";
constexpr char kItemColumn[] = "c_item";
constexpr char kCount[] = "count(*)";

constexpr char kPhaseVersionKind[] = "PhaseVersion";
constexpr char kPhaseLinkKind[] = "PhaseSystemLink";
constexpr char kConfigVersionKind[] = "ConfigVersion";

constexpr int kWorking = 1;
constexpr int kDeactivated = 3;
// The status of a fetch that found no (further) row.
constexpr int kNoRow = 100;

// The lines of the raising sites.
constexpr int kLinePhaseLinksNotRead = 740;
constexpr int kLinePhaseVersionsNotRead = 745;
constexpr int kLineDerivedNotRead = 750;
constexpr int kLinePropertyItemsNotRead = 840;
constexpr int kLineFirstLinkNotRead = 930;
constexpr int kLineFirstNonWorkingNotRead = 935;
constexpr int kLineLinkCountNotRead = 940;
constexpr int kLineSeveralContexts = 955;
constexpr int kLineContextNotRead = 960;
constexpr int kLineNoSharedPhaseVersion = 1915;

String textWith(int number, const String& argument) {
    FullName text(number);
    text << argument;
    return text.text();
}

}  // namespace

String SystemVersionQueries::table(const char* base) const {
    return tableText(base, version_.id());
}

void SystemVersionQueries::notRead(int line) {
    raiseServerError(kMessageNotRead, kModule, line)
        << textWith(kMessageLevelVersionsText, persistentObjectText(&version_));
}

void SystemVersionQueries::linksNotRead(int line) {
    raiseServerError(kMessageReferrersUnread, kModule, line) << persistentObjectText(&version_);
}

// Both row layouts are selected side by side; each fetched row makes its phase version known
// before its link, whose phase version then is the present one.
ORB_Sequence<PhaseSystemLink> SystemVersionQueries::phaseVersionLinks() {
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<PhaseSystemLink>();
    const RowKinds::Kind linkKind = RowKinds::find(kPhaseLinkKind);
    const RowKinds::Kind versionKind = RowKinds::find(kPhaseVersionKind);
    if (!linkKind.isSet() || !versionKind.isSet()) {
        notRead(kLinePhaseLinksNotRead);
        return ORB_Sequence<PhaseSystemLink>();
    }
    DatabaseObject linkRow;
    DatabaseObject versionRow;
    linkKind.describeColumns(linkRow);
    versionKind.describeColumns(versionRow);
    const String links = table(kPhaseLinkTable);
    const String versions = table(kPhaseVersionTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(linkRow, kLinkAlias);
    db.selectRow(versionRow, kPhaseVersionAlias);
    db.from(links.chars(), kLinkAlias);
    db.from(versions.chars(), kPhaseVersionAlias);
    db.where(kLinkOfVersion, version_.id());
    db.where(kLinkToPhaseVersion);
    ORB_Sequence<PhaseSystemLink> all;
    bool complete = true;
    while (db.fetch(query) == 0) {
        linkRow.rewind();
        versionRow.rewind();
        const PhaseVersion phaseVersion = handleFromRow<PhaseVersion>(versionKind, versionRow);
        const PhaseSystemLink link = handleFromRow<PhaseSystemLink>(linkKind, linkRow);
        complete = complete && !phaseVersion.isNull() && !link.isNull();
        if (!link.isNull()) *all.at(all.length, 1) = link;
    }
    if (db.status() < 0 || !complete) {
        notRead(kLinePhaseLinksNotRead);
        return ORB_Sequence<PhaseSystemLink>();
    }
    return level.commit() == 0 ? all : ORB_Sequence<PhaseSystemLink>();
}

ORB_Sequence<PhaseVersion> SystemVersionQueries::phaseVersions() {
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<PhaseVersion>();
    const RowKinds::Kind versionKind = RowKinds::find(kPhaseVersionKind);
    if (!versionKind.isSet()) {
        notRead(kLinePhaseVersionsNotRead);
        return ORB_Sequence<PhaseVersion>();
    }
    DatabaseObject versionRow;
    versionKind.describeColumns(versionRow);
    const String links = table(kPhaseLinkTable);
    const String versions = table(kPhaseVersionTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(versionRow, kPhaseVersionAlias);
    db.from(links.chars(), kLinkAlias);
    db.from(versions.chars(), kPhaseVersionAlias);
    db.where(kLinkOfVersion, version_.id());
    db.where(kLinkToPhaseVersion);
    ORB_Sequence<PhaseVersion> all;
    bool complete = true;
    while (db.fetch(query) == 0) {
        versionRow.rewind();
        const PhaseVersion phaseVersion = handleFromRow<PhaseVersion>(versionKind, versionRow);
        complete = complete && !phaseVersion.isNull();
        if (!phaseVersion.isNull()) *all.at(all.length, 1) = phaseVersion;
    }
    if (db.status() < 0 || !complete) {
        notRead(kLinePhaseVersionsNotRead);
        return ORB_Sequence<PhaseVersion>();
    }
    return level.commit() == 0 ? all : ORB_Sequence<PhaseVersion>();
}

ORB_Sequence<SystemVersion> SystemVersionQueries::derivedSystemVersions(const String& systemText) {
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<SystemVersion>();
    DatabaseObject row;
    SystemVersion_proxy::describeColumns(row);
    const String versions = table(kSystemVersionTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(versions.chars());
    db.where(kOfBase, version_.id());
    ORB_Sequence<SystemVersion> derived;
    while (db.fetch(query) == 0) {
        row.rewind();
        const SystemVersion version = SystemVersion_proxy::fromRow(row);
        if (!version.isNull()) *derived.at(derived.length, 1) = version;
    }
    if (db.status() < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineDerivedNotRead) << textWith(kMessageVersionsText, systemText);
        return ORB_Sequence<SystemVersion>();
    }
    return level.commit() == 0 ? derived : ORB_Sequence<SystemVersion>();
}

RepositoryObject SystemVersionQueries::firstLinkingVersion() {
    OBID phaseVersion;
    const String links = table(kPhaseLinkTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kPhaseVersionColumn, &phaseVersion);
    db.from(links.chars());
    db.where(kOfVersion, version_.id());
    db.execute(query);
    if (db.status() < 0) linksNotRead(kLineFirstLinkNotRead);
    return db.status() == 0 ? RepositoryObject(phaseVersion) : RepositoryObject();
}

RepositoryObject SystemVersionQueries::firstNonWorkingLinkingVersion() {
    OBID phaseVersion;
    const String links = table(kPhaseLinkTable);
    const String versions = table(kPhaseVersionTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kIdColumn, &phaseVersion, kPhaseVersionAlias);
    db.from(links.chars(), kLinkAlias);
    db.from(versions.chars(), kPhaseVersionAlias);
    db.where(kLinkOfVersionAligned, version_.id());
    db.where(kPhaseVersionOfLink);
    db.where(kPhaseStatusIsNot, kWorking);
    db.execute(query);
    if (db.status() < 0) linksNotRead(kLineFirstNonWorkingNotRead);
    return db.status() == 0 ? RepositoryObject(phaseVersion) : RepositoryObject();
}

int SystemVersionQueries::linkCount(int activeOnly) {
    int count = 0;
    const String links = table(kPhaseLinkTable);
    const String versions = table(kPhaseVersionTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kCount, &count);
    db.from(links.chars(), kLinkAlias);
    if (activeOnly != 0) db.from(versions.chars(), kPhaseVersionAlias);
    db.where(kLinkOfVersion, version_.id());
    if (activeOnly != 0) {
        db.where(kPhaseVersionOfLink);
        db.where(kPhaseStatusIsNot, kDeactivated);
    }
    db.execute(query);
    if (db.status() < 0) {
        linksNotRead(kLineLinkCountNotRead);
        return -1;
    }
    return db.status() == kNoRow ? 0 : count;
}

int SystemVersionQueries::sharePhaseVersion(const OBID& other) {
    OBID phaseVersion;
    const String links = table(kPhaseLinkTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kPhaseVersionColumn, &phaseVersion, kFirstAlias);
    db.from(links.chars(), kFirstAlias);
    db.from(links.chars(), kSecondAlias);
    db.where(kFirstOfVersion, version_.id());
    db.where(kSecondOfVersion, other);
    db.where(kSamePhaseVersion);
    db.execute(query);
    if (db.status() == 0) return 0;
    linksNotRead(kLineNoSharedPhaseVersion);
    return -1;
}

ConfigVersion SystemVersionQueries::contextOf() {
    TransactionOnLevel level;
    if (level.begin() != 0) return ConfigVersion();
    const RowKinds::Kind kind = RowKinds::find(kConfigVersionKind);
    if (!kind.isSet()) {
        notRead(kLineContextNotRead);
        return ConfigVersion();
    }
    DatabaseObject row;
    kind.describeColumns(row);
    const String phaseLinks = table(kPhaseLinkTable);
    const String configLinks = table(kConfigLinkTable);
    const String configVersions = table(kConfigVersionTable);
    Database& db = theDatabase();
    Query* query = db.newSelectDistinct();
    db.selectRow(row, kConfigVersionAlias);
    db.from(phaseLinks.chars(), kPhaseLinkAlias);
    db.from(configLinks.chars(), kConfigLinkAlias);
    db.from(configVersions.chars(), kConfigVersionAlias);
    db.where(kPhaseLinkOfVersion, version_.id());
    db.where(kPhaseLinkToConfigLink);
    db.where(kConfigLinkToConfigVersion);
    ConfigVersion context;
    bool rowFetched = false;
    if (db.fetch(query) == 0) {
        rowFetched = true;
        row.rewind();
        context = handleFromRow<ConfigVersion>(kind, row);
        if (db.fetch(query) == 0) {
            raiseServerError(kMessageSeveralContexts, kModule, kLineSeveralContexts) << persistentObjectText(&version_);
            db.dropQuery(query);
            return ConfigVersion();
        }
    }
    if (db.status() < 0 || (rowFetched && context.isNull())) {
        notRead(kLineContextNotRead);
        return ConfigVersion();
    }
    level.commit();
    return context;
}

int SystemVersionQueries::propertyItemRows(std::vector<std::pair<OBID, OBID>>& rows) {
    OBID object;
    OBID item;
    const String references = table(kPropertyItemTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kObjectColumn, &object);
    db.select(kItemColumn, &item);
    db.from(references.chars());
    while (db.fetch(query) == 0) rows.emplace_back(object, item);
    if (db.status() >= 0) return 0;
    raiseServerError(kMessageNotRead, kModule, kLinePropertyItemsNotRead) << references;
    return -1;
}
