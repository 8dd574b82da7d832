// SystemVersionReferences: the file references and external links of a system version, the
// part of SystemVersion_proxy that owns its file reference list
// (SystemFileReferenceList_proxy.h) and its external link list (ExternalLinkList_proxy.h). The
// version makes the part with itself and holds it; the part reaches the version through its
// public operations only (the row, the modify check, the project) and answers the version's
// reference and external link operations, which forward to it.
//
// A file reference of a name and type refers to a file of the version's project, resolved in a
// configuration version: a selected reference follows the configuration version's selection
// (freezing fixes it), a fixed one names one file version. An external link of a name and type
// keeps the path of something outside the repository as text, never opened. Creating and
// removing run in a transaction level of their own; a copy joins the caller's.
//
// Failures are raised with module systemv; each operation names its messages below, the raise
// sites are the kLine constants. A null handle given gets 112173 with its class name first,
// then the operation's closing message naming "?".
#pragma once

#include "base/PathName.h"
#include "base/String.h"
#include "repository/ConfigVersion.h"
#include "repository/ExternalLink.h"
#include "repository/ExternalLinkList.h"
#include "repository/File.h"
#include "repository/FileVersion.h"
#include "repository/RepositoryObject.h"
#include "repository/SystemFileReference.h"
#include "repository/SystemFileReferenceList.h"

class SystemVersion_proxy;

class SystemVersionReferences {
public:
    // The references and links of version, which holds the part and outlives it.
    explicit SystemVersionReferences(SystemVersion_proxy& version) : version_(version) {}
    SystemVersionReferences(const SystemVersionReferences&) = delete;
    SystemVersionReferences& operator=(const SystemVersionReferences&) = delete;

    // The lists' handles, which the version's row, creation and cache set and its accessors
    // answer.
    SystemFileReferenceList& fileReferences() { return fileReferences_; }
    ExternalLinkList& externalLinks() { return externalLinks_; }

    // The reference or link of that name and type; null when none or when the version's row
    // cannot be loaded, without a message of their own.
    SystemFileReference findFileReference(const String& name, const String& type);
    ExternalLink findExternalLink(const String& name, const String& type);
    // A new reference of name and type to refFile (selected) or refFileVersion (fixed),
    // resolved in refConfigVersion, created and in the list, in a transaction level; null
    // after 112186 (a file of another project) or 112172 (a selected reference's name and type
    // are taken; a fixed one's is refused by the closing message alone), or a failed step, each
    // closed by 112133 (the text of the reference's full name).
    SystemFileReference createSelectedFileReference(const String& name, const String& type, const File& refFile,
                                                    const ConfigVersion& refConfigVersion);
    SystemFileReference createFixedFileReference(const String& name, const String& type,
                                                 const FileVersion& refFileVersion,
                                                 const ConfigVersion& refConfigVersion);
    // This version's reference of the name and type of reference (made like it when there is
    // none) with reference's properties; null after 112186 (a reference of another project) or
    // a failed step, closed by 112132 (the reference, the version).
    SystemFileReference copy(const SystemFileReference& reference);
    // reference out of the list and destroyed, in a transaction level: 0, or -1 after 112186
    // (another version's reference) or a failed step, closed by 112155 (the reference, the
    // version).
    int remove(const SystemFileReference& reference);
    // A new external link of name and type to path, created and in the list, in a transaction
    // level; null after 112172 (the name and type are taken) or a failed step, closed by 112133
    // (the text of the link's full name).
    ExternalLink createExternalLink(const String& name, const String& type, const PathName& path);
    // This version's link of the name and type of link (made when there is none) with link's
    // path and properties; null after 112132 (the link, the version).
    ExternalLink copy(const ExternalLink& link);
    // link out of the list and destroyed, in a transaction level: 0, or -1 after 112186
    // (another version's link) or a failed step, closed by 112155 (the link, the version).
    int remove(const ExternalLink& link);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    // 112186 (the file or file version): a reference to another project's file
    static constexpr int kLineReferenceOtherProject = 1605;
    // 112172: a selected reference's name and type are taken
    static constexpr int kLineReferenceExists = 1610;
    // 112133 (the reference's full name): after each failed step of a creation
    static constexpr int kLineReferenceNotCreated = 1615;
    // 112186 (the reference): copy of another project's reference
    static constexpr int kLineReferenceCopyOtherProject = 1630;
    // 112132 (the reference, the version): after each failed step of the copy
    static constexpr int kLineReferenceNotCopied = 1635;
    // 112186 (the reference): removal of another version's reference
    static constexpr int kLineReferenceOtherVersion = 1650;
    // 112155 (the reference, the version): after each failed step of the removal
    static constexpr int kLineReferenceNotRemoved = 1655;
    // 112172: an external link's name and type are taken
    static constexpr int kLineLinkExists = 1705;
    // 112133 (the link's full name): after each failed step of createExternalLink
    static constexpr int kLineExternalLinkNotCreated = 1710;
    // 112132 (the link, the version): the link's copy failed
    static constexpr int kLineExternalLinkNotCopied = 1730;
    // 112186 (the link): removal of another version's external link
    static constexpr int kLineExternalLinkOtherVersion = 1750;
    // 112155 (the link, the version): after each failed step of the link's removal
    static constexpr int kLineExternalLinkNotRemoved = 1755;

    // Pushes message naming object and the system version at line: -1.
    int closing(int message, int line, const RepositoryObject& object);
    // Pushes 112133 naming the reference of file with status, or the external link of path:
    // null.
    SystemFileReference referenceNotCreated(const File& file, int status);
    ExternalLink externalLinkNotCreated(const PathName& path);
    // reference created and in the list: 0 or -1.
    int storeReference(const SystemFileReference& reference);

    SystemVersion_proxy& version_;
    SystemFileReferenceList fileReferences_;
    ExternalLinkList externalLinks_;
};
