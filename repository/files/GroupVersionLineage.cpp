// The lineage, status changes and referrers of a group version (module groupv). See
// repository/files/GroupVersionLineage.h.
#include "repository/files/GroupVersionLineage.h"

#include "orb/ORB_admin.h"
#include "repository/Config.h"
#include "repository/Group.h"
#include "repository/GroupVersionList.h"
#include "repository/SystemVersion.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ProjectCalls.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/GroupVersionList_proxy.h"
#include "repository/files/GroupVersionRows.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/DerivedVersions.h"
#include "repository/version/SystemVersion_proxy.h"

#include <cstdint>

using namespace groupVersionRows;

namespace {

constexpr int kMessageReferrersUnread = 112127;
constexpr int kMessageNotDerived = 112138;
constexpr int kMessageNotFrozen = 112145;
constexpr int kMessageNotRead = 112159;
// The text naming the versions of an object, and the comment of a version frozen for a
// derivation.
constexpr int kMessageVersionsText = 112068;
constexpr int kMessageDeriveComment = 112114;

constexpr int kLineReferrerUnread = 400;
constexpr int kLineFrozenReferrerUnread = 405;
constexpr int kLineCountUnread = 410;
constexpr int kLineDerivedUnread = 420;
constexpr int kLineNotFollowed = 430;
constexpr int kLineNotDerived = 440;

// The referrers' statements.
constexpr char kLinkTableBase[] = "sysgrlink";
constexpr char kSystemVersionColumn[] = "c_systemv";
// Serves twice: as the base name given to projectTable and as the alias of that table in the
// statements. The conditions below spell the alias out, so it cannot change alone.
constexpr char kSystemVersionAlias[] = "systemv";
constexpr char kIdColumn[] = "c_id";
constexpr char kCount[] = "count(*)";
// The same join in two spellings that differ only in blanks: frozenReferrer uses the first,
// referrerCount the second. Both begin with "and", so another condition must come before them.
constexpr char kLinkedSystemVersion[] = "and systemv.c_id = link.c_systemv";
constexpr char kLinkedSystemVersionAligned[] = "and systemv.c_id      = link.c_systemv";
constexpr char kStatusIsNot[] = "and systemv.c_status != ";
constexpr char kOfBase[] = "c_basev = ";
// The link status that the configuration versions' links of a frozen version follow.
constexpr int kFollowingLink = 2;

String textWith(int number, const String& argument) {
    FullName text(number);
    text << argument;
    return text.text();
}

}  // namespace

// ---- lineage ----

ORB_Sequence<GroupVersion> GroupVersionLineage::derivedGroupVersions() {
    ORB_Sequence<GroupVersion> derived;
    Group_proxy* holder = loadedProxy(version_.group());
    if (holder == nullptr) return derived;
    const GroupVersionList list = holder->groupVersionList();
    // Asks whether the ORB already holds the list, so that a list not in memory is not loaded just
    // for this; the query further down answers then.
    if (ORB_admin::findProxy(handleId(list)) != nullptr) {
        // groupVersions answers empty when read permission is missing, and that empty answer
        // stands: the query is not tried after it.
        const ORB_Sequence<GroupVersion> versions = loadedProxy(list)->groupVersions();
        for (int32_t i = 0; i < versions.length; ++i) {
            GroupVersion_proxy* version = loadedProxy(versions[i]);
            // Identity of the proxy decides, not equal contents. Both sides are cast to ORB_proxy*
            // so that addresses of the same base part are compared, whatever the handle's own
            // type.
            if (static_cast<ORB_proxy*>(version->baseVersion().get()) == static_cast<ORB_proxy*>(&version_)) {
                *derived.at(derived.length, 1) = versions[i];
            }
        }
        return derived;
    }
    const String table = version_.projectTable(GroupVersion_proxy::tableBaseName());
    DatabaseObject row;
    GroupVersion_proxy::describeColumns(row);
    const auto append = [&derived](const DatabaseObject& read) {
        const GroupVersion version = GroupVersion_proxy::fromRow(read);
        if (!version.isNull()) *derived.at(derived.length, 1) = version;
    };
    if (table.isEmpty() || forEachRow(row, nullptr, {{table, nullptr}}, kOfBase, version_.id(), nullptr, append) != 0) {
        raiseServerError(kMessageNotRead, kModule, kLineDerivedUnread)
            << textWith(kMessageVersionsText, holder->fullName());
        // A new sequence, because append may already have put rows into derived before the
        // failure.
        return ORB_Sequence<GroupVersion>();
    }
    return derived;
}

ORB_Sequence<Version> GroupVersionLineage::derivedVersions() {
    return derivedAsVersions<GroupVersion>([this] { return derivedGroupVersions(); });
}

// The derived version keeps the copy's partial work when a later step fails: the enclosing
// transaction decides about it.
GroupVersion GroupVersionLineage::deriveVersion(const ConfigVersion& configVersion) {
    // This refusal returns null without 112138; the later ones reach the raise at the end.
    if (version_.ensureLoaded() != 0) return GroupVersion();
    const GroupVersion self(&version_);
    // From here a step that gives nothing passes a null on. A null configVersion, for instance,
    // gives a null context, an empty configuration, a null holder and a null made, so the single
    // test of derived below catches it.
    ConfigVersion_proxy* context = refusedNull(configVersion) ? nullptr : loadedProxy(configVersion);
    const Config configuration = context == nullptr ? Config() : context->config();
    Group_proxy* holder = configuration.isNull() ? nullptr : loadedProxy(version_.group());
    const GroupVersion made = holder == nullptr ? GroupVersion() : holder->createVersion(configuration, self);
    GroupVersion_proxy* derived = loadedProxy(made);
    // The copy comes before the freeze, so a failed copy leaves this version's status as it was. A
    // version no longer working skips the freeze, which is the member below and so also makes the
    // configuration versions follow.
    if (derived != nullptr && derived->copy(self) == 0 &&
        (version_.status() != Version_proxy::kWorking ||
         freeze(FullName(kMessageDeriveComment).text()) == 0)) {
        return made;
    }
    raiseServerError(kMessageNotDerived, kModule, kLineNotDerived) << objectHandle(&version_);
    return GroupVersion();
}

// ---- status ----

int GroupVersionLineage::freeze(const String& comments) {
    if (version_.ensureLoaded() != 0 || version_.freezeVersion(comments) != 0) return -1;
    ProjectCalls* tables = callsOf<ProjectCalls>(version_.project());
    // By now freezeVersion has succeeded: -1 from here means that the configuration versions did
    // not follow, and this method does not take the frozen status back.
    if (tables == nullptr ||
        tables->checkConfigVersions(Version(static_cast<Version_proxy*>(&version_)), kFollowingLink) != 0) {
        raiseServerError(kMessageNotFrozen, kModule, kLineNotFollowed) << objectHandle(&version_);
        return -1;
    }
    return 0;
}

int GroupVersionLineage::activateIfDeactivated() {
    // 0 also means that there was nothing to do: a version in another status is left as it is.
    return version_.status() == Version_proxy::kDeactivated ? version_.activate() : 0;
}

int GroupVersionLineage::deactivateIfUnused() {
    if (version_.checkNoActiveReferrer() != 0) return -1;
    return version_.deactivate();
}

// ---- referrers ----

int GroupVersionLineage::firstLinkingVersion(OBID& systemVersion) {
    // Without a project table the answer is -1, negative like a database failure, so callers need
    // one test for both. A positive status means that no row was found.
    const String links = version_.projectTable(kLinkTableBase);
    if (links.isEmpty()) return -1;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    // No order is asked for, so the first row is whichever the database delivers first.
    db.select(kSystemVersionColumn, &systemVersion);
    db.from(links.chars());
    db.where(kOfVersion, version_.id());
    db.execute(query);
    return db.status();
}

RepositoryObject GroupVersionLineage::referrer() {
    OBID systemVersion;
    const int status = firstLinkingVersion(systemVersion);
    if (status < 0) {
        raiseServerError(kMessageReferrersUnread, kModule, kLineReferrerUnread) << objectHandle(&version_);
    }
    return status == 0 ? RepositoryObject(systemVersion) : RepositoryObject();
}

RepositoryObject GroupVersionLineage::frozenReferrer() {
    const String links = version_.projectTable(kLinkTableBase);
    const String versions = version_.projectTable(kSystemVersionAlias);
    // Starts as a failure so that a missing link table, which skips the query, is reported as one.
    int status = -1;
    OBID systemVersion;
    if (!links.isEmpty()) {
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.select(kIdColumn, &systemVersion, kSystemVersionAlias);
        db.from(links.chars(), kLinkAlias);
        db.from(versions.chars(), kSystemVersionAlias);
        db.where(kLinkedToVersion, version_.id());
        db.where(kLinkedSystemVersion);
        // Frozen is taken as any status but working, so a deactivated system version also counts
        // as a frozen referrer.
        db.where(kStatusIsNot, Version_proxy::kWorking);
        db.execute(query);
        status = db.status();
    }
    if (status < 0) {
        raiseServerError(kMessageReferrersUnread, kModule, kLineFrozenReferrerUnread) << objectHandle(&version_);
    }
    return status == 0 ? RepositoryObject(systemVersion) : RepositoryObject();
}

int GroupVersionLineage::referrerCount(int notDeactivatedOnly) {
    if (version_.ensureLoaded() != 0) return -1;
    const String links = version_.projectTable(kLinkTableBase);
    const String versions = version_.projectTable(kSystemVersionAlias);
    int count = 0;
    int status = -1;
    if (!links.isEmpty()) {
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.select(kCount, &count);
        db.from(links.chars(), kLinkAlias);
        // The second table and its join condition depend on the same flag and must stay together:
        // without the condition, 3 links and 50 system versions would count as 150. With flag 0, 3
        // links give 3; if one of them comes from a deactivated version, flag 1 gives 2.
        if (notDeactivatedOnly != 0) db.from(versions.chars(), kSystemVersionAlias);
        db.where(kLinkedToVersion, version_.id());
        if (notDeactivatedOnly != 0) {
            db.where(kLinkedSystemVersionAligned);
            db.where(kStatusIsNot, Version_proxy::kDeactivated);
        }
        db.execute(query);
        status = db.status();
    }
    if (status < 0) {
        raiseServerError(kMessageReferrersUnread, kModule, kLineCountUnread) << objectHandle(&version_);
        return -1;
    }
    // Status 100, the SQL code for no row, counts as 0 referrers.
    return status == 100 ? 0 : count;
}

ConfigVersion GroupVersionLineage::findContext() {
    OBID systemVersion;
    if (firstLinkingVersion(systemVersion) != 0) return ConfigVersion();
    SystemVersion_proxy* holder = loadedProxy(SystemVersion(systemVersion));
    // Only a holder whose state is exactly kPresent is asked. The qualified call runs
    // Version_proxy's own currentContext and bypasses an override in a derived class.
    return holder == nullptr || holder->stateWord() != ORB_proxy::kPresent ? ConfigVersion()
                                                                           : holder->Version_proxy::currentContext();
}
