// SystemVersionContents: the contents of a system version (module systemv): the members of
// the lists it owns, in the lists' order, the phase versions holding it, the look-ups of the
// lists' members by their keys, and freezing. The look-ups load the row and the list first;
// they answer null for a key nothing matches or when the row cannot be loaded, without a
// message.
//
// Freezing runs in a transaction level of its own: the working local file versions, the
// selected file references (made fixed), the working group versions, the custom file
// versions and the version itself are frozen, then the project's configuration versions
// follow it; a failing step leaves the level to roll back what the steps before it froze. A
// working version of an external file is the file outside the repository and cannot be
// frozen with the version.
//
// Failures are raised with module systemv naming the version:
//     112294 (705 freeze: a working version of an external file is selected)
//     112145 (710 freeze: the file versions, 715 the references, 720 the group versions, 725
//             the configuration versions could not follow)
//     112172 (1060 checkFileVersionAbsent: a file version of the item and type is held)
#pragma once

#include "repository/ExternalLink.h"
#include "repository/File.h"
#include "repository/FileVersion.h"
#include "repository/GroupVersion.h"
#include "repository/Item.h"
#include "repository/PhaseSystemLink.h"
#include "repository/PhaseVersion.h"
#include "repository/PropertyReference.h"
#include "repository/SystemCorporateLink.h"
#include "repository/SystemFileLink.h"
#include "repository/SystemFileReference.h"
#include "repository/SystemGroupLink.h"
#include "repository/Types.h"
#include "templates/ORB_Sequence.h"

class SystemVersion_proxy;

class SystemVersionContents {
public:
    // The contents of version, which outlives the object.
    explicit SystemVersionContents(SystemVersion_proxy& version) : version_(version) {}

    // The lists' contents, in the lists' order.
    ORB_Sequence<FileVersion> localFileVersions();
    ORB_Sequence<SystemFileLink> fileVersionLinks();
    ORB_Sequence<SystemFileReference> fileVersionReferences();
    ORB_Sequence<FileVersion> referredFileVersions();
    ORB_Sequence<ExternalLink> externalLinks();
    ORB_Sequence<GroupVersion> groupVersions();
    ORB_Sequence<SystemGroupLink> groupVersionLinks();
    ORB_Sequence<SystemCorporateLink> corporateGroupVersionLinks();
    ORB_Sequence<PropertyReference> propertyReferences();
    // The local file versions, then the referred ones (one in both is listed twice); empty
    // when building either raised a message.
    ORB_Sequence<FileVersion> allFileVersions();
    // The phase versions holding the version and their links, each in a transaction level of
    // its own; empty after 112159.
    ORB_Sequence<PhaseVersion> phaseVersions();
    ORB_Sequence<PhaseSystemLink> phaseVersionLinks();

    // The look-ups of the lists' members by their keys.
    FileVersion findFileVersion(const File& file);
    FileVersion findFileVersion(const String& name, const FileType& type);
    FileVersion findFileVersion(const Item& item, const FileType& type);
    SystemFileLink findFileVersionLink(const FileVersion& version);
    SystemFileLink findFileVersionLink(const File& file);
    SystemFileLink findFileVersionLink(const String& name, const FileType& type);
    SystemFileLink findFileVersionLink(const Item& item, const FileType& type);
    SystemFileReference findFileReference(const String& name, const String& type);
    ExternalLink findExternalLink(const String& name, const String& type);
    // 0 when the version holds no file version of item and type; -1 when it does (after
    // 112172 when raise is not 0) or when the look-up raised a message.
    int checkFileVersionAbsent(const Item& item, const FileType& type, int raise);

    // Freezes the version with its contents in a transaction level of its own: 0, or -1 with
    // nothing of the freeze left at the outermost level.
    int freeze(const String& comments);
    // The steps of freeze on the contents: 0, or -1 at the first failure.
    int freezeLocalFileVersions(const String& comments);
    int fixSelectedFileReferences();
    int freezeGroupVersions(const String& comments);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    static constexpr int kLineExternalWorking = 705;
    static constexpr int kLineFileVersionsNotFrozen = 710;
    static constexpr int kLineReferencesNotFixed = 715;
    static constexpr int kLineGroupVersionsNotFrozen = 720;
    static constexpr int kLineConfigVersionsNotFollowed = 725;
    static constexpr int kLineFileVersionPresent = 1060;

    // Pushes message naming the version at line: -1.
    int refused(int message, int line);

    SystemVersion_proxy& version_;
};
