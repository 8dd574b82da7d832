// GroupVersion_proxy: one version of a group in one configuration (module groupv): a selection
// of the files and work items of a system version, built from explicit member files, explicit
// subgroups, filters and file and item selectors. This class keeps the record: the row, the
// accessors and the four member indexes that a version loads on first use.
//
// The row lives in "groupv" followed by the table id of the group's project, which the
// version's identifier carries: the controlled object's "c_id" and "c_hasacl", the version's
// ten columns, then "c_config" (mandatory on reading: a nil one is fatal). The conversion
// restores and converts the table through this column list. The configuration is a key: with
// the version number it files the version in its group's version list (configKey,
// versionNumberKey); clearCache keeps its value.
//
// Members are read from the member tables of the project, one SELECT per kind, into indexes
// that are null until first use: explicit files ("grpfilink" joined with "file") by qualified
// name and type, explicit subgroups ("grpgrlink" joined with "group") by name, file selectors
// ("grpfisel") by item type and item selectors ("grpitsel") by file type and item type. A
// second member of one key is refused by its index (112092 or 112093) and left out; loading
// goes on. create installs the indexes empty, so a new version never reads its members;
// readRow and clearCache forget them, so the next use reads them again.
//
// The rows of the group versions' ORB interface that are not answered here, and the
// referrers and context of a version, belong to the concrete class; until it is complete the
// program makes no group version (its class file's factory makes nothing).
//
// destroy obtains every link, filter and selector first and checks the leaf and the destroy
// right before any row is deleted, so a refused removal deletes nothing. The system versions'
// links to the version are not touched.
//
// Failures are raised with module groupv, the version named by its full name:
//     112159 (150 a member SELECT failed, or the version has no project; the index stays
//             unloaded)
//     112209 (170 destroy of a version that is not a leaf, or whose leaf query failed)
//     112140 (175 destroy refused by the destroy right)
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
#include "repository/Phase.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/version/Version_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex.h"
#include "templates/AutoIndex2.h"
#include "templates/KeyedValue.h"

#include <memory>
#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;

class GroupVersion_proxy : public Version_proxy, public virtual GroupVersion_operations {
public:
    using FileIndex = AutoIndex2<File, String, String>;
    using SubgroupIndex = AutoIndex<Group, String>;
    using FileSelectorIndex = AutoIndex<GroupFileSelector, String>;
    using ItemSelectorIndex = AutoIndex2<GroupItemSelector, String, String>;

    // An existing version, not yet fetched: no configuration, no index loaded.
    explicit GroupVersion_proxy(const OBID& id);
    // The version of a result row; the row is read when read is not 0.
    GroupVersion_proxy(const DatabaseObject& row, int read);
    // A new version of group in config numbered number, derived from base (null for a first
    // version), in the group's project's tables; present but not yet stored. create
    // completes it.
    GroupVersion_proxy(const Group& group, const GroupVersion& base, const Config& config, const VersionNumber& number);
    ~GroupVersion_proxy() override;

    const std::type_info& typeId() const override { return typeid(GroupVersion_proxy); }
    // Generated with the class file.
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

    // "groupv" followed by the table id of the identifier.
    String tableName() override;
    // The project's tables; null without a project.
    TableOwner* tableOwner() override;
    void describeRow(DatabaseObject& row) override { describeColumns(row); }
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
    // 0 or -1, nothing deleted when a check refuses.
    int destroy() override;

    // "groupv": the table's base name.
    static const char* tableBaseName();
    // The controlled-object columns, the ten version columns, then "c_config".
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

    // The member indexes, loaded first when they are not: null after 112159 (the index stays
    // unloaded, the next call reads again).
    FileIndex* explicitFileIndex();
    SubgroupIndex* explicitSubgroupIndex();
    FileSelectorIndex* fileSelectorIndex();
    ItemSelectorIndex* itemSelectorIndex();

private:
    // Every member index null.
    void forgetMembers();
    // The member rows of the version (every link, filter and selector), then the version's
    // parts, after the checks: 0 or -1.
    int destroyInLevel();

    KeyedValue<Config> config_;
    std::unique_ptr<FileIndex> files_;
    std::unique_ptr<SubgroupIndex> subgroups_;
    std::unique_ptr<FileSelectorIndex> fileSelectors_;
    std::unique_ptr<ItemSelectorIndex> itemSelectors_;
};
