// GroupVersion_proxy: one version of a group in one configuration (module groupv): a selection
// of the files and work items of a system version, built from explicit member files, explicit
// subgroups, filters and file and item selectors. This class keeps the record: the row, the
// accessors, the filters and selectors, the selection's closure under the selectors, the explicit members and the rows
// that link the version, the members resolved in a system version, and the lineage, status
// changes and referrers. The four member indexes, which a version loads on first use, are the
// part GroupVersionMembers's, which owns them; the copy and snapshot are delegated to
// GroupVersionCopy. Both are in file pairs beside it and use the version's public operations
// only.
//
// The row lives in "groupv" followed by the table id of the group's project, which the
// version's identifier carries; its columns are those of its description,
// repository/generated/GroupVersion.orb (a nil configuration is fatal on reading). The
// conversion restores and converts the table through this column list. The configuration is a key: with
// the version number it files the version in its group's version list (configKey,
// versionNumberKey); clearCache keeps its value.
//
// The members are read into four indexes that the part GroupVersionMembers (members_, in the
// file pair beside it) owns and loads on first use, one SELECT per kind (its header says how);
// create installs them empty, so a new version never reads its members; readRow and clearCache
// forget them, so the next use reads them again.
//
// Members, filters and selectors. Reading needs the row loaded and right 8 (the system
// versions that link the version excepted); changing needs the modify check (right 0x10 and a
// working version, 112185). Filters and link rows are read on every call; the explicit members
// and the selectors from their indexes, which the changes keep in step with the rows. The
// members resolved in a system version are built in identifier sets: each appears once, in no
// defined order. The subgroup walk expands each version once and never lists its start; the
// selector closure alternates the item and the file selectors until nothing new is found.
//
// Lineage: the versions derived from a version are those whose base it is, answered from the
// group's version list when the ORB holds it, else by a query. deriveVersion makes the next
// version of the group for another configuration, copies this one into it and freezes this one
// when it is working. The referrers are the system versions of the "sysgrlink" rows naming the
// version; the context is that of the first of them. freeze asks the project to let its
// configuration versions follow the frozen version.
//
// copy adds another version's properties, filters, explicit files and subgroups and selectors to
// this one, in that order, and removes nothing: the first refused addition ends it, the earlier
// ones staying. snapshot freezes the working file versions that the version selects in a system
// version (each locked for the transaction first) and records the selection as a new version of
// the group's saved group. Neither opens a transaction level of its own.
//
// destroy obtains every link, filter and selector first and checks the leaf and the destroy
// right before any row is deleted, so a refused removal deletes nothing. The system versions'
// links to the version are not touched.
//
// Failures are raised with module groupv, the version named by its full name; each
// operation's contract below names its messages, the raise sites are the kLine constants
// (those of the member indexes are GroupVersionMembers's, those of the copy and snapshot
// GroupVersionCopy's).
// A null handle given (group, file, filter, selector, system version, context, other version,
// configuration version) gets 112173 with its class name first, then the operation's closing
// message where it has one, and the operation's failure value.
#pragma once

#include "base/String.h"
#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/File.h"
#include "repository/Group.h"
#include "repository/GroupFileSelector.h"
#include "repository/GroupItemSelector.h"
#include "repository/GroupVersion.h"
#include "repository/GroupVersion_operations.h"
#include "repository/SavedGroupVersion.h"
#include "repository/core/OBIDSet.h"
#include "repository/files/GroupVersionMembers.h"
#include "repository/Phase.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/User.h"
#include "repository/version/Version_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;

class GroupVersion_proxy : public Version_proxy, public virtual GroupVersion_operations {
public:
    using FileIndex = GroupVersionMembers::FileIndex;
    using SubgroupIndex = GroupVersionMembers::SubgroupIndex;
    using FileSelectorIndex = GroupVersionMembers::FileSelectorIndex;
    using ItemSelectorIndex = GroupVersionMembers::ItemSelectorIndex;

    // An existing version, not yet fetched: no configuration, no index loaded.
    explicit GroupVersion_proxy(const OBID& id);
    // The version of a result row; the row is read when read is not 0.
    GroupVersion_proxy(const DatabaseObject& row, int read);
    // A new version of group in config numbered number, derived from base (null for a first
    // version), in the group's project's tables; present but not yet stored. create
    // completes it.
    GroupVersion_proxy(const Group& group, const GroupVersion& base, const Config& config, const VersionNumber& number);
    ~GroupVersion_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;
    // The dispatch reaches these through the interface, not a like-named member of a
    // hand-written base.
    using GroupVersion_operations::baseGroupVersion;
    using GroupVersion_operations::config;
    using GroupVersion_operations::group;
    using GroupVersion_operations::phase;
    using GroupVersion_operations::project;
    using GroupVersion_operations::system;

    // The row loaded first; the empty value when that fails. versionName is the
    // configuration's name, ".", and the number.
    String versionName() override;
    // The base version as a group version; null when there is none or it is of another
    // class.
    GroupVersion baseGroupVersion() override;
    Group group() override;
    // The group's system, that system's phase, and the group's project.
    System system() override;
    Phase phase() override;
    Project project() override;
    Config config() override;
    // 1 while the version is working: only a working version takes changes.
    int isChangeable() override;

    // The explicit members, in their index's order, after the read check (the row loaded and
    // right 8); empty on failure (112159 when the index cannot be read).
    ORB_Sequence<File> explicitFiles() override;
    ORB_Sequence<Group> explicitSubgroups() override;
    // The link rows of the version, in the database's order, after the read check; empty
    // after 112159 when the query fails.
    ORB_Sequence<GroupFileLink> fileLinks() override;
    ORB_Sequence<GroupGroupLink> subgroupLinks() override;
    // The system versions that link the version, and their links, in the database's order;
    // no right is asked. Empty after 112159 when the query fails.
    ORB_Sequence<SystemVersion> systemVersions() override;
    ORB_Sequence<SystemGroupLink> systemVersionLinks() override;

    // Explicit subgroups are not added here: -1 after 112334, whatever the group.
    int addExplicitSubgroup(const Group& group) override;
    // After the change check (the row loaded, right 0x10, the version working): the group
    // leaves the index and its link row goes. 0 or -1 (112173 for a group that is no member,
    // 112159 when its link cannot be read, 112155 when it cannot go); a group held without a
    // link row only leaves the index.
    int removeExplicitSubgroup(const Group& group) override;
    // After the change check: a file of the version's system, or the namesake of the version's
    // system for a file of another (none: 0, nothing changed), joins as a new link: 0, or -1
    // after 112172 for a member already, 112133 when the link cannot be stored or indexed.
    int addExplicitFile(const File& file) override;
    // After the change check: the member file leaves the index and its link row goes: 0 or
    // -1 (112173 for a file that is no member, a namesake of another system included; 112159
    // and 112155 as for a subgroup).
    int removeExplicitFile(const File& file) override;
    // The version that systemVersion holds of the explicit subgroup or file of that name (and
    // type), after the read check; null when there is none. The name is compared exactly.
    GroupVersion findExplicitSubgroupVersion(const SystemVersion& systemVersion, const Group& group) override;
    GroupVersion findExplicitSubgroupVersion(const SystemVersion& systemVersion, const String& name) override;
    FileVersion findExplicitFileVersion(const SystemVersion& systemVersion, const File& file) override;
    FileVersion findExplicitFileVersion(const SystemVersion& systemVersion, const String& name,
                                        const FileType& type) override;

    // The members resolved in systemVersion, after the read check; empty on failure. The
    // orders of results built from identifier sets are not defined.
    // Every subgroup version reached through explicit subgroups and subgroup filters, never
    // this version itself.
    ORB_Sequence<GroupVersion> subgroupVersions(const SystemVersion& systemVersion) override;
    // The explicit subgroups' versions in systemVersion, in the subgroups' order.
    ORB_Sequence<GroupVersion> explicitSubgroupVersions(const SystemVersion& systemVersion) override;
    // The other group versions of systemVersion that a subgroup filter matches.
    ORB_Sequence<GroupVersion> filterSubgroupVersions(const SystemVersion& systemVersion) override;
    // The versions of the filter files, the subgroups' files and the explicit files, those of
    // status 4 left out.
    ORB_Sequence<FileVersion> fileVersions(const SystemVersion& systemVersion) override;
    // The explicit files' versions, in the files' order, whatever their status.
    ORB_Sequence<FileVersion> explicitFileVersions(const SystemVersion& systemVersion) override;
    // The file versions of systemVersion that a file filter matches, in its order.
    ORB_Sequence<FileVersion> filterFileVersions(const SystemVersion& systemVersion) override;
    // The versions of the subgroups' filter and explicit files, whatever their status.
    ORB_Sequence<FileVersion> subgroupFileVersions(const SystemVersion& systemVersion) override;
    // The filter items of the version and of every subgroup version.
    ORB_Sequence<WorkItem> items(const SystemVersion& systemVersion) override;
    // The work items defined in systemVersion that an item filter matches, in its order.
    ORB_Sequence<WorkItem> filterItems(const SystemVersion& systemVersion) override;
    // The filter items of every subgroup version.
    ORB_Sequence<WorkItem> subgroupItems(const SystemVersion& systemVersion) override;

    // ---- filters ("grpfilter" rows, of type 0 subgroup, 1 file and 2 item) and selectors
    // ("grpfisel" keyed by item type, "grpitsel" by file type and item type, from the
    // selector indexes, which adding and removing keep in step with the rows) ----
    // The filters of the version, read on every call, after the read check; empty after
    // 112159 when the query fails. The typed lists keep their order.
    ORB_Sequence<GroupFilter> filters() override;
    ORB_Sequence<GroupFilter> subgroupFilters() override;
    ORB_Sequence<GroupFilter> fileFilters() override;
    ORB_Sequence<GroupFilter> itemFilters() override;
    // The first filter of that type and those four texts (compared exactly), after the read
    // check; null when none.
    GroupFilter findFilter(const GroupFilter::GroupFilterType& filterType, const String& namePattern,
                           const String& typePattern, const String& propName, const String& propPattern) override;
    // After the change check, a new stored filter: null after 112172 for an equal one, or
    // after the filter's own refusal and 112133.
    GroupFilter addFilter(const GroupFilter::GroupFilterType& filterType, const String& namePattern,
                          const String& typePattern, const String& propName, const String& propPattern) override;
    // After the change check, the row of a filter of this version goes: 0 or -1 (112210 for
    // another version's filter).
    int removeFilter(const GroupFilter& filter) override;

    // The selectors in their index's order, after the read check; empty on failure.
    ORB_Sequence<GroupFileSelector> fileSelectors() override;
    ORB_Sequence<GroupItemSelector> itemSelectors() override;
    // The selector of those keys (exact), or the item selectors of a file type, after the
    // read check; null or empty when none.
    GroupFileSelector findFileSelector(const ItemType& itemType) override;
    GroupItemSelector findItemSelector(const FileType& fileType, const ItemType& itemType) override;
    ORB_Sequence<GroupItemSelector> findItemSelectors(const FileType& fileType) override;
    // After the change check, a new stored and indexed selector: null after 112172 for keys
    // already held, or after 112133 when it cannot be stored or indexed.
    GroupFileSelector addFileSelector(const ItemType& itemType, Item::DecompositionFlags decompFlags,
                                      const ORB_Sequence<String>& fileTypes) override;
    GroupItemSelector addItemSelector(const FileType& fileType, const ItemType& itemType,
                                      ItemSelector::QualifiedType qualType) override;
    // After the change check, the selector leaves its index and its row goes: 0 or -1 (112155
    // for one this version does not hold). By its keys: -1 without a message when there is
    // none.
    int removeFileSelector(const GroupFileSelector& selector) override;
    int removeFileSelector(const ItemType& itemType) override;
    int removeItemSelector(const GroupItemSelector& selector) override;
    int removeItemSelector(const FileType& fileType, const ItemType& itemType) override;

    // ---- the closure of the selection under the selectors: the start sets are the
    // version's own members in a system version (its filter and explicit files' versions,
    // its filter items); the item selectors then give the work items of the new file
    // versions and the file selectors the file versions of the new work items, alternately,
    // until an iteration finds nothing new. The start items reach the file selectors once, in
    // the first iteration; at the end the definitions of the files' own items join the
    // items. The merged closure adds that of every subgroup version, each from its own start
    // sets. No right is asked by collectSelected; the engines check the read access ----
    // After the read check: the closure of the version's own selection in systemVersion
    // under the selectors, every work item before the first file version.
    ORB_Sequence<RepositoryObject> localSelectorEngine(const SystemVersion& systemVersion,
                                                       const ConfigVersion& context) override;
    // The local closures of the version and of each subgroup version, merged.
    ORB_Sequence<RepositoryObject> selectorEngine(const SystemVersion& systemVersion,
                                                  const ConfigVersion& context) override;
    // Adds the identifiers of the closures of the version and of each subgroup version, each
    // from its own start sets, to files and items: 0 or -1 (a null system version after 112173).
    // No right is asked.
    int collectSelected(const SystemVersion& systemVersion, const ConfigVersion& context, OBIDSet& files,
                        OBIDSet& items);

    // ---- lineage, status and referrers ----

    // The versions whose base is this version: from the group's version list in its index
    // order when the ORB holds the list, else by a query in the database's order (112159 when
    // it fails). Empty without a group.
    ORB_Sequence<GroupVersion> derivedGroupVersions() override;
    // derivedGroupVersions as versions; empty when that raised a message.
    ORB_Sequence<Version> derivedVersions() override;
    // The row loaded, the common freeze, then the project's configuration versions follow the
    // version (112145 when they cannot; the freeze stays): 0 or -1.
    int freeze(const String& comments) override;
    // activate when the version is deactivated; else 0 and nothing changes.
    virtual int activateIfDeactivated();
    // deactivate when no system version that is not deactivated links the version; else -1
    // after 112182.
    virtual int deactivateIfUnused();
    // A new version of the group in the configuration of configVersion, derived from this one,
    // holding a copy of its definition; this version frozen with the text of 112114 when it
    // is working. Null after 112138 (a version made before the failure stays to the
    // enclosing transaction).
    virtual GroupVersion deriveVersion(const ConfigVersion& configVersion);
    // The referrers: the system versions of the "sysgrlink" rows naming this version; null,
    // or -1 for the count, after 112127 when the query fails.
    RepositoryObject referrer() override;
    RepositoryObject frozenReferrer() override;
    int referrerCount(int notDeactivatedOnly) override;
    // The current context of the first linking system version; null, without a message, when
    // there is none or it cannot be loaded.
    ConfigVersion findContext() override;

    // ---- copy and snapshot ----

    // Adds the definition of other to this version: 0, or -1 after 112132.
    int copy(const GroupVersion& other) override;
    // The version's selection in systemVersion and context recorded as a new version of the
    // group's saved group, its working file versions frozen with the comment: the new saved
    // group version, or null after 112254.
    SavedGroupVersion snapshot(const SystemVersion& systemVersion, const ConfigVersion& context,
                               const String& comment) override;

    // "groupv" followed by the table id of the identifier.
    String tableName() override;
    // The project's tables; null without a project.
    TableOwner* tableOwner() override;
    void describeRow(DatabaseObject& row) override;
    void writeRow(DatabaseObject& row) override;
    // The configuration through its key, then every member index is forgotten.
    void readRow(const DatabaseObject& row) override;
    // The version's part, the member indexes forgotten; the configuration keeps its value,
    // its entries re-file.
    void clearCache() override;
    // Empty member indexes, the version's set-up, then the row: 0 or -1.
    int create() override;
    // In one transaction level: every link, filter and selector obtained and the leaf and
    // the destroy right checked, then their rows, the version's part and the row deleted:
    // 0 or -1, nothing deleted when a check refuses (112209 not a leaf or the leaf query
    // failed, 112140 the destroy right refused).
    int destroy() override;

    // "groupv": the table's base name.
    static const char* tableBaseName();
    // The bases' columns, then the class's own (generated from the description).
    static void describeColumns(DatabaseObject& row);
    // The version of a fetched row: the proxy the ORB holds for its "c_id", else the
    // factory's; a version not yet fetched or stale takes the row (joining the cache). Null
    // when no proxy results.
    static GroupVersion fromRow(const DatabaseObject& row);
    // The keys of the group version list's index, the version fetched first when not yet
    // fetched; null for a null handle.
    static KeyedValue<Config>* configKey(const GroupVersion& version);
    static KeyedValue<VersionNumber>* versionNumberKey(const GroupVersion& version);

protected:
    // For a derived class whose most derived part names the identity.
    GroupVersion_proxy();

    // The member indexes (GroupVersionMembers), loaded first when they are not: null after
    // 112159 (the index stays unloaded, the next call reads again).
    FileIndex* explicitFileIndex();
    SubgroupIndex* explicitSubgroupIndex();
    FileSelectorIndex* fileSelectorIndex();
    ItemSelectorIndex* itemSelectorIndex();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "groupv";
    // 112209: destroy of a version that is no leaf, or whose leaf query failed
    static constexpr int kLineNotLeaf = 170;
    // 112140: destroy refused by the destroy right
    static constexpr int kLineDestroyRefused = 175;
    // 112159: fileLinks' query failed
    static constexpr int kLineFileLinksNotRead = 200;
    // 112159: subgroupLinks' query failed
    static constexpr int kLineSubgroupLinksNotRead = 205;
    // 112159 with the text of 112034: systemVersions' query failed
    static constexpr int kLineSystemVersionsNotRead = 210;
    // 112159 with the text of 112034: systemVersionLinks' query failed
    static constexpr int kLineSystemLinksNotRead = 215;
    // 112334: addExplicitSubgroup, never done here
    static constexpr int kLineSubgroupNotAdded = 220;
    // 112173: removeExplicitSubgroup of a group that is no member
    static constexpr int kLineNoSubgroup = 230;
    // 112159 with the link's text: the link to remove could not be read
    static constexpr int kLineLinkNotRead = 235;
    // 112155 (the link, the version): the link left no index or its row stayed
    static constexpr int kLineLinkNotRemoved = 240;
    // 112172: addExplicitFile of a member already
    static constexpr int kLineFilePresent = 250;
    // 112133 (the link): the new link not stored or indexed
    static constexpr int kLineFileNotAdded = 255;
    // 112173: removeExplicitFile of a file that is no member
    static constexpr int kLineNoFile = 260;
    // 112159: the filters' query failed
    static constexpr int kLineFiltersNotRead = 300;
    // 112172: addFilter of an equal filter
    static constexpr int kLineFilterPresent = 310;
    // 112133 (the filter): the new filter not stored
    static constexpr int kLineFilterNotCreated = 315;
    // 112210 (the filter, the version): removeFilter of another version's filter
    static constexpr int kLineOtherFilter = 320;
    // 112172: addFileSelector of an item type held
    static constexpr int kLineFileSelectorPresent = 330;
    // 112133 (the selector): the new file selector not stored or indexed
    static constexpr int kLineFileSelectorNotCreated = 335;
    // 112172: addItemSelector of keys held
    static constexpr int kLineItemSelectorPresent = 340;
    // 112133 (the selector): the new item selector not stored or indexed
    static constexpr int kLineItemSelectorNotCreated = 345;
    // 112155 (the selector, the version): not held here, or its row stayed
    static constexpr int kLineSelectorNotRemoved = 350;
    // 112127: referrer's query failed
    static constexpr int kLineReferrerUnread = 400;
    // 112127: frozenReferrer's query failed
    static constexpr int kLineFrozenReferrerUnread = 405;
    // 112127: referrerCount's query failed
    static constexpr int kLineCountUnread = 410;
    // 112159 with the text of 112068 for the group: derivedGroupVersions' query failed
    static constexpr int kLineDerivedUnread = 420;
    // 112145: freeze, the project's configuration versions could not follow
    static constexpr int kLineNotFollowed = 430;
    // 112138: deriveVersion, no configuration or new version, the copy or the freeze failed
    static constexpr int kLineNotDerived = 440;

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The access checks: the row loaded, then right 8, or the modify check (right 0x10 and a
    // working version): 0, or -1 with the refusal on the stack.
    int readAccess();
    int changeAccess();
    // The table base followed by the table id of the project; "" without a project.
    String projectTable(const char* base);
    // The filters of one type, in the order filters() answers them.
    ORB_Sequence<GroupFilter> filtersOfType(GroupFilter::GroupFilterType type);
    // Takes selector out of index (null: not loaded) and deletes its row: 0, or -1 after
    // 112155.
    template <class Index, class Selector>
    int dropSelector(Index* index, const Selector& selector);

    // ---- explicit members and links ----
    // The rows of the project's table of tableBase naming the version, each through fromRow,
    // in the database's order, after the read check; empty after 112159 at line when the
    // query fails.
    template <class Handle>
    ORB_Sequence<Handle> rowsNamingVersion(const char* tableBase, void (*describe)(DatabaseObject&),
                                           Handle (*fromRow)(const DatabaseObject&), int line);
    // The link of the version to member (its class's fromRow over the row of table whose
    // member column is column): 0 with link set, 1 when there is none, or -1.
    template <class Link>
    int selectLink(const char* tableBase, const char* column, const OBID& member, Link& link);
    // Takes member out of index and deletes link's row: 0, or -1 after 112155.
    template <class Index, class Handle, class Link>
    int dropLink(Index& index, const Handle& member, const Link& link);

    // ---- members resolved in a system version: the collecting steps add to the caller's
    // sets and answer 0 or -1, what was added before a failure staying ----
    int collectSubgroupVersions(OBIDSet& set, const SystemVersion& systemVersion);
    int collectFilterSubgroupVersions(OBIDSet& set, const SystemVersion& systemVersion);
    int collectFilterFiles(OBIDSet& set, const SystemVersion& systemVersion);
    int collectExplicitFiles(OBIDSet& set);
    int collectSubgroupFiles(OBIDSet& set, const SystemVersion& systemVersion);
    int collectFilterItems(OBIDSet& set, const SystemVersion& systemVersion);
    int collectSubgroupItems(OBIDSet& set, const SystemVersion& systemVersion);
    int collectItems(OBIDSet& set, const SystemVersion& systemVersion);
    // step (GroupVersion_proxy*: 0 or -1) for each subgroup version of the version in
    // systemVersion, in their order: 0, or -1 at the first step that fails.
    template <class Step>
    int eachSubgroupVersion(const SystemVersion& systemVersion, Step step);

    // ---- referrers ----
    // The first "c_systemv" of the "sysgrlink" rows naming the version: the database status
    // (0 with systemVersion set).
    int firstLinkingVersion(OBID& systemVersion);

    // ---- the selector closure ----
    // The start sets.
    ORB_Sequence<FileVersion> ownFileVersions(const SystemVersion& systemVersion);
    ORB_Sequence<WorkItem> localItems(const SystemVersion& systemVersion);
    // The iterations from the start sets to the closure: 0.
    int runSelectors(const SystemVersion& systemVersion, const ConfigVersion& context,
                     const ORB_Sequence<FileVersion>& startFiles, const ORB_Sequence<WorkItem>& startItems,
                     ORB_Sequence<FileVersion>& outFiles, ORB_Sequence<WorkItem>& outItems);
    // What one half of an iteration finds that the sets did not hold, added to them.
    OBIDSet selectItems(OBIDSet& allItems, const OBIDSet& newFiles, const ConfigVersion& context);
    OBIDSet selectFiles(const SystemVersion& systemVersion, OBIDSet& allFiles, const OBIDSet& newItems);
    // The version's own closure into files and items: 0 or -1.
    int collectLocalSelected(const SystemVersion& systemVersion, const ConfigVersion& context, OBIDSet& files,
                             OBIDSet& items);
    // The member rows of the version (every link, filter and selector), then the version's
    // parts, after the checks: 0 or -1.
    int destroyInLevel();

    KeyedValue<Config> config_;
    // After the configuration key: the indexes go before it leaves the indexes that hold it.
    GroupVersionMembers members_{*this};
};
