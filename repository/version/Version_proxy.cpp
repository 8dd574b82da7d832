// The version record, its status and derivation, the numbering of new versions and the merge
// links of a version (module version). See repository/version/Version_proxy.h.
#include "repository/version/Version_proxy.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/QZList.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "message/Messages112.h"
#include "orb/ClassRegistry.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/version/MergeLinkList_proxy.h"
#include "repository/version/MergeLink_proxy.h"
#include "repository/version/VersionClassName.h"
#include "repository/version/Versionable_proxy.h"

#include <set>
#include <vector>

namespace {

// Selects, in the version's own table, the rows derived from a version; isLeaf counts them.
constexpr char kDerivedCondition[] = "c_basev = ";
// Selects the merge links whose source is a version, that is its outgoing links; the incoming ones
// are reached through mergeLinkList.
constexpr char kMergedFromCondition[] = "c_fromv = ";
constexpr char kCountColumn[] = "count(*)";
// The version text of a new version whose number is not known yet.
constexpr char kUnknownNumberText[] = "?";
// The activating and unknown statuses are named by plain text, where statusName names the other
// four by message number.
constexpr char kActivatingText[] = "activating";
constexpr char kUnknownStatusText[] = "?";
// The class name of a null merge link in 112173.
constexpr char kMergeLinkClassName[] = "MergeLink";

// The process-wide ancestor list of collectAncestors, made on first use.
SList<Version_proxy>& ancestorList() {
    // One list serves the whole process, so a walk that restarts it wipes the result of the walk
    // before. A caller that needs two results must copy the first before it starts the second.
    static SList<Version_proxy> ancestors;
    return ancestors;
}

// Compares proxy addresses, not identifiers, and scans the list from its start, so the cost of a
// walk grows with the number of ancestors already listed.
bool listed(const SList<Version_proxy>& list, const Version_proxy* version) {
    SListIter<Version_proxy> walk(list);
    while (Version_proxy* listedVersion = walk.next()) {
        if (listedVersion == version) return true;
    }
    return false;
}

// Counted handles on the versions of a list of ancestors, which keep them alive while a
// common base is sought.
std::vector<Version> pinned(const SList<Version_proxy>& list) {
    std::vector<Version> handles;
    SListIter<Version_proxy> walk(list);
    while (Version_proxy* version = walk.next()) handles.emplace_back(version);
    return handles;
}

}  // namespace

Version_proxy::Version_proxy() : versionNumber_(this) {}

// The number is a keyed value that is given its version at construction. The identity is set here
// only when the base constructors have left the object without one.
Version_proxy::Version_proxy(const OBID& id) : versionNumber_(this) {
    if (stateWord() == kNoId) setId(id, kNotFetched);
}

// With readNow 0 only the identity is taken from the row. Otherwise the controlled object's part
// is read first and the version's own columns after it, from the same row.
Version_proxy::Version_proxy(const DatabaseObject& row, int readNow) : versionNumber_(this) {
    if (stateWord() == kNoId) setId(rowIdentifier(row), kPresent);
    if (readNow == 0) return;
    ControlledObject_proxy::readRow(row);
    Version_proxy::readRow(row);
}

// A new version starts as present under a fresh identifier, which carries the table id of the
// given owner. Status, dates and user names are not set here but by create.
Version_proxy::Version_proxy(const ORB_ClassInfo& info, const TableOwner& owner, const Versionable& object,
                             const Version& base, const VersionNumber& number)
    : versionNumber_(this, number), object_(object), baseVersion_(base) {
    if (stateWord() == kNoId) setId(newObjectId(info, static_cast<uint32_t>(owner.tableId())), kPresent);
}

Version_proxy::~Version_proxy() = default;

// ---- attributes ----

VersionNumber Version_proxy::versionNumber() {
    return ensureLoaded() == 0 ? versionNumber_.value() : VersionNumber();
}

// Answers the text of an empty number when the row cannot be loaded, since versionNumber then
// answers a default one.
String Version_proxy::versionName() {
    return versionNumber().text();
}

int Version_proxy::status() {
    return ensureLoaded() == 0 ? status_ : 0;
}

String Version_proxy::comments() {
    return ensureLoaded() == 0 ? comments_ : String();
}

Date Version_proxy::createTime() {
    return ensureLoaded() == 0 ? createTime_ : Date();
}

Date Version_proxy::updateTime() {
    return ensureLoaded() == 0 ? updateTime_ : Date();
}

Date Version_proxy::freezeTime() {
    return ensureLoaded() == 0 ? freezeTime_ : Date();
}

String Version_proxy::creator() {
    return ensureLoaded() == 0 ? creator_ : String();
}

String Version_proxy::updator() {
    return ensureLoaded() == 0 ? updator_ : String();
}

Versionable Version_proxy::object() {
    return ensureLoaded() == 0 ? object_ : Versionable();
}

Version Version_proxy::baseVersion() {
    return ensureLoaded() == 0 ? baseVersion_ : Version();
}

// Makes the list on first use and keeps it until clearCache. The list is not filled here: code
// that needs the links goes through loadedMergeLinkList or calls fill itself.
MergeLinkList Version_proxy::mergeLinkList() {
    if (mergeLinkList_.isNull()) mergeLinkList_ = MergeLinkList_proxy::forVersion(Version(this));
    return mergeLinkList_;
}

String Version_proxy::fullName() {
    return versionFullName(versionName(), object()).text();
}

// Takes the versioned object as it is held and does not fetch the row, unlike securityLevel, which
// goes through object(). Code that may meet an unfetched version loads it first, as markUpdated
// does.
Corporate Version_proxy::corporate() {
    return object_.isNull() ? Corporate() : object_->corporate();
}

SecurityLevel Version_proxy::securityLevel() {
    const Versionable versioned = object();
    return versioned.isNull() ? SecurityLevel() : versioned->securityLevel();
}

// Takes the number as text, so that a version which has no number yet can be named too:
// newVersionNumber passes "?" here.
FullName Version_proxy::versionFullName(const String& versionText, const Versionable& object) {
    FullName text(kMessageVersionText);
    text << versionText << objectHandle(object.get());
    return text;
}

FullName Version_proxy::statusName(int status) {
    switch (status) {
        case kWorking: return FullName(kMessageWorkingText);
        case kFrozen: return FullName(kMessageFrozenText);
        case kDeactivated: return FullName(kMessageDeactivatedText);
        case kMarked: return FullName(kMessageMarkedText);
        case kActivating: return FullName(kActivatingText);
        default: return FullName(kUnknownStatusText);
    }
}

// Answers 0 with the name set, or -1 with name untouched when there is no corporate or no current
// user. It raises nothing itself; create adds its own message.
int Version_proxy::currentUserName(const Corporate& corporate, String& name) {
    if (corporate.isNull()) return -1;
    const User user = corporate->currentUser();
    if (user.isNull()) return -1;
    name = user->userName();
    return 0;
}

// ---- rows ----

void Version_proxy::writeRow(DatabaseObject& row) {
    writeColumns(row);
}

// The context is no column of the row but a cached answer, so a fresh read drops it and
// currentContext looks for it again.
void Version_proxy::readRow(const DatabaseObject& row) {
    readColumns(row);
    currentContext_ = ConfigVersion();
}

void Version_proxy::clearCache() {
    ControlledObject_proxy::clearCache();
    object_ = Versionable();
    baseVersion_ = Version();
    status_ = 0;
    comments_ = String();
    creator_ = String();
    updator_ = String();
    // A list that outlives the release is taken again by mergeLinkList: it reads anew.
    if (!mergeLinkList_.isNull()) mergeLinkList_.get()->clearCache();
    mergeLinkList_ = MergeLinkList();
    createTime_ = Date();
    updateTime_ = Date();
    freezeTime_ = Date();
    currentContext_ = ConfigVersion();
    // The number itself stays in place; only the index entries filed under it are invalidated.
    versionNumber_.invalidateIndexes();
}

// ---- set-up, removal, status ----

int Version_proxy::create() {
    // Sets the first values in memory and writes no row here. The user is looked up before any
    // field changes, so a version without a current user is refused with its fields as they were.
    String user;
    if (currentUserName(corporate(), user) != 0) {
        raiseServerError(kMessageNotCreated, kModule, kLineCreateNoUser) << objectHandle(this);
        return -1;
    }
    status_ = kWorking;
    comments_ = String();
    creator_ = user;
    updator_ = user;
    createTime_ = Date::now();
    // Copied rather than taken from the clock again, so that a new version's two times are equal.
    updateTime_ = createTime_;
    freezeTime_ = Date();
    currentContext_ = ConfigVersion();
    return 0;
}

// Removes what hangs on the version, not the version's own row: the links merged into it through
// its list, then those leading from it to others. A version from which another is derived is
// refused, and so is one whose derived versions could not be counted, as isLeaf then answers -1.
int Version_proxy::destroy() {
    if (isLeaf() != 1) {
        raiseServerError(kMessageNotLeaf, kModule, kLineDestroyNotLeaf) << persistentObjectText(this);
        return -1;
    }
    const MergeLinkList incoming = mergeLinkList();
    // The list may not have read its links yet; it is filled so that destroy finds them.
    incoming.get()->fill();
    if (incoming.get()->destroy() != 0) return -1;
    return removeOutgoingMergeLinks();
}

int Version_proxy::markUpdated() {
    // The row is fetched first because corporate() uses the versioned object as held, and because
    // updateRow writes the row back from the fields.
    if (ensureLoaded() != 0) return -1;
    updateTime_ = Date::now();
    String user;
    if (currentUserName(corporate(), user) != 0) return -1;
    updator_ = user;
    return updateRow();
}

// Changes the status in memory only; storeStatus, or the caller's own updateRow, writes it. The
// reserve permission is asked on every change, so freezing and unfreezing need it besides their
// own permission.
int Version_proxy::setStatus(int newStatus) {
    if (checkPermission(Controlled::Reserve) != 0) return -1;
    // Only a working version has a context, so leaving that status drops it.
    if (newStatus != kWorking) clearCurrentContext();
    status_ = newStatus;
    return 0;
}

// An activating version counts as working here, while freezeVersion and currentContext accept
// kWorking alone.
int Version_proxy::isWorking() {
    const int current = status();
    return current == kWorking || current == kActivating ? 1 : 0;
}

int Version_proxy::checkCopy(const Version&) {
    return 0;
}

// The base refuses without a message. A class whose working versions can be deactivated must
// override this, since deactivate freezes them through it.
int Version_proxy::freeze(const String&) {
    return -1;
}

// ---- freezing, activation and deactivation ----

int Version_proxy::storeStatus(int newStatus) {
    if (setStatus(newStatus) != 0) return -1;
    return updateRow();
}

// Each refusal ends with the message that the version was not frozen; for a wrong status the
// reason is raised before it. Comments and freeze time are set after the permission checks, and
// one updateRow stores them together with the status.
int Version_proxy::freezeVersion(const String& comments) {
    if (status() != kWorking) {
        raiseServerError(kMessageNotWorking, kModule, kLineFreezeNotWorking) << persistentObjectText(this);
        raiseServerError(kMessageNotFrozen, kModule, kLineFreezeNotWorkingClosed) << persistentObjectText(this);
        return -1;
    }
    if (checkPermission(Controlled::Freeze) != 0 || setStatus(kFrozen) != 0) {
        raiseServerError(kMessageNotFrozen, kModule, kLineFreezeRefused) << persistentObjectText(this);
        return -1;
    }
    comments_ = comments;
    freezeTime_ = Date::now();
    if (updateRow() != 0) {
        raiseServerError(kMessageNotFrozen, kModule, kLineFreezeNotStored) << persistentObjectText(this);
        return -1;
    }
    return 0;
}

bool Version_proxy::isConfigVersion() {
    return castTo(typeid(ConfigVersion_proxy)) != nullptr;
}

// The refusals that need no transaction: the leaf test first (a configuration version is
// spared it), then the two statuses that cannot be unfrozen.
int Version_proxy::checkUnfreezable() {
    // Every condition is worked out when the table is built, so the leaf query runs even for a
    // working or deactivated version. The order of the entries decides which reason is reported
    // when several hold. status_ is read directly, which relies on unfreeze having loaded the row.
    const struct {
        bool refused;
        int number;
        int line;
        int closingLine;
    } refusals[] = {
        {!isConfigVersion() && isLeaf() != 1, kMessageNotLeaf, kLineUnfreezeNotLeaf, kLineUnfreezeNotLeafClosed},
        {status_ == kDeactivated, kMessageNoWorkingFile, kLineUnfreezeDeactivated,
         kLineUnfreezeDeactivatedClosed},
        {status_ == kWorking, kMessageNotFrozenYet, kLineUnfreezeWorking, kLineUnfreezeWorkingClosed},
    };
    for (const auto& refusal : refusals) {
        if (!refusal.refused) continue;
        raiseServerError(refusal.number, kModule, refusal.line) << persistentObjectText(this);
        raiseServerError(kMessageNotUnfrozen, kModule, refusal.closingLine) << persistentObjectText(this);
        return -1;
    }
    return 0;
}

int Version_proxy::unfreezeInLevel() {
    const int referrers = referrerCount(0);
    // Exactly one referrer is required. A count of 0 or 2 is refused, and so is the -1 of a failed
    // count; the message carries the number found.
    if (referrers != 1) {
        raiseServerError(kMessageLinked, kModule, kLineUnfreezeReferrers)
            << persistentObjectText(this) << referrers;
        raiseServerError(kMessageNotUnfrozen, kModule, kLineUnfreezeReferrersClosed) << persistentObjectText(this);
        return -1;
    }
    // The steps stop at the first failure, so links are removed only after both permissions and
    // the referrer check have passed. Outgoing merge links must go because checkMergeFrom allows
    // no merge from a working version, and this one becomes working again.
    if (checkPermission(Controlled::Unfreeze) != 0 || checkNoFrozenReferrer() != 0 || setStatus(kWorking) != 0 ||
        removeOutgoingMergeLinks() != 0) {
        raiseServerError(kMessageNotUnfrozen, kModule, kLineUnfreezeRefused) << persistentObjectText(this);
        return -1;
    }
    comments_ = String();
    freezeTime_ = Date();
    if (updateRow() != 0) {
        raiseServerError(kMessageNotUnfrozen, kModule, kLineUnfreezeNotStored) << persistentObjectText(this);
        return -1;
    }
    return 0;
}

// The count and the changes run in a level of their own, which commits only when all of them
// succeeded.
int Version_proxy::unfreeze() {
    if (ensureLoaded() != 0 || checkUnfreezable() != 0) return -1;
    TransactionOnLevel level;
    if (level.begin() != 0 || unfreezeInLevel() != 0) return -1;
    return level.commit();
}

// Only a deactivated or activating version changes, and it becomes frozen, not working. For the
// other statuses this is a successful call that does nothing.
int Version_proxy::activate() {
    const int current = status();
    if (current != kDeactivated && current != kActivating) return 0;
    if (storeStatus(kFrozen) != 0) {
        raiseServerError(kMessageNotActivated, kModule, kLineActivate) << persistentObjectText(this);
        return -1;
    }
    return 0;
}

int Version_proxy::deactivate() {
    const int current = status();
    if (current == kDeactivated) return 0;
    // A working version is first frozen through the class's own freeze, with a standard comment,
    // so that its content is fixed before it is deactivated. Other statuses go straight to
    // kDeactivated.
    if (current == kWorking && freeze(FullName(kMessageDeactivationComment).text()) != 0) {
        raiseServerError(kMessageNotDeactivated, kModule, kLineDeactivateNotFrozen) << persistentObjectText(this);
        return -1;
    }
    if (storeStatus(kDeactivated) != 0) {
        raiseServerError(kMessageNotDeactivated, kModule, kLineDeactivate) << persistentObjectText(this);
        return -1;
    }
    return 0;
}

// ---- referrers ----

int Version_proxy::activeReferrerCount() {
    return referrerCount(1);
}

int Version_proxy::isRemovable() {
    if (isLeaf() == 0) return 0;
    const int current = status();
    const int referrers = referrerCount(0);
    // A leaf is removable when it is working, when nothing refers to it, or when it is marked and
    // has one referrer. With one referrer, a marked version answers 1 and a frozen one 0; with
    // two, a marked version answers 0 but a working one still 1.
    return current == kWorking || (current == kMarked && referrers == 1) || referrers == 0 ? 1 : 0;
}

int Version_proxy::checkUnreferenced() {
    const RepositoryObject found = referrer();
    if (found.isNull()) return 0;
    raiseServerError(kMessageSelectedElsewhere, kModule, kLineReferred) << persistentObjectText(this) << found;
    return -1;
}

int Version_proxy::checkNoFrozenReferrer() {
    const RepositoryObject found = frozenReferrer();
    if (found.isNull()) return 0;
    raiseServerError(kMessageFrozenReferrer, kModule, kLineFrozenReferrer) << persistentObjectText(this) << found;
    return -1;
}

int Version_proxy::checkNoActiveReferrer() {
    const int active = activeReferrerCount();
    // Only a count of exactly 0 passes, so a count that failed with -1 refuses as well.
    if (active == 0) return 0;
    raiseServerError(kMessageLinked, kModule, kLineActiveReferrers) << persistentObjectText(this) << active;
    return -1;
}

ORB_Sequence<Version> Version_proxy::derivedVersions() {
    return ORB_Sequence<Version>();
}

// ---- context ----

ConfigVersion Version_proxy::currentContext() {
    if (ensureLoaded() != 0 || status_ != kWorking) return ConfigVersion();
    // Found on first demand and kept until the status changes, the cache is cleared or the row is
    // read again. When no context is found, the null is not remembered as an answer and the next
    // call searches again.
    if (currentContext_.isNull()) currentContext_ = findContext();
    return currentContext_;
}

void Version_proxy::setCurrentContext(const ConfigVersion& context) {
    // A context given to a version that is not working is ignored without a message.
    if (status() == kWorking) currentContext_ = context;
}

void Version_proxy::clearCurrentContext() {
    currentContext_ = ConfigVersion();
}

// ---- derivation and numbers ----

int Version_proxy::isLeaf() {
    const String table = tableName();
    int derived = 0;
    Database& db = theDatabase();
    db.newSelect();
    db.select(kCountColumn, &derived);
    db.from(table.chars());
    db.where(kDerivedCondition, id());
    if (db.execute() != 0) return -1;
    return derived == 0 ? 1 : 0;
}

VersionNumber Version_proxy::newVersionNumber(const Versionable& object, const Version& base,
                                              const SList<VersionNumber>& used, int errorMark) {
    // errorMark is the caller's error count from before it gathered the used numbers. If errors
    // came since, the used list may be incomplete and a number chosen from it could already be
    // taken, so an empty number is answered instead.
    if (errorStackGrewSince(errorMark)) {
        raiseServerError(kMessageNotCreated, kModule, kLineNumberReading)
            << versionFullName(kUnknownNumberText, object).text();
        return VersionNumber();
    }
    // Without a base the search starts from an empty number.
    const VersionNumber baseNumber = base.isNull() ? VersionNumber() : base->versionNumber();
    const VersionNumber number = VersionNumber::nextFree(baseNumber, used);
    if (!number.empty()) return number;
    raiseServerError(kMessageNoNumber, kModule, kLineNoNumber);
    raiseServerError(kMessageNotCreated, kModule, kLineNumberNotCreated)
        << versionFullName(kUnknownNumberText, object).text();
    return VersionNumber();
}

// Moves the version to another base, object and number in one row update. Whether the number is
// free under the new object is not checked here.
int Version_proxy::relocate(const Version& base, const Versionable& object, const VersionNumber& number) {
    baseVersion_ = base;
    object_ = object;
    versionNumber_ = number;
    return updateRow();
}

// ---- merge links ----

// The handle keeps the list alive should a cache reset during the load release it here.
MergeLinkList Version_proxy::loadedMergeLinkList() {
    const int mark = errorStackCount();
    const MergeLinkList list = mergeLinkList();
    list.get()->fill();
    return errorStackGrewSince(mark) ? MergeLinkList() : list;
}

ORB_Sequence<MergeLink> Version_proxy::mergeLinks() {
    const MergeLinkList list = loadedMergeLinkList();
    return list.isNull() ? ORB_Sequence<MergeLink>() : list.get()->mergeLinks();
}

ORB_Sequence<Version> Version_proxy::mergedVersions() {
    const int mark = errorStackCount();
    const ORB_Sequence<MergeLink> links = mergeLinks();
    ORB_Sequence<Version> merged;
    // An empty answer can mean no merges or a failed read; callers tell them apart by the error
    // stack, as collectAncestors does.
    if (errorStackGrewSince(mark)) return merged;
    for (int32_t i = 0; i < links.length; ++i) *merged.at(merged.length, 1) = links[i].get()->from();
    return merged;
}

MergeLink Version_proxy::mergeLinkNotCreated(const Version& from, int line) {
    raiseServerError(kMessageNotCreated, kModule, line) << MergeLink_proxy::fullName(from, Version(this)).text();
    return MergeLink();
}

// Answers 0 when the merge is allowed, else the line under which the caller raises its closing
// message; the reason itself is already raised here. The source must be of the same class and
// security level, must be another version, and must not be working.
int Version_proxy::checkMergeFrom(const Version& from) {
    Version_proxy* source = from.get();
    if (source->id().className != id().className) {
        raiseServerError(kMessageOtherClass, kModule, kLineMergeOtherClass);
        return kLineMergeOtherClassClosed;
    }
    if (source->securityLevel() != securityLevel()) {
        raiseServerError(kMessageMergeAcrossLevels, kModule, kLineMergeOtherLevel);
        return kLineMergeOtherLevelClosed;
    }
    if (source->id() == id()) {
        raiseServerError(kMessageMergeIntoItself, kModule, kLineMergeItself);
        return kLineMergeItselfClosed;
    }
    if (source->status() == kWorking) {
        raiseServerError(kMessageMergeFromWorking, kModule, kLineMergeWorking);
        return kLineMergeWorkingClosed;
    }
    return 0;
}

// The checks run from cheap to costly: null, permission, the source's properties, then the list,
// which may have to read rows. Each failure answers through mergeLinkNotCreated, so the caller
// finds the reason followed by the closing message, and a null link.
MergeLink Version_proxy::createMergeLink(const Version& from, const String& comments) {
    if (from.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineMergeNullFrom) << kVersionClassName;
        return mergeLinkNotCreated(from, kLineMergeNullFromClosed);
    }
    if (checkPermission(Controlled::Modify) != 0) return mergeLinkNotCreated(from, kLineMergeRefused);
    const int refusal = checkMergeFrom(from);
    if (refusal != 0) return mergeLinkNotCreated(from, refusal);
    const MergeLinkList list = loadedMergeLinkList();
    if (list.isNull()) return mergeLinkNotCreated(from, kLineMergeListFailed);
    // At most one link may lead from the same source into this version.
    if (!list.get()->find(from).isNull()) {
        raiseServerError(kMessageExists, kModule, kLineMergedAlready);
        return mergeLinkNotCreated(from, kLineMergedAlreadyClosed);
    }
    const MergeLink link(new MergeLink_proxy(from, Version(this)));
    // Set before create, so that the link already carries its comments when it is created.
    link.get()->comments(comments);
    if (link.get()->create() != 0) return mergeLinkNotCreated(from, kLineMergeLinkNotCreated);
    if (list.get()->insert(link) != 0) return mergeLinkNotCreated(from, kLineMergeLinkNotInserted);
    return link;
}

int Version_proxy::removeMergeLink(const MergeLink& mergeLink) {
    if (mergeLink.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineRemoveNullLink) << kMergeLinkClassName;
        raiseServerError(kMessageNotDeleted, kModule, kLineRemoveNullLinkClosed) << objectHandle(mergeLink.get());
        return -1;
    }
    if (checkPermission(Controlled::Modify) != 0) {
        raiseServerError(kMessageNotDeleted, kModule, kLineRemoveRefused) << objectHandle(mergeLink.get());
        return -1;
    }
    // The link must lead into this very proxy; a link for which this version is the source has to
    // be removed through the version it leads into.
    if (mergeLink->to().get() != this) {
        raiseServerError(kMessageNotIntoThis, kModule, kLineRemoveNotIntoThis);
        raiseServerError(kMessageNotDeleted, kModule, kLineRemoveNotIntoThisClosed) << objectHandle(mergeLink.get());
        return -1;
    }
    const MergeLinkList list = loadedMergeLinkList();
    // The link leaves the list before it is destroyed, and it is destroyed only if the list let it
    // go, so the list does not keep a destroyed link.
    if (list.isNull() || list.get()->remove(mergeLink) != 0 || mergeLink.get()->destroy() != 0) {
        raiseServerError(kMessageNotDeleted, kModule, kLineRemoveFailed) << objectHandle(mergeLink.get());
        return -1;
    }
    return 0;
}

// Works in two passes: each link is first taken out of the list of the version it leads into, then
// one statement deletes all the rows. Without the first pass, lists already in memory would still
// hold the deleted links.
int Version_proxy::removeOutgoingMergeLinks() {
    const Version self(this);
    DatabaseObject row;
    Query* query = MergeLink_proxy::selectLinks(row, kMergedFromCondition, self);
    Database& db = theDatabase();
    while (db.fetch(query) == 0) {
        row.rewind();
        const MergeLink link = MergeLink_proxy::fromRow(row);
        const Version into = link.isNull() ? Version() : link->to();
        const MergeLinkList list = into.isNull() ? MergeLinkList() : into->loadedMergeLinkList();
        if (!list.isNull() && list.get()->remove(link) == 0) continue;
        // Leaving the loop early means the query still has rows pending, so it is dropped before
        // returning.
        db.dropQuery(query);
        return -1;
    }
    // The loop ends both at the last row and on an error; only a negative status marks the error.
    if (db.status() < 0) {
        raiseServerError(kMessageNotRead, kModule, kLineOutgoingNotRead) << fullName();
        return -1;
    }
    if (MergeLink_proxy::deleteLinks(kMergedFromCondition, self) != 0) {
        raiseServerError(kMessageNotDestroyed, kModule, kLineOutgoingNotDeleted) << fullName();
        return -1;
    }
    return 0;
}

// ---- ancestors ----

SList<Version_proxy> Version_proxy::collectAncestors(Version_proxy* version, int restart) {
    SList<Version_proxy>& ancestors = ancestorList();
    if (restart != 0) ancestors.clear();
    // An ancestor reached by two paths is listed and walked once. If versions 3 and 4 both come
    // from 2, a walk over both adds 2 on the first path and stops there on the second.
    if (listed(ancestors, version)) return ancestors;
    // The status and the base are read below as plain fields, which hold nothing useful until the
    // row is fetched.
    if (version->stateWord() != kPresent) version->ensureLoaded();
    // A working version is left out of the result, but the walk still goes on to its base and
    // merges.
    if (version->status_ != kWorking) ancestors.append(version);
    const int mark = errorStackCount();
    // The local handle keeps the base alive during the recursion, even if this version's cache is
    // cleared meanwhile.
    const Version base = version->baseVersion_;
    if (!base.isNull()) {
        collectAncestors(base.operator->(), 0);
        // An error gives up the whole walk with an empty list. The shared list keeps what was
        // gathered until the next restart, so callers must test the error stack.
        if (errorStackGrewSince(mark)) return SList<Version_proxy>();
    }
    const ORB_Sequence<Version> merged = version->mergedVersions();
    if (errorStackGrewSince(mark)) return SList<Version_proxy>();
    for (int32_t i = 0; i < merged.length; ++i) {
        collectAncestors(merged[i].operator->(), 0);
        if (errorStackGrewSince(mark)) return SList<Version_proxy>();
    }
    return ancestors;
}

// Puts the latest update first: times 300 and 200 give -1, equal times 0. Comparing instead of
// subtracting avoids overflow for seconds far apart.
int Version_proxy::compareUpdateTime(Version_proxy* a, Version_proxy* b) {
    const int32_t first = a->updateTime().seconds();
    const int32_t second = b->updateTime().seconds();
    if (first > second) return -1;
    return first < second ? 1 : 0;
}

Version Version_proxy::noCommonBase(const Version& from, int line) {
    raiseServerError(kMessageNoCommonBase, kModule, line) << objectHandle(from.get()) << persistentObjectText(this);
    return Version();
}

// Answers the most recently updated version that is an ancestor of both. If this version's
// ancestors were updated at 300, 200 and 100 and the other shares those of 200 and 100, the one of
// 200 is answered. A version that is not working counts as its own ancestor, so either of the two
// can be the answer.
Version Version_proxy::commonBaseVersion(const Version& from) {
    if (from.isNull()) {
        raiseServerError(kMessageMissing, kModule, kLineCommonNullFrom) << kVersionClassName;
        return noCommonBase(from, kLineCommonNullFromClosed);
    }
    const int mark = errorStackCount();
    // Copied into handles at once, because the next collectAncestors call clears the shared list.
    const std::vector<Version> fromAncestors = pinned(collectAncestors(from.operator->(), 1));
    if (errorStackGrewSince(mark)) return noCommonBase(from, kLineCommonFromAncestors);
    const std::vector<Version> ownAncestors = pinned(collectAncestors(this, 1));
    if (errorStackGrewSince(mark)) return noCommonBase(from, kLineCommonOwnAncestors);
    QZList<Version_proxy> byUpdate;
    for (const Version& ancestor : ownAncestors) byUpdate.append(ancestor.get());
    // The comparison asks each version for its update time, which may fetch a row and fail; hence
    // the error test after the sort.
    byUpdate.sort(&Version_proxy::compareUpdateTime);
    if (errorStackGrewSince(mark)) return noCommonBase(from, kLineCommonSort);
    std::set<const Version_proxy*> shared;
    for (const Version& ancestor : fromAncestors) shared.insert(ancestor.get());
    for (int i = 0; i < byUpdate.count(); ++i) {
        Version_proxy* candidate = byUpdate[i];
        candidate->fetched();
        if (shared.count(candidate) != 0) return Version(candidate);
    }
    // Finding no shared ancestor is no failure: the answer is null without a message, unlike the
    // paths through noCommonBase.
    return Version();
}

// ---- referrers through a link table ----

namespace {

constexpr char kReferrerLinkAlias[] = "link";
constexpr char kReferrerIdColumn[] = "c_id";
constexpr char kReferrerCount[] = "count(*)";
// The queries' status when no row answers.
constexpr int kNoReferrer = 100;

}  // namespace

// Answers the query's status: 0 with referrer set, 100 when no row matches, negative on failure.
// An empty table name counts as a failure, and no query is run.
int Version_proxy::selectReferrer(const ReferrerLinks& shape, const String& links, OBID& referrer) {
    if (links.isEmpty()) return -1;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(shape.referrerColumn, &referrer);
    db.from(links.chars());
    db.where(shape.ofVersion, id());
    db.execute(query);
    return db.status();
}

// Joins the links with the referrers' table, since the link row alone does not tell the referrer's
// status. Any status but working qualifies, so a deactivated referrer is found too.
int Version_proxy::selectFrozenReferrer(const ReferrerLinks& shape, const String& links, const String& referrers,
                                        OBID& referrer) {
    if (links.isEmpty()) return -1;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kReferrerIdColumn, &referrer, shape.referrerAlias);
    db.from(links.chars(), kReferrerLinkAlias);
    db.from(referrers.chars(), shape.referrerAlias);
    db.where(shape.linkOfVersion, id());
    db.where(shape.referrerOfLink);
    db.where(shape.referrerStatusIsNot, kWorking);
    db.execute(query);
    return db.status();
}

int Version_proxy::countReferrers(const ReferrerLinks& shape, const String& links, const String& referrers,
                                  int notDeactivatedOnly, int& count) {
    if (links.isEmpty()) return -1;
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.select(kReferrerCount, &count);
    db.from(links.chars(), kReferrerLinkAlias);
    // The referrers' table is joined only when their status matters. Its join condition must come
    // with it: without one, 3 links and 4 referrers would count as 12.
    if (notDeactivatedOnly != 0) db.from(referrers.chars(), shape.referrerAlias);
    db.where(shape.linkOfVersion, id());
    if (notDeactivatedOnly != 0) {
        db.where(shape.referrerOfLinkAligned);
        db.where(shape.referrerStatusIsNot, kDeactivated);
    }
    db.execute(query);
    return db.status();
}

void Version_proxy::referrersUnread(const ReferrerSite& site) {
    Message& message = raiseServerError(kMessageReferrersUnread, site.module, site.line);
    if (site.namedById) {
        message << persistentObjectText(this);
    } else {
        message << objectHandle(this);
    }
}

RepositoryObject Version_proxy::answerReferrer(const ReferrerLinks& shape, const String& links,
                                               const ReferrerSite& site) {
    OBID referrer;
    const int status = selectReferrer(shape, links, referrer);
    // Only a negative status raises the message; 100 simply means that nothing refers to the
    // version and answers null.
    if (status < 0) referrersUnread(site);
    return status == 0 ? RepositoryObject(referrer) : RepositoryObject();
}

RepositoryObject Version_proxy::answerFrozenReferrer(const ReferrerLinks& shape, const String& links,
                                                     const String& referrers, const ReferrerSite& site) {
    OBID referrer;
    const int status = selectFrozenReferrer(shape, links, referrers, referrer);
    if (status < 0) referrersUnread(site);
    return status == 0 ? RepositoryObject(referrer) : RepositoryObject();
}

// Answers the number of links to the version, or -1 after a failure. With notDeactivatedOnly,
// links from deactivated referrers are left out: 3 links, one of them from a deactivated referrer,
// give 2.
int Version_proxy::answerReferrerCount(const ReferrerLinks& shape, const String& links, const String& referrers,
                                       int notDeactivatedOnly, const ReferrerSite& site) {
    if (ensureLoaded() != 0) return -1;
    int count = 0;
    const int status = countReferrers(shape, links, referrers, notDeactivatedOnly, count);
    if (status < 0) {
        referrersUnread(site);
        return -1;
    }
    return status == kNoReferrer ? 0 : count;
}

// The row code generated from the description (repository/generated/Version.orb).
#include "repository/rows/Version_row.inc"
