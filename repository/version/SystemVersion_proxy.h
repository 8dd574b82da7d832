// SystemVersion_proxy: the version of one system for one configuration (module systemv). It
// is an item keeper (the declarations of the items the system defines), a version (its
// versioned object is the system) and a custom level version (its custom file versions); the
// three parts share one controlled object part.
//
// The row lives in "systemv" followed by the table id of the system's project, which the
// version's identifier carries. Its 21 columns: the controlled object's "c_id" and
// "c_hasacl", the custom level version's "c_customfvlinkl", the version's ten ("c_object" to
// "c_freezetime"), then "c_config", the six owned lists "c_sysfilinkl", "c_sysfirefl",
// "c_extlinkl", "c_sysgrlinkl", "c_syscplinkl", "c_proprefl", and "c_iscope" (short). The
// configuration and the lists are mandatory on reading; a list is fetched only when used.
// The conversion restores the table through this column list.
//
// The configuration is a key: together with the version number it files the version in its
// system's version list (configKey, versionNumberKey). Clearing the cache keeps the
// configuration's value and makes the entries filed under it re-file at their index's next
// use.
//
// Failures are raised with module systemv naming the version:
//     112133 (520 create: an owned list could not be created)
//     112209 (560 destroy: versions are derived from it), 112140 (565 destroy: its
//             declarations could not be read, 570 an owned list, 575 the declarations could
//             not be destroyed)
//     112125 (610 copyRights: an owned list refused the rights)
//
// The class answers the row operations, its table and keys, its creation, removal and rights
// here; the operations that its ORB rows and its bases' remaining slots need are still to
// come, so the class is abstract and the program's factory makes no system version from an
// identifier (fromRow then answers a null handle for a row whose version is not in memory).
#pragma once

#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/ControlledObject.h"
#include "repository/ExternalLinkList.h"
#include "repository/Item.h"
#include "repository/PropertyReferenceList.h"
#include "repository/System.h"
#include "repository/SystemCorporateLinkList.h"
#include "repository/SystemFileLinkList.h"
#include "repository/SystemFileReferenceList.h"
#include "repository/SystemGroupLinkList.h"
#include "repository/SystemVersion.h"
#include "repository/SystemVersion_operations.h"
#include "repository/corporate/CustomLevelVersion_proxy.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "repository/version/Version_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

#include <typeinfo>
#include <vector>

class DatabaseObject;
class PackedObject;
class TableOwner;

class SystemVersion_proxy : public ItemKeeper_proxy,
                            public Version_proxy,
                            public CustomLevelVersion_proxy,
                            public virtual SystemVersion_operations {
public:
    // An existing version, not yet fetched: no configuration, system or lists, scope 0.
    explicit SystemVersion_proxy(const OBID& id);
    // The version of a result row; the row is read when read is not 0.
    SystemVersion_proxy(const DatabaseObject& row, int read);
    // A new version of system in the tables of its project, present but not yet stored: its
    // base (null for a first version), configuration, number and initial scope; no lists.
    SystemVersion_proxy(const System& system, const SystemVersion& base, const Config& config,
                        const VersionNumber& number, Item::Scope initialScope);
    ~SystemVersion_proxy() override;

    // Its bases lead to the type apart: the implementation class answers.
    const std::type_info& typeId() const override = 0;
    // Generated with the class file.
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // The dispatch reaches these through the interface, not a like-named member of a
    // hand-written base.
    using SystemVersion_operations::allFileVersions;
    using SystemVersion_operations::baseSystemVersion;
    using SystemVersion_operations::config;
    using SystemVersion_operations::copy;
    using SystemVersion_operations::corporateGroupVersionLinks;
    using SystemVersion_operations::corporateLinkList;
    using CustomLevelVersion_operations::createCustomFileVersion;
    using SystemVersion_operations::createExternalLink;
    using SystemVersion_operations::createFilePropRef;
    using SystemVersion_operations::createFileVersion;
    using SystemVersion_operations::createFixedFileReference;
    using SystemVersion_operations::createGroupVersion;
    using SystemVersion_operations::createItemPropRef;
    using SystemVersion_operations::createSelectedFileReference;
    using SystemVersion_operations::derive;
    using SystemVersion_operations::derivedSystemVersions;
    using SystemVersion_operations::deselect;
    using SystemVersion_operations::externalLinkList;
    using SystemVersion_operations::externalLinks;
    using SystemVersion_operations::fileLinkList;
    using SystemVersion_operations::fileReferenceList;
    using SystemVersion_operations::fileVersionLinks;
    using SystemVersion_operations::fileVersionReferences;
    using SystemVersion_operations::filterResult;
    using SystemVersion_operations::findExternalLink;
    using SystemVersion_operations::findFileReference;
    using SystemVersion_operations::findFileVersion;
    using SystemVersion_operations::findFileVersionLink;
    using SystemVersion_operations::findGroupVersion;
    using SystemVersion_operations::findGroupVersionLink;
    using SystemVersion_operations::findPropertyReference;
    using Version_operations::freeze;
    using SystemVersion_operations::groupLinkList;
    using SystemVersion_operations::groupVersionLinks;
    using SystemVersion_operations::groupVersions;
    using SystemVersion_operations::initialScope;
    using SystemVersion_operations::localFileVersions;
    using SystemVersion_operations::moveDefinition;
    using SystemVersion_operations::phase;
    using SystemVersion_operations::phaseVersionLinks;
    using SystemVersion_operations::phaseVersions;
    using SystemVersion_operations::project;
    using SystemVersion_operations::propertyReferenceList;
    using SystemVersion_operations::propertyReferences;
    using SystemVersion_operations::referredFileVersions;
    using SystemVersion_operations::remove;
    using SystemVersion_operations::restore;
    using SystemVersion_operations::reuse;
    using SystemVersion_operations::reused;
    using SystemVersion_operations::reusedIn;
    using SystemVersion_operations::select;
    using SystemVersion_operations::system;
    using SystemVersion_operations::unuse;

    // "systemv" followed by the table id of the version's identifier.
    String tableName() override;
    // The project, as the table owner; null without one.
    TableOwner* tableOwner() override;
    void describeRow(DatabaseObject& row) override { describeColumns(row); }
    // The controlled object's, the custom level version's and the version's parts, then the
    // configuration, the six lists (nil identifiers for null handles) and the scope.
    void writeRow(DatabaseObject& row) override;
    // The same order; the configuration through its key; then the system is the version's
    // object as a System.
    void readRow(const DatabaseObject& row) override;
    // The parts' caches cleared (the object becomes not yet fetched), no system or lists,
    // scope 0; the configuration keeps its value, its index entries re-file.
    void clearCache() override;

    // Makes and creates the six owned lists in their order (file link, file reference,
    // external link, group link, corporate link, property reference list; the first refused:
    // 112133, the rest not created), then the version's, the level version's and the
    // controlled object's parts (the row), and last declares the system's item with the
    // initial scope: 0 or -1.
    int create() override;
    // Refuses a version with derived versions (112209) and one whose declarations cannot be
    // read (112140) before anything is touched; then destroys the six lists in their order,
    // the declarations, the version's, the level version's and the controlled object's parts
    // (the row) and the keeper's: 0 or -1 (112140 naming the version for a list or the
    // declarations).
    int destroy() override;
    // Gives the six lists in their order (112125 for the first refused), the level version's
    // list and the version itself the rights: 0 or -1.
    int copyRights(const RightsIndex& rights) override;

    // The file link list forgets its links and reads them again at its next use; the version
    // is fetched first. Nothing without a list.
    virtual void fileLinkChanged();

    // The table's base name, for the conversion's restore.
    static const char* tableBaseName();
    // The 21 columns above.
    static void describeColumns(DatabaseObject& row);
    // The version of a fetched row: the proxy the ORB holds for its "c_id", else the
    // factory's; a version not yet fetched or stale takes the row (joining the cache). Null
    // when no proxy results.
    static SystemVersion fromRow(const DatabaseObject& row);
    // The keys of a system's version list, the version fetched first when not yet fetched;
    // null for a null handle.
    static KeyedValue<Config>* configKey(const SystemVersion& version);
    static KeyedValue<VersionNumber>* versionNumberKey(const SystemVersion& version);

protected:
    // For a derived class whose most derived part names the identity.
    SystemVersion_proxy();

private:
    // The six owned lists in their order, as controlled objects (null for a null handle).
    std::vector<ControlledObject> ownedLists();
    // Pushes message naming the version at line: -1.
    int refused(int message, int line);

    KeyedValue<Config> configuration_;
    System system_;
    SystemFileLinkList fileLinkList_;
    SystemFileReferenceList fileReferenceList_;
    ExternalLinkList externalLinkList_;
    SystemGroupLinkList groupLinkList_;
    SystemCorporateLinkList corporateLinkList_;
    int initialScope_ = 0;
    PropertyReferenceList propertyReferenceList_;
};
