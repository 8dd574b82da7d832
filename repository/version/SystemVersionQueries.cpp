// The database questions of a system version (module systemv). See
// repository/version/SystemVersionQueries.h.
#include "repository/version/SystemVersionQueries.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "repository/core/FullName.h"
#include "repository/core/SelectedRows.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/RowKinds.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/version/SystemVersionCondition.h"
#include "repository/version/SystemVersion_proxy.h"

namespace {

// Finds out from the database which phase, configuration and system versions are tied to one
// system version, mostly by joining the link tables. The questions that build objects from whole
// rows run in a transaction level of their own and give nothing when a row could not be read. The
// others bind plain variables, open no level and judge the outcome by the database status. The
// table names come from table(), which derives them from the version's id, and most failures are
// reported through notRead or linksNotRead.
constexpr char kQueryPhaseLinkTable[] = "phsyslink";
constexpr char kQueryPhaseVersionTable[] = "phasev";
constexpr char kQueryConfigLinkTable[] = "cnfphlink";
constexpr char kQueryConfigVersionTable[] = "configv";
constexpr char kQuerySystemVersionTable[] = "systemv";
constexpr char kQueryPropertyItemTable[] = "propitr";

// The condition texts below spell these aliases out, as "link" in "link.c_systemv = ", so an alias
// can only be changed together with the texts that use it.
constexpr char kQueryLinkAlias[] = "link";
constexpr char kQueryPhaseVersionAlias[] = "phasev";
constexpr char kQueryPhaseLinkAlias[] = "psl";
constexpr char kQueryConfigLinkAlias[] = "cpl";
constexpr char kQueryConfigVersionAlias[] = "cnfv";

// The condition texts, blank runs included, as the queries have always sent them.
constexpr char kQueryLinkOfVersion[] = "link.c_systemv = ";
constexpr char kQueryLinkOfVersionAligned[] = "link.c_systemv   = ";
// A text beginning with "and" continues a condition, so it must not be the first where of a query.
constexpr char kQueryLinkToPhaseVersion[] = "and link.c_phasev  = phasev.c_id";
constexpr char kQueryPhaseVersionOfLink[] = "and phasev.c_id      = link.c_phasev";
constexpr char kQueryPhaseStatusIsNot[] = "and phasev.c_status != ";
constexpr char kQueryPhaseLinkOfVersion[] = "psl.c_systemv = ";
constexpr char kQueryPhaseLinkToConfigLink[] = "and psl.c_phasev  = cpl.c_phasev";
constexpr char kQueryConfigLinkToConfigVersion[] = "and cpl.c_configv = cnfv.c_id";
constexpr char kQueryOfBase[] = "c_basev = ";
constexpr char kQueryFirstOfVersion[] = "l1.c_systemv = ";
constexpr char kQuerySecondOfVersion[] = "and l2.c_systemv = ";
constexpr char kQuerySamePhaseVersion[] = "and l1.c_phasev = l2.c_phasev";
constexpr char kQueryFirstAlias[] = "l1";
constexpr char kQuerySecondAlias[] = "l2";

constexpr char kQueryPhaseVersionColumn[] = "c_phasev";
constexpr char kQueryIdColumn[] = "c_id";
constexpr char kQueryObjectColumn[] = "c_object";
constexpr char kQueryItemColumn[] = "c_item";
constexpr char kQueryCount[] = "count(*)";

constexpr char kQueryPhaseVersionKind[] = "PhaseVersion";
constexpr char kQueryPhaseLinkKind[] = "PhaseSystemLink";
constexpr char kQueryConfigVersionKind[] = "ConfigVersion";

// The status of a fetch that found no (further) row.
constexpr int kNoFurtherRow = 100;

// Fills the single argument of message text number; the result is a phrase that is itself inserted
// into another message.
String queryTextWith(int number, const String& argument) {
    FullName text(number);
    text << argument;
    return text.text();
}

}  // namespace

// The version's own id selects the tables, so the joined tables belong to the same set as the
// version.
String SystemVersionQueries::table(const char* base) const {
    return tableText(base, version_.id());
}

void SystemVersionQueries::notRead(int line) {
    raiseServerError(kMessageNotRead, kModule, line)
        << queryTextWith(kMessageLevelVersionsText, persistentObjectText(&version_));
}

// For the questions on the link table that fetch a single row; unlike notRead it names the version
// directly, without a phrase around it.
void SystemVersionQueries::linksNotRead(int line) {
    raiseServerError(kMessageReferrersUnread, kModule, line) << persistentObjectText(&version_);
}

// Both row layouts are selected side by side; each fetched row makes its phase version known
// before its link, whose phase version then is the present one.
ORB_Sequence<PhaseSystemLink> SystemVersionQueries::phaseVersionLinks() {
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<PhaseSystemLink>();
    const RowKinds::Kind linkKind = RowKinds::find(kQueryPhaseLinkKind);
    const RowKinds::Kind versionKind = RowKinds::find(kQueryPhaseVersionKind);
    // The kinds are looked up by class name and supply both the columns and the way to build the
    // objects, so nothing can be selected without them.
    if (!linkKind.isSet() || !versionKind.isSet()) {
        notRead(kLinePhaseLinksNotRead);
        return ORB_Sequence<PhaseSystemLink>();
    }
    DatabaseObject linkRow;
    DatabaseObject versionRow;
    linkKind.describeColumns(linkRow);
    versionKind.describeColumns(versionRow);
    const String links = table(kQueryPhaseLinkTable);
    const String versions = table(kQueryPhaseVersionTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(linkRow, kQueryLinkAlias);
    db.selectRow(versionRow, kQueryPhaseVersionAlias);
    db.from(links.chars(), kQueryLinkAlias);
    db.from(versions.chars(), kQueryPhaseVersionAlias);
    db.where(kQueryLinkOfVersion, version_.id());
    db.where(kQueryLinkToPhaseVersion);
    ORB_Sequence<PhaseSystemLink> all;
    bool complete = true;
    while (db.fetch(query) == 0) {
        // Both row buffers go back to their first column before the objects are read from them;
        // this is needed again after every fetch.
        linkRow.rewind();
        versionRow.rewind();
        const PhaseVersion phaseVersion = handleFromRow<PhaseVersion>(versionKind, versionRow);
        const PhaseSystemLink link = handleFromRow<PhaseSystemLink>(linkKind, linkRow);
        // A row that gives no object does not stop the reading; it only marks the result as
        // incomplete. If the second of three rows gives no link, two links are collected, but the
        // test after the loop then reports the failure and answers an empty sequence.
        complete = complete && !phaseVersion.isNull() && !link.isNull();
        if (!link.isNull()) *all.at(all.length, 1) = link;
    }
    if (db.status() < 0 || !complete) {
        notRead(kLinePhaseLinksNotRead);
        return ORB_Sequence<PhaseSystemLink>();
    }
    return level.commit() == 0 ? all : ORB_Sequence<PhaseSystemLink>();
}

// Uses the same join as phaseVersionLinks but selects only the phase version's columns. The select
// is not distinct, so there is one entry for each link row.
ORB_Sequence<PhaseVersion> SystemVersionQueries::phaseVersions() {
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<PhaseVersion>();
    const RowKinds::Kind versionKind = RowKinds::find(kQueryPhaseVersionKind);
    if (!versionKind.isSet()) {
        notRead(kLinePhaseVersionsNotRead);
        return ORB_Sequence<PhaseVersion>();
    }
    DatabaseObject versionRow;
    versionKind.describeColumns(versionRow);
    const String links = table(kQueryPhaseLinkTable);
    const String versions = table(kQueryPhaseVersionTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(versionRow, kQueryPhaseVersionAlias);
    db.from(links.chars(), kQueryLinkAlias);
    db.from(versions.chars(), kQueryPhaseVersionAlias);
    db.where(kQueryLinkOfVersion, version_.id());
    db.where(kQueryLinkToPhaseVersion);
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

// Selects the versions whose base is this one, so only direct derivations are found: if B is based
// on this version and C on B, the answer holds B but not C. The argument systemText is used only
// in the failure message.
ORB_Sequence<SystemVersion> SystemVersionQueries::derivedSystemVersions(const String& systemText) {
    TransactionOnLevel level;
    if (level.begin() != 0) return ORB_Sequence<SystemVersion>();
    ORB_Sequence<SystemVersion> derived;
    const auto take = [&derived](const SystemVersion& version) {
        if (!version.isNull()) *derived.at(derived.length, 1) = version;
    };
    // When the selection fails, the versions collected so far are dropped and the answer is empty.
    if (forEachSelectedRow<SystemVersion_proxy>(table(kQuerySystemVersionTable), kQueryOfBase, version_.id(), take) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineDerivedNotRead) << queryTextWith(kMessageVersionsText, systemText);
        return ORB_Sequence<SystemVersion>();
    }
    return level.commit() == 0 ? derived : ORB_Sequence<SystemVersion>();
}

// No order is requested, so the first one is whichever link row the database delivers first.
RepositoryObject SystemVersionQueries::firstLinkingVersion() {
    OBID phaseVersion;
    const String links = table(kQueryPhaseLinkTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kQueryPhaseVersionColumn, &phaseVersion);
    db.from(links.chars());
    db.where(kSystemVersionCondition, version_.id());
    db.execute(query);
    if (db.status() < 0) linksNotRead(kLineFirstLinkNotRead);
    // Status 0 means a row was found, and the handle is made from its id alone. No row and a
    // failed query both answer null, but only the failure leaves a message.
    return db.status() == 0 ? RepositoryObject(phaseVersion) : RepositoryObject();
}

// Joins the phase versions to the links to see their status: with one link to a working phase
// version and one to a phase version of another status, the second is answered; with working ones
// only, the answer is null and no message is raised.
RepositoryObject SystemVersionQueries::firstNonWorkingLinkingVersion() {
    OBID phaseVersion;
    const String links = table(kQueryPhaseLinkTable);
    const String versions = table(kQueryPhaseVersionTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kQueryIdColumn, &phaseVersion, kQueryPhaseVersionAlias);
    db.from(links.chars(), kQueryLinkAlias);
    db.from(versions.chars(), kQueryPhaseVersionAlias);
    db.where(kQueryLinkOfVersionAligned, version_.id());
    db.where(kQueryPhaseVersionOfLink);
    db.where(kQueryPhaseStatusIsNot, Version_proxy::kWorking);
    db.execute(query);
    if (db.status() < 0) linksNotRead(kLineFirstNonWorkingNotRead);
    return db.status() == 0 ? RepositoryObject(phaseVersion) : RepositoryObject();
}

// With activeOnly set, links to deactivated phase versions are left out; phase versions of any
// other status count. Of three links, one of them to a deactivated phase version, 3 are counted
// when activeOnly is 0 and 2 otherwise.
int SystemVersionQueries::linkCount(int activeOnly) {
    int count = 0;
    const String links = table(kQueryPhaseLinkTable);
    const String versions = table(kQueryPhaseVersionTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kQueryCount, &count);
    db.from(links.chars(), kQueryLinkAlias);
    // The second table and its join condition depend on the same test. With the table but without
    // the condition, each link would be counted once for every phase version.
    if (activeOnly != 0) db.from(versions.chars(), kQueryPhaseVersionAlias);
    db.where(kQueryLinkOfVersion, version_.id());
    if (activeOnly != 0) {
        db.where(kQueryPhaseVersionOfLink);
        db.where(kQueryPhaseStatusIsNot, Version_proxy::kDeactivated);
    }
    db.execute(query);
    // A failure answers -1, so the caller can tell it from a version without links, which gives 0.
    if (db.status() < 0) {
        linksNotRead(kLineLinkCountNotRead);
        return -1;
    }
    return db.status() == kNoFurtherRow ? 0 : count;
}

// Joins the link table with itself, one alias for each of the two versions, and looks for a row
// pair with the same phase version. If this version is linked to P and Q and other to Q and R, the
// pair for Q is found and the answer is 0; if other is linked to R only, there is no row and the
// answer is -1.
int SystemVersionQueries::sharePhaseVersion(const OBID& other) {
    OBID phaseVersion;
    const String links = table(kQueryPhaseLinkTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kQueryPhaseVersionColumn, &phaseVersion, kQueryFirstAlias);
    db.from(links.chars(), kQueryFirstAlias);
    db.from(links.chars(), kQuerySecondAlias);
    db.where(kQueryFirstOfVersion, version_.id());
    db.where(kQuerySecondOfVersion, other);
    db.where(kQuerySamePhaseVersion);
    db.execute(query);
    // Only the existence of a row matters; the selected phase version is not used. Finding no row
    // is reported with the same message as a failed query.
    if (db.status() == 0) return 0;
    linksNotRead(kLineNoSharedPhaseVersion);
    return -1;
}

// Follows the version's links to its phase versions, from there the configuration links with the
// same phase version, and from those the configuration versions. Exactly one configuration version
// is an answer; several are an error, and none gives null without a message.
ConfigVersion SystemVersionQueries::contextOf() {
    TransactionOnLevel level;
    if (level.begin() != 0) return ConfigVersion();
    const RowKinds::Kind kind = RowKinds::find(kQueryConfigVersionKind);
    if (!kind.isSet()) {
        notRead(kLineContextNotRead);
        return ConfigVersion();
    }
    DatabaseObject row;
    kind.describeColumns(row);
    const String phaseLinks = table(kQueryPhaseLinkTable);
    const String configLinks = table(kQueryConfigLinkTable);
    const String configVersions = table(kQueryConfigVersionTable);
    Database& db = theDatabase();
    // Distinct is needed because several paths can lead to one configuration version: with two
    // phase versions that both belong to it, a plain select would give two rows, and the second
    // fetch below would take them for two contexts.
    Query* query = db.newSelectDistinct();
    db.selectRow(row, kQueryConfigVersionAlias);
    db.from(phaseLinks.chars(), kQueryPhaseLinkAlias);
    db.from(configLinks.chars(), kQueryConfigLinkAlias);
    db.from(configVersions.chars(), kQueryConfigVersionAlias);
    db.where(kQueryPhaseLinkOfVersion, version_.id());
    db.where(kQueryPhaseLinkToConfigLink);
    db.where(kQueryConfigLinkToConfigVersion);
    ConfigVersion context;
    bool rowFetched = false;
    if (db.fetch(query) == 0) {
        rowFetched = true;
        row.rewind();
        context = handleFromRow<ConfigVersion>(kind, row);
        // The second fetch only tests whether there is another row; its content is not read.
        if (db.fetch(query) == 0) {
            raiseServerError(kMessageSeveralContexts, kModule, kLineSeveralContexts) << persistentObjectText(&version_);
            // The method returns here before the rows are exhausted, so the query is dropped
            // explicitly.
            db.dropQuery(query);
            return ConfigVersion();
        }
    }
    // rowFetched separates the two reasons for a null context: no row at all, which is a valid
    // answer, and a row from which no object could be made, which is a failure.
    if (db.status() < 0 || (rowFetched && context.isNull())) {
        notRead(kLineContextNotRead);
        return ConfigVersion();
    }
    level.commit();
    return context;
}

// Reads the whole table without a condition, so the pairs are not limited to this version and the
// caller has to pick out what concerns it. The pairs, object first and item second, are appended:
// what rows held before stays, and so do the pairs read before a failure.
int SystemVersionQueries::propertyItemRows(std::vector<std::pair<OBID, OBID>>& rows) {
    OBID object;
    OBID item;
    const String references = table(kQueryPropertyItemTable);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    // Each fetch overwrites these two bound variables, so the loop has to copy them into rows
    // before the next fetch.
    db.select(kQueryObjectColumn, &object);
    db.select(kQueryItemColumn, &item);
    db.from(references.chars());
    while (db.fetch(query) == 0) rows.emplace_back(object, item);
    if (db.status() >= 0) return 0;
    // The message names the table and not the version, because the question covers the whole
    // table.
    raiseServerError(kMessageNotRead, kModule, kLinePropertyItemsNotRead) << references;
    return -1;
}
