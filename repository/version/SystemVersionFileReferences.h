// SystemVersionFileReferences: the file references and external links of a system version
// (module systemv). A file reference of a name and type refers to a file of the version's
// project, resolved in a configuration version: a selected reference follows the
// configuration version's selection (freezing fixes it), a fixed one names one file version.
// An external link of a name and type keeps the path of something outside the repository as
// text, never opened. Both live in lists the version owns
// (repository/version/SystemFileReferenceList_proxy.h, ExternalLinkList_proxy.h). Creating
// and removing run in a transaction level of their own; a copy joins the caller's.
//
// Failures are raised with module systemv naming the version:
//     112133 (1615 a file reference, the text of its full name; 1710 an external link, the
//             text of its full name)
//     112186 (1605 a file reference to another project's file, 1630 a copied reference of
//             another project, 1650 removing another version's reference, 1750 another
//             version's external link), 112172 (1610 a selected reference's name and type,
//             1705 an external link's, are taken), 112132 (1635, 1730 a copy failed), 112155
//             (1655, 1755 a removal failed)
// A null handle argument gets 112173 with its class name, then the operation's closing
// message naming "?".
#pragma once

#include "repository/ConfigVersion.h"
#include "repository/ExternalLink.h"
#include "repository/File.h"
#include "repository/FileVersion.h"
#include "repository/RepositoryObject.h"
#include "repository/SystemFileReference.h"

class PathName;
class String;
class SystemVersion_proxy;

class SystemVersionFileReferences {
public:
    // The file references and external links of version, which outlives the object.
    explicit SystemVersionFileReferences(SystemVersion_proxy& version) : version_(version) {}

    // A new reference of name and type to refFile (selected) or refFileVersion (fixed),
    // resolved in refConfigVersion, created and in the list, in a transaction level; null
    // after 112133.
    SystemFileReference createSelectedFileReference(const String& name, const String& type, const File& refFile,
                                                    const ConfigVersion& refConfigVersion);
    SystemFileReference createFixedFileReference(const String& name, const String& type,
                                                 const FileVersion& refFileVersion,
                                                 const ConfigVersion& refConfigVersion);
    // The version's reference of the name and type of reference (made like it when there is
    // none) with reference's properties; null after 112132.
    SystemFileReference copy(const SystemFileReference& reference);
    // reference out of the list and destroyed, in a transaction level: 0, or -1 after 112155.
    int remove(const SystemFileReference& reference);
    // A new external link of name and type to path, created and in the list, in a
    // transaction level; null after 112133.
    ExternalLink createExternalLink(const String& name, const String& type, const PathName& path);
    // The version's link of the name and type of link (made when there is none) with link's
    // path and properties; null after 112132.
    ExternalLink copy(const ExternalLink& link);
    // link out of the list and destroyed, in a transaction level: 0, or -1 after 112155.
    int remove(const ExternalLink& link);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    static constexpr int kLineReferenceOtherProject = 1605;
    static constexpr int kLineReferenceExists = 1610;
    static constexpr int kLineReferenceNotCreated = 1615;
    static constexpr int kLineReferenceCopyOtherProject = 1630;
    static constexpr int kLineReferenceNotCopied = 1635;
    static constexpr int kLineReferenceOtherVersion = 1650;
    static constexpr int kLineReferenceNotRemoved = 1655;
    static constexpr int kLineLinkExists = 1705;
    static constexpr int kLineExternalLinkNotCreated = 1710;
    static constexpr int kLineExternalLinkNotCopied = 1730;
    static constexpr int kLineExternalLinkOtherVersion = 1750;
    static constexpr int kLineExternalLinkNotRemoved = 1755;

    // Pushes message naming object and the version at line: -1.
    int closing(int message, int line, const RepositoryObject& object);
    // Pushes 112133 naming the reference of file with status, or the external link of path:
    // null.
    SystemFileReference referenceNotCreated(const File& file, int status);
    ExternalLink externalLinkNotCreated(const PathName& path);
    // reference created and in the list: 0 or -1.
    int storeReference(const SystemFileReference& reference);

    SystemVersion_proxy& version_;
};
