// Version_proxy: the base of every version of the repository (module version): configuration,
// phase, system, file and group versions and custom file versions. It keeps the ten columns
// every version table carries after the controlled object's (and a configuration version's
// custom level column), the status, the derivation from a base version, the numbering of new
// versions and the merge links that lead into a version (MergeLink_proxy, MergeLinkList_proxy).
//
// Statuses: the constants kWorking to kActivating below; kWorking and kActivating count as
// working; 0 in a fresh object before create and after clearCache.
//
// The row operations here are the version's part of a row: describeColumns, writeRow and
// readRow handle the ten columns only, create sets the new version up without writing, and
// destroy removes the merge links without deleting the version's row. Each concrete class
// composes its own from the controlled object's part, these and its own; clearCache also
// clears the controlled object's part first. copyRights is the controlled object's: the
// version adds no rights of its own.
//
// The merge link list lives in memory only, made on first use; the current context is cached
// from findContext while the version is working. Versions live on the program's single thread.
//
// Status changes: freezeVersion takes a working version to frozen (the concrete classes' freeze
// checks, then calls it), unfreeze a frozen, marked or activating one back to working, activate
// a deactivated or activating one to frozen and deactivate any other to deactivated (a working
// one is frozen first through the class's freeze). The objects that link a version (its
// referrers: the container versions that select it) are the concrete class's; a version may be
// unfrozen only while exactly one referrer uses it. Each change updates the row; a change that
// fails after setStatus leaves the new status in memory, and the caller's transaction rolls the
// row back.
//
// Failures are raised with module version at the lines of the kLine constants below, the
// version named by its identifier; each operation says which messages it raises.
#pragma once

#include "base/Date.h"
#include "base/SList.h"
#include "base/String.h"
#include "base/VersionNumber.h"
#include "repository/ConfigVersion.h"
#include "repository/Corporate.h"
#include "repository/MergeLink.h"
#include "repository/MergeLinkList.h"
#include "repository/RepositoryObject.h"
#include "repository/SecurityLevel.h"
#include "repository/Version.h"
#include "repository/Version_operations.h"
#include "repository/Versionable.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/core/FullName.h"
#include "repository/core/VersionCalls.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;
struct ORB_ClassInfo;

class Version_proxy : public virtual ControlledObject_proxy,
                      public virtual Version_operations,
                      public virtual VersionCalls {
public:
    // The version statuses.
    static constexpr int kWorking = 1;
    static constexpr int kFrozen = 2;
    static constexpr int kDeactivated = 3;
    static constexpr int kMarked = 4;
    static constexpr int kActivating = 5;

    ~Version_proxy() override;

    const std::type_info& typeId() const override { return typeid(Version_proxy); }
    // castTo, packObject: Generated with the class file.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/Version_members.inc"

    // The stored values; after a failed load the empty number, 0, "", the time 0 or a null
    // handle (the load's messages are on the stack).
    VersionNumber versionNumber() override;
    // The display text of the version: the text of its number here.
    String versionName() override;
    int status() override;
    String comments() override;
    Date createTime() override;
    Date updateTime() override;
    Date freezeTime() override;
    String creator() override;
    String updator() override;
    Versionable object() override;
    Version baseVersion() override;
    // The merge link list, made in memory on first use (a list the ORB still holds for this
    // version is taken again).
    MergeLinkList mergeLinkList() override;

    // The configuration version the version is seen in: none unless it is working (status
    // 1); then findContext's answer, cached.
    ConfigVersion currentContext() override;
    // The merge links into this version (the list loaded first); empty on failure.
    ORB_Sequence<MergeLink> mergeLinks() override;
    // The versions derived from this one: empty here; the concrete classes answer.
    ORB_Sequence<Version> derivedVersions() override;
    // -1 without a message here; the concrete classes check what they need and call
    // freezeVersion.
    int freeze(const String& comments) override;
    // A frozen, marked or activating version back to working, in a transaction level of its
    // own: it must be a leaf (a configuration version need not), used by exactly one referrer,
    // none of them frozen or deactivated, and the unfreeze right (0x100) granted. Comments and
    // freeze time are cleared and the merge links that start at it removed: 0 or -1. Each
    // failure is closed by 112166 with the version: a version that is not a leaf (after
    // 112209), deactivated (after 112177), working (after 112176), not used by exactly one
    // referrer (after 112182 with the count), the unfreeze right, a frozen referrer (after
    // 112183), the status change, the outgoing merge links or the row update refused.
    int unfreeze() override;
    // A deactivated or activating version becomes frozen; any other is left: 0 or -1 (112121
    // with the version when the status change or the row update fails).
    int activate() override;
    // A version becomes deactivated, a working one frozen first through freeze with the text of
    // message 112112; a deactivated one is left: 0 or -1 (112136 with the version when the
    // freeze, the status change or the row update fails).
    int deactivate() override;
    // 1 when no row of the version's table names this version as its base (in any
    // configuration), 0 when one does, -1 when the count fails.
    int isLeaf() override;
    // A new merge link from `from` into this version with the comments, stored and in this
    // version's list. This version may have any status; `from` must be of the same class, at
    // the same security level, another version and not working, and not merged into this one
    // yet. A null handle after 112133 with the link's name, which closes a null from (after
    // 112173), the modify check, another class (after 112307), another level (after 112308),
    // the version itself (after 112309), a working from (after 112310), the list not loaded,
    // a link there already (after 112172), and the link's create or the list's insert failed.
    MergeLink createMergeLink(const Version& from, const String& comments) override;
    // Takes the link out of this version's list and destroys it: 0, or -1 after 112157 with
    // the link, which closes a null link (after 112173), the modify check, a link that does not
    // lead into this version (after 112311), and the removal or destruction failed.
    int removeMergeLink(const MergeLink& mergeLink) override;
    // The most recently updated version that is a non-working ancestor (through base versions
    // and merges, or the version itself when not working) of both `from` and this version;
    // null when there is none or after 112131 with from and the version, which closes a null
    // from (after 112173) and a failure to collect either's ancestors or to sort them.
    Version commonBaseVersion(const Version& from) override;
    // The from versions of the merge links into this version, in the links' order; empty
    // when reading the links raised a message.
    ORB_Sequence<Version> mergedVersions() override;

    // versionFullName of versionName() and the object.
    String fullName() override;
    // The versioned object's corporate; null while the object attribute is (nothing is
    // loaded here).
    Corporate corporate() override;
    // The versioned object's security level, at which the version's rights count.
    SecurityLevel securityLevel() override;

    // The ten values appended in that order (nil identifiers for null handles).
    void writeRow(DatabaseObject& row) override;
    // The ten fields at the row's cursor: a nil "c_object" is fatal (110028), a nil "c_basev"
    // a null base; the number goes through its key, so indexes follow a changed number; the
    // current context is cleared.
    void readRow(const DatabaseObject& row) override;
    // The controlled object's part, then object and base null, status 0, texts empty, times
    // 0, the merge link list forgotten (it reads anew) and released, no context; the indexes
    // following the number re-file.
    void clearCache() override;
    // Sets the new version up: working, no comments, creator and updator the corporate's
    // current user, created and updated now, never frozen, no context. Writes nothing: 0, or
    // -1 after 112133 when there is no corporate or it has no current user (nothing changed).
    int create() override;
    // Removes the merge links into and out of this version: 0, or -1 (112209 when the version
    // is not a leaf, or the leaf query failed; nothing is deleted then). The version's own row
    // stays to the concrete class.
    int destroy() override;
    // Update time now, updator the current user, then the row: the update's result, or -1
    // (without a message when the object yields no corporate or it has no current user).
    int markUpdated() override;

    // The status-change check (0x200), then the new status (the context is dropped unless it
    // is 1); the row is not written: 0 or -1.
    int setStatus(int newStatus);
    // 1 for status 1 or 5, else 0.
    int isWorking();
    // The check the copy operations make before copying from source: 0, never refusing.
    virtual int checkCopy(const Version& source);
    // Caches the context while the version is working; clearCurrentContext drops it.
    void setCurrentContext(const ConfigVersion& context);
    void clearCurrentContext();
    // The configuration version the version is used in, null when none; each concrete class
    // finds its own.
    virtual ConfigVersion findContext() = 0;

    // The referrers, which each concrete class names: some referrer, null when none; some
    // referrer that is frozen or deactivated, null when none; their number, with
    // notDeactivatedOnly 1 only those whose status is not 3, -1 when they cannot be counted.
    virtual RepositoryObject referrer() = 0;
    virtual RepositoryObject frozenReferrer() = 0;
    virtual int referrerCount(int notDeactivatedOnly) = 0;
    // referrerCount(1).
    int activeReferrerCount();
    // 1 when the version may be removed outright, else 0: a leaf (or one whose leaf query
    // failed) that is working, or marked with exactly one referrer, or without referrers.
    virtual int isRemovable();
    // The guards: 0, or -1 after 112184 naming referrer(), 112183 naming frozenReferrer(), or
    // 112182 with activeReferrerCount() when that is not 0.
    int checkUnreferenced();
    int checkNoFrozenReferrer();
    int checkNoActiveReferrer();
    // The common freeze step of a working version: the freeze right (0x80) and status 2, the
    // comments and the freeze time now stored; update time and updator stay: 0 or -1. Each
    // failure is closed by 112145 with the version: not working (after 112175), the freeze
    // right or the status change refused, the row update.
    int freezeVersion(const String& comments);

    // Gives the version another base, object and number (indexes follow the number) and
    // updates its row: the update's result.
    int relocate(const Version& base, const Versionable& object, const VersionNumber& number);
    // Deletes the merge links that start at this version, after taking each out of its to
    // version's list: 0, or -1 (112159 or 112140 with the version's full name on a database
    // error).
    int removeOutgoingMergeLinks();

    // Message 112069 with the version text and the object.
    static FullName versionFullName(const String& versionText, const Versionable& object);
    // The display text of a status: the texts of 112095, 112094, 112096 and 112098 for 1 to 4,
    // "activating" for 5, "?" otherwise.
    static FullName statusName(int status);
    // The number of a new version of object derived from base (null for a first version),
    // free among used, the numbers of the object's versions that the caller read since the
    // error stack held errorMark messages. Empty after 112133 when that reading raised a
    // message, or after 112144 and 112133 when no number is free; 112133 names the version
    // "?" of object.
    static VersionNumber newVersionNumber(const Versionable& object, const Version& base,
                                          const SList<VersionNumber>& used, int errorMark);
    // The name of the corporate's current user: 0, or -1 when there is no corporate or it has
    // no current user (no message).
    static int currentUserName(const Corporate& corporate, String& name);
    // Adds the non-working ancestors of version (version itself when it is not working, then
    // through its base and its merged versions) to the one process-wide ancestor list, which
    // restart empties first, and answers a copy of it; an empty list when reading an ancestor
    // raised a message. The list holds no reference on the versions.
    static SList<Version_proxy> collectAncestors(Version_proxy* version, int restart);
    // -1 when a was updated later than b, 1 when earlier, 0 in the same second.
    static int compareUpdateTime(Version_proxy* a, Version_proxy* b);

    // The number key of a version handle V (a handle of Version or of a class derived from
    // it), the key of the version lists' indexes; the version is fetched first when it is
    // not yet fetched. Null for a null handle.
    template <class V>
    static KeyedValue<VersionNumber>* versionNumberKey(const V& version);

    // How a link table refers to versions of a class from the versions that hold them (the
    // group versions' and the phase versions' referrers): the texts of the queries, blank runs
    // included, as they have always been sent; set by name, member by member. The link table's
    // alias is "link".
    struct ReferrerLinks {
        const char* referrerAlias;          // the referring versions' alias
        const char* referrerColumn;         // the link's column naming the referring version
        const char* ofVersion;              // the link's column naming this version, unaliased
        const char* linkOfVersion;          // the same on the alias "link"
        const char* referrerOfLink;         // the referring version's row joined to the link
        const char* referrerOfLinkAligned;  // the same join as the count writes it
        const char* referrerStatusIsNot;    // the referring version's status is not the value given
    };

protected:
    // Nothing stored yet (the classes below name the identity).
    Version_proxy();
    // An existing version, not yet fetched.
    explicit Version_proxy(const OBID& id);
    // The version of a result row; with readNow the controlled object's and the version's
    // parts are read from it.
    Version_proxy(const DatabaseObject& row, int readNow);
    // A new version of class info in the owner's tables: object, base and number given,
    // status 0; create completes it.
    Version_proxy(const ORB_ClassInfo& info, const TableOwner& owner, const Versionable& object, const Version& base,
                  const VersionNumber& number);

    // The first referring version of the link table links (empty: the owner's tables are
    // unknown) into referrer: 0, 100 when none, -1 when links is empty or the query failed.
    // No message: the caller names its failure.
    int selectReferrer(const ReferrerLinks& shape, const String& links, OBID& referrer);
    // The same among the referring versions (of the table referrers) that are not working.
    int selectFrozenReferrer(const ReferrerLinks& shape, const String& links, const String& referrers,
                             OBID& referrer);
    // The number of links to this version into count, only those of a referring version that
    // is not deactivated when notDeactivatedOnly is not 0: the query's status as above.
    int countReferrers(const ReferrerLinks& shape, const String& links, const String& referrers,
                       int notDeactivatedOnly, int& count);

    // Where a class raises a failed referrer query (112127 with its module at line) and how it
    // names the version there: by its identifier's text (persistentObjectText) or by the name
    // messages give an object.
    struct ReferrerSite {
        const char* module;
        int line;
        bool namedById;
    };
    // referrer, frozenReferrer and referrerCount over those queries, for the link table links
    // and the referring versions' table referrers: the referring version (null when none or
    // after 112127 at site), and the count (0 when none; the row loaded first; -1 when it
    // cannot be, or after 112127).
    RepositoryObject answerReferrer(const ReferrerLinks& shape, const String& links, const ReferrerSite& site);
    RepositoryObject answerFrozenReferrer(const ReferrerLinks& shape, const String& links, const String& referrers,
                                          const ReferrerSite& site);
    int answerReferrerCount(const ReferrerLinks& shape, const String& links, const String& referrers,
                            int notDeactivatedOnly, const ReferrerSite& site);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "version";
    static constexpr int kLineCreateNoUser = 196;  // 112133: no corporate or no current user
    static constexpr int kLineDestroyNotLeaf = 254;  // 112209: destroy of a version that is not a leaf
    static constexpr int kLineFreezeNotWorking = 270;  // 112175: freezing a version that is not working
    static constexpr int kLineFreezeNotWorkingClosed = 271;  // 112145 after kLineFreezeNotWorking
    static constexpr int kLineFreezeRefused = 274;  // 112145: the freeze right or the status change
    static constexpr int kLineFreezeNotStored = 278;  // 112145: the row update
    static constexpr int kLineUnfreezeNotLeaf = 302;  // 112209: unfreezing a version that is not a leaf
    static constexpr int kLineUnfreezeNotLeafClosed = 303;  // 112166 after kLineUnfreezeNotLeaf
    static constexpr int kLineUnfreezeDeactivated = 306;  // 112177: unfreezing a deactivated version
    static constexpr int kLineUnfreezeDeactivatedClosed = 307;  // 112166 after kLineUnfreezeDeactivated
    static constexpr int kLineUnfreezeWorking = 310;  // 112176: unfreezing a working version
    static constexpr int kLineUnfreezeWorkingClosed = 311;  // 112166 after kLineUnfreezeWorking
    static constexpr int kLineUnfreezeReferrers = 316;  // 112182: referrers not exactly one
    static constexpr int kLineUnfreezeReferrersClosed = 317;  // 112166 after kLineUnfreezeReferrers
    static constexpr int kLineUnfreezeRefused = 322;  // 112166: the right, a referrer, status, links
    static constexpr int kLineUnfreezeNotStored = 326;  // 112166: the row update
    static constexpr int kLineActivate = 340;  // 112121: the status change or the row update
    static constexpr int kLineDeactivateNotFrozen = 350;  // 112136: freezing a working version failed
    static constexpr int kLineDeactivate = 354;  // 112136: the status change or the row update
    static constexpr int kLineReferred = 370;  // 112184: a referrer exists
    static constexpr int kLineFrozenReferrer = 375;  // 112183: a frozen or deactivated referrer
    static constexpr int kLineActiveReferrers = 380;  // 112182: referrers that are not deactivated
    static constexpr int kLineNumberReading = 402;  // 112133: reading the existing versions raised
    static constexpr int kLineNoNumber = 410;  // 112144: no number is free
    static constexpr int kLineNumberNotCreated = 411;  // 112133 after kLineNoNumber
    static constexpr int kLineMergeNullFrom = 500;  // 112173: a null from
    static constexpr int kLineMergeNullFromClosed = 501;  // 112133 after kLineMergeNullFrom
    static constexpr int kLineMergeRefused = 506;  // 112133: the modify check
    static constexpr int kLineMergeOtherClass = 510;  // 112307: from is of another class
    static constexpr int kLineMergeOtherClassClosed = 511;  // 112133 after kLineMergeOtherClass
    static constexpr int kLineMergeOtherLevel = 515;  // 112308: from is at another level
    static constexpr int kLineMergeOtherLevelClosed = 516;  // 112133 after kLineMergeOtherLevel
    static constexpr int kLineMergeItself = 520;  // 112309: from is this version
    static constexpr int kLineMergeItselfClosed = 521;  // 112133 after kLineMergeItself
    static constexpr int kLineMergeWorking = 525;  // 112310: from is working
    static constexpr int kLineMergeWorkingClosed = 526;  // 112133 after kLineMergeWorking
    static constexpr int kLineMergeListFailed = 531;  // 112133: the merge link list not loaded
    static constexpr int kLineMergedAlready = 535;  // 112172: merged already
    static constexpr int kLineMergedAlreadyClosed = 536;  // 112133 after kLineMergedAlready
    static constexpr int kLineMergeLinkNotCreated = 541;  // 112133: the link's create
    static constexpr int kLineMergeLinkNotInserted = 546;  // 112133: the list's insert
    static constexpr int kLineRemoveNullLink = 560;  // 112173: a null link
    static constexpr int kLineRemoveNullLinkClosed = 561;  // 112157 after kLineRemoveNullLink
    static constexpr int kLineRemoveRefused = 565;  // 112157: the modify check
    static constexpr int kLineRemoveNotIntoThis = 570;  // 112311: the link does not lead here
    static constexpr int kLineRemoveNotIntoThisClosed = 571;  // 112157 after kLineRemoveNotIntoThis
    static constexpr int kLineRemoveFailed = 577;  // 112157: removing or destroying the link
    static constexpr int kLineOutgoingNotRead = 612;  // 112159: the outgoing merge links not read
    static constexpr int kLineOutgoingNotDeleted = 618;  // 112140: the outgoing merge links not deleted
    static constexpr int kLineCommonNullFrom = 650;  // 112173: a null from
    static constexpr int kLineCommonNullFromClosed = 651;  // 112131 after kLineCommonNullFrom
    static constexpr int kLineCommonFromAncestors = 656;  // 112131: from's ancestors
    static constexpr int kLineCommonOwnAncestors = 660;  // 112131: this version's ancestors
    static constexpr int kLineCommonSort = 665;  // 112131: sorting the ancestors

    // Pushes 112127 at site, naming the version as site says.
    void referrersUnread(const ReferrerSite& site);

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The merge link list, loaded: a null handle after a message.
    MergeLinkList loadedMergeLinkList();
    // The checks of createMergeLink on `from` (class, level, identity, status): 0, or after
    // the refusal's message the line of the 112133 that closes it.
    int checkMergeFrom(const Version& from);
    // Closes a failed createMergeLink: 112133 with the link's name raised at line; null.
    MergeLink mergeLinkNotCreated(const Version& from, int line);
    // Closes a failed commonBaseVersion: 112131 with from and the version raised at line; null.
    Version noCommonBase(const Version& from, int line);
    // Whether the version is a configuration version, which may be unfrozen with derived
    // versions.
    bool isConfigVersion();
    // The checks of unfreeze before its transaction level: 0, or -1 after the refusal's
    // messages.
    int checkUnfreezable();
    // The status change of unfreeze inside its level: 0, or -1 after the messages.
    int unfreezeInLevel();
    // setStatus(newStatus), then the row: 0 or -1.
    int storeStatus(int newStatus);

    KeyedValue<VersionNumber> versionNumber_;
    Versionable object_;
    int status_ = 0;
    Version baseVersion_;
    String comments_;
    String creator_;
    String updator_;
    Date createTime_;
    Date updateTime_;
    Date freezeTime_;
    MergeLinkList mergeLinkList_;
    ConfigVersion currentContext_;
};

template <class V>
KeyedValue<VersionNumber>* Version_proxy::versionNumberKey(const V& version) {
    Version_proxy* proxy = version.get();
    if (proxy == nullptr) return nullptr;
    if (proxy->stateWord() == kNotFetched) proxy->ensureLoaded();
    return &proxy->versionNumber_;
}
