// TestSystemVersion: a system version for the tests of the classes around it, over the
// program's SystemVersion_proxy. It answers its rows, tables and keys as the program does and
// neutral values for everything else: null handles, empty sequences, 0, working status, every
// scope taken, no referrers or context, and the bases' answers for freezing, activation and
// changeability, so that a test needs no stored contents. Tests derive from it and override
// what they look at; useTestSystemVersions makes it the factory of "SystemVersion", so that
// identifiers of system versions give test versions.
//
// The tests of the system version itself use the program's SystemVersion_proxy, which the
// program's factory makes.
#pragma once

#include "tests/repository/NeutralKeeper.h"
#include "tests/repository/NeutralVersion.h"

#include "orb/ORB_admin.h"
#include "repository/version/SystemVersion_proxy.h"

#include <typeinfo>

class TestSystemVersion : public NeutralLevelVersion<NeutralKeeperOf<SystemVersion_proxy>> {
public:
    // A version not yet fetched: what the factory makes.
    explicit TestSystemVersion(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    // A new version of system, present and not yet stored.
    TestSystemVersion(const System& system, const SystemVersion& base, const Config& config,
                      const VersionNumber& number, Item::Scope initialScope)
        : NeutralLevelVersion(system, base, config, number, initialScope) {}

    const std::type_info& typeId() const override { return typeid(*this); }

    using SystemVersion_proxy::copy;
    using SystemVersion_proxy::derive;
    using SystemVersion_proxy::deselect;
    using SystemVersion_proxy::remove;
    using SystemVersion_proxy::select;

    // The rows and getters that the system version answers itself.
    int copy(const SystemVersion&, const ConfigVersion&) override { return 0; }
    int reuse(const CorporateGroupVersion&, const ConfigVersion&) override { return 0; }
    int unuse(const CorporateGroupVersion&) override { return 0; }
    ORB_Sequence<CorporateGroupVersion> reused() override { return ORB_Sequence<CorporateGroupVersion>(); }
    ORB_Sequence<CorporateGroupVersion> reusedIn(const FileVersion&) override { return ORB_Sequence<CorporateGroupVersion>(); }
    ItemPropertyReference createItemPropRef(const String&, const String&, const Versionable&, const Item&) override { return ItemPropertyReference(); }
    FilePropertyReference createFilePropRef(const String&, const String&, const File&) override { return FilePropertyReference(); }
    int remove(const PropertyReference&) override { return 0; }
    PropertyReference copy(const PropertyReference&) override { return PropertyReference(); }
    PropertyReference findPropertyReference(const String&, const String&) override { return PropertyReference(); }
    FileVersion findFileVersion(const File&) override { return FileVersion(); }
    FileVersion findFileVersion(const String&, const FileType&) override { return FileVersion(); }
    FileVersion findFileVersion(const Item&, const FileType&) override { return FileVersion(); }
    SystemFileLink findFileVersionLink(const FileVersion&) override { return SystemFileLink(); }
    SystemFileLink findFileVersionLink(const File&) override { return SystemFileLink(); }
    SystemFileLink findFileVersionLink(const String&, const FileType&) override { return SystemFileLink(); }
    SystemFileLink findFileVersionLink(const Item&, const FileType&) override { return SystemFileLink(); }
    FileVersion createFileVersion(const String&, const ItemType&, int, const FileType&, File::FileClass, const ConfigVersion&) override { return FileVersion(); }
    FileVersion createFileVersion(const Item&, int, const FileType&, File::FileClass, const ConfigVersion&) override { return FileVersion(); }
    FileVersion derive(const FileVersion&, const ConfigVersion&) override { return FileVersion(); }
    FileVersion copy(const FileVersion&, const ConfigVersion&) override { return FileVersion(); }
    int select(const FileVersion&, LinkObject::LinkStatus) override { return 0; }
    int deselect(const FileVersion&) override { return 0; }
    int remove(const FileVersion&) override { return 0; }
    SystemFileReference createSelectedFileReference(const String&, const String&, const File&, const ConfigVersion&) override { return SystemFileReference(); }
    SystemFileReference createFixedFileReference(const String&, const String&, const FileVersion&, const ConfigVersion&) override { return SystemFileReference(); }
    SystemFileReference copy(const SystemFileReference&) override { return SystemFileReference(); }
    SystemFileReference findFileReference(const String&, const String&) override { return SystemFileReference(); }
    int remove(const SystemFileReference&) override { return 0; }
    ExternalLink createExternalLink(const String&, const String&, const PathName&) override { return ExternalLink(); }
    ExternalLink copy(const ExternalLink&) override { return ExternalLink(); }
    ExternalLink findExternalLink(const String&, const String&) override { return ExternalLink(); }
    int remove(const ExternalLink&) override { return 0; }
    GroupVersion findGroupVersion(const Group&) override { return GroupVersion(); }
    GroupVersion findGroupVersion(const String&) override { return GroupVersion(); }
    SystemGroupLink findGroupVersionLink(const String&) override { return SystemGroupLink(); }
    SystemGroupLink findGroupVersionLink(const GroupVersion&) override { return SystemGroupLink(); }
    SystemGroupLink findGroupVersionLink(const Group&) override { return SystemGroupLink(); }
    GroupVersion createGroupVersion(const String&) override { return GroupVersion(); }
    GroupVersion derive(const GroupVersion&, const ConfigVersion&) override { return GroupVersion(); }
    int remove(const GroupVersion&) override { return 0; }
    int deselect(const GroupVersion&) override { return 0; }
    int select(const GroupVersion&, LinkObject::LinkStatus) override { return 0; }
    int copy(const GroupVersion&, const SystemVersion&, const ConfigVersion&, const ConfigVersion&, SystemVersion::GroupVersionCopyMode) override { return 0; }
    ORB_Sequence<RepositoryObject> filterResult(const GroupFilter&) override { return ORB_Sequence<RepositoryObject>(); }
    int restore(const SavedGroupVersion&) override { return 0; }
    int copy(const SavedGroupVersion&, const ConfigVersion&) override { return 0; }
    int copy(const ORB_Sequence<FileVersion>&, const ORB_Sequence<String>&, SystemVersion::Conflict, ORB_Sequence<FileVersion>&, const ConfigVersion&) override { return 0; }
    ORB_Sequence<PhaseVersion> phaseVersions() override { return ORB_Sequence<PhaseVersion>(); }
    ORB_Sequence<PhaseSystemLink> phaseVersionLinks() override { return ORB_Sequence<PhaseSystemLink>(); }
    ORB_Sequence<FileVersion> localFileVersions() override { return ORB_Sequence<FileVersion>(); }
    ORB_Sequence<SystemFileLink> fileVersionLinks() override { return ORB_Sequence<SystemFileLink>(); }
    ORB_Sequence<SystemFileReference> fileVersionReferences() override { return ORB_Sequence<SystemFileReference>(); }
    ORB_Sequence<ExternalLink> externalLinks() override { return ORB_Sequence<ExternalLink>(); }
    ORB_Sequence<GroupVersion> groupVersions() override { return ORB_Sequence<GroupVersion>(); }
    ORB_Sequence<SystemGroupLink> groupVersionLinks() override { return ORB_Sequence<SystemGroupLink>(); }
    ORB_Sequence<SystemCorporateLink> corporateGroupVersionLinks() override { return ORB_Sequence<SystemCorporateLink>(); }
    ORB_Sequence<PropertyReference> propertyReferences() override { return ORB_Sequence<PropertyReference>(); }
    ORB_Sequence<SystemVersion> derivedSystemVersions() override { return ORB_Sequence<SystemVersion>(); }
    ORB_Sequence<FileVersion> referredFileVersions() override { return ORB_Sequence<FileVersion>(); }
    ORB_Sequence<FileVersion> allFileVersions() override { return ORB_Sequence<FileVersion>(); }
    Item::Scope initialScope() override { return static_cast<Item::Scope>(0); }
    Project project() override { return Project(); }
    System system() override { return System(); }
    Config config() override { return Config(); }
    Phase phase() override { return Phase(); }
    SystemFileLinkList fileLinkList() override { return SystemFileLinkList(); }
    SystemFileReferenceList fileReferenceList() override { return SystemFileReferenceList(); }
    ExternalLinkList externalLinkList() override { return ExternalLinkList(); }
    SystemGroupLinkList groupLinkList() override { return SystemGroupLinkList(); }
    SystemCorporateLinkList corporateLinkList() override { return SystemCorporateLinkList(); }
    PropertyReferenceList propertyReferenceList() override { return PropertyReferenceList(); }
    SystemVersion baseSystemVersion() override { return SystemVersion(); }
    // The system version's own answers to its bases' questions, as the bases give them.
    ItemFinder enclosingScope(const ConfigVersion&) override { return ItemFinder(); }
    int removeUnusedDeclarations() override { return -1; }
    ItemKeeper itemKeeper() override { return ItemKeeper(); }
    int isChangeable() override { return RepositoryObject_proxy::isChangeable(); }
    String versionName() override { return Version_proxy::versionName(); }
    SecurityLevel securityLevel() override { return Version_proxy::securityLevel(); }
    CustomLevel customLevel() override { return CustomLevelVersion_proxy::customLevel(); }
    int freeze(const String& comments) override { return Version_proxy::freeze(comments); }
    int activate() override { return Version_proxy::activate(); }
    int deactivate() override { return Version_proxy::deactivate(); }

protected:
    // For a derived double whose constructor names the identity.
    TestSystemVersion() = default;
};

inline ORB_proxy* makeTestSystemVersion(const OBID& id) {
    return new TestSystemVersion(id);
}

// Makes TestSystemVersion the factory of "SystemVersion" in the ORB as it is now (a fresh ORB
// has the program's again), and answers the factory it replaced.
inline ORB_Factory useTestSystemVersions() {
    return ORB_admin::instance()->setFactory(SystemVersion_classInfo, &makeTestSystemVersion);
}
