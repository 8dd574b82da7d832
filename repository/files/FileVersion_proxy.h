// FileVersion_proxy: one version of a file in one configuration (module filev), at once a
// version and a stored file of the file store. The diagram versions and the external file
// versions derive from it and add the contents; this class names the working file and keeps
// the record.
//
// The row lives in "filev" followed by the table id of the file's project, which the version's
// identifier carries; its columns are those of its description,
// repository/generated/FileVersion.orb. The conversion restores the table through this column
// list.
//
// The working file is named by the FSName of the version's identifier, without extension, in
// the directory of the file's system; the path is set by the new-version constructor and by
// every row read, and is empty after clearCache until the next read. While the version is
// deactivated (3) or activating (5) its contents are only the entry "V" + FSName of the version
// in the history of the file (named by the file's FSName) in that directory's "BACKUP"; the
// entry is binary for files of class 4 only. No operation here writes the working file's
// contents: the derived classes and the tools do.
//
// The configuration is a key: with the version number it files the version in its file's
// version list (configKey, versionNumberKey); clearCache keeps its value.
//
// The referrers are the system versions that link the version ("sysfilink" rows of the
// project's tables); the system file references ("sysfiref") name it too. An incorporated
// version (a corporate group version holds it) is neither destroyed nor unfrozen; a marked
// one (status 4, taken over by reuse) is neither frozen, unfrozen nor derived and stays put
// on deactivation.
//
// destroy makes every refusing check before its first change: incorporated, not a leaf, the
// destroy right. Then the working file goes, the fixed references and file property
// references naming the version leave their system versions and the saved group versions
// holding it drop their links (a version left empty goes with its link). A failing reference
// or link query ends it too.
//
// Failures are raised with module filev at the lines of the kLine constants below, the version
// named by its full name; each operation says which messages it raises.
#pragma once

#include "base/String.h"
#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/ConfigVersion.h"
#include "repository/ControlledClass.h"
#include "repository/File.h"
#include "repository/FileVersion.h"
#include "repository/FileVersion_operations.h"
#include "repository/Phase.h"
#include "repository/Project.h"
#include "repository/RepositoryObject.h"
#include "repository/System.h"
#include "repository/SystemFileLink.h"
#include "repository/SystemVersion.h"
#include "repository/corporate/FileVersionCalls.h"
#include "repository/files/FSDir.h"
#include "repository/files/FSFile.h"
#include "repository/version/Version_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class Query;
class TableOwner;
struct ORB_ClassInfo;

class FileVersion_proxy : public Version_proxy,
                          public FSFile,
                          public virtual FileVersion_operations,
                          public virtual FileVersionCalls {
public:
    // An existing version, not yet fetched: no configuration, not incorporated, scope 0, no
    // working path.
    explicit FileVersion_proxy(const OBID& id);
    // The version of a result row; the row is read when read is not 0.
    FileVersion_proxy(const DatabaseObject& row, int read);
    // A new version of class info (the concrete class) of file in the file's project's tables:
    // its base (null for a first version), configuration, number and initial scope; the
    // working path in the directory of the file's system. create completes it.
    FileVersion_proxy(const ORB_ClassInfo& info, const File& file, const FileVersion& base, const Config& config,
                      const VersionNumber& number, int initialScope);
    ~FileVersion_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "filev" followed by the table id of the identifier.
    // tableBaseName: "filev": the table's base name.
    // describeColumns: The controlled object's columns, the version's, then the three above.
    // fromRow: The version of a fetched row: the proxy the ORB holds for its "c_id", else the
    // factory's; a version not yet fetched or stale takes the row (joining the cache). Null when no
    // file version results.
#include "repository/rows/FileVersion_members.inc"
    // The dispatch reaches these through the interface, not a like-named member of a
    // hand-written base.
    using FileVersion_operations::baseFileVersion;
    using FileVersion_operations::config;
    using FileVersion_operations::copy;
    using FileVersion_operations::derivedFileVersions;
    using FileVersion_operations::file;
    using FileVersion_operations::incorporation;
    using FileVersion_operations::initialScope;
    using FileVersion_operations::phase;
    using FileVersion_operations::project;
    using FileVersion_operations::system;
    using FileVersion_operations::systemVersionLinks;
    using FileVersion_operations::systemVersions;

    // The row loaded first; the empty value when that fails. versionName is the
    // configuration's name, ".", and the number; incorporation -1 when not loadable.
    String versionName() override;
    int incorporation() override;
    Project project() override;
    System system() override;
    File file() override;
    Config config() override;
    Phase phase() override;
    FileVersion baseFileVersion() override;
    // The scope as held.
    Item::Scope initialScope() override;
    // The directory of the file's system; empty without one. A failing load is not reported
    // here.
    FSDir directory();
    // From the file's class; 0 when the row cannot be loaded. isFileVersion is 1.
    int isExternal();
    int isDiagram();
    int isGraph();
    int isMatrix();
    // Nothing in the system calls isFileVersion; it completes the class's interface.
    int isFileVersion() { return 1; }
    // 1 while the version is working: only a working version takes changes.
    int isChangeable() override;
    // The record named "FileVersion" at the file's security level, whatever the concrete
    // class; null, without a message, when there is none.
    ControlledClass controlledClass() override;

    // The linking system versions, in row order, in a transaction level; empty on failure
    // (112159 with 112034's text when the links cannot be read).
    ORB_Sequence<SystemVersion> systemVersions() override;
    // The system file links naming the version, each system version filled from the same
    // row first; empty on failure (112159 with 112034's text when they cannot be read).
    ORB_Sequence<SystemFileLink> systemVersionLinks() override;
    // The versions whose base is this one: from the file's version list (its index order)
    // when the ORB holds the list, else by a query of "filev"; empty on failure (112159 with
    // 112068's text for the file when the query fails).
    ORB_Sequence<FileVersion> derivedFileVersions() override;
    // derivedFileVersions as versions; empty when that raised a message.
    ORB_Sequence<Version> derivedVersions() override;
    // copyFrom(other) after the modify check of this version and the read check of other:
    // 0 or -1 (112132 with other and this when a check refuses, after 112173 for a null
    // other).
    int copy(const FileVersion& other) override;
    // The common part of a copy: other's stored properties, and the mark of a marked source.
    // The derived classes copy the contents first: 0 or -1.
    virtual int copyFrom(const FileVersion& source);
    // A new version of the file for the configuration of configVersion, based on this one and
    // copied from it; a working source is frozen. Null on failure: 112138 closes a marked
    // version (after 112242 with 112098's text) and a version not made, copied or frozen.
    virtual FileVersion deriveVersion(const ConfigVersion& configVersion);

    // Freezes a working version in a transaction level, then lets the project's configuration
    // versions follow it: 0 or -1. 112145 closes a marked version (after 112242 with 112098's
    // text) and configuration versions that refused to follow.
    int freeze(const String& comments) override;
    // Refused for an incorporated or marked version; else the common unfreeze. 112166 closes
    // an incorporated version (after 112274) and a marked one (after 112242 with 112098's
    // text).
    int unfreeze() override;
    // A deactivated version to frozen; refused while the working file is there (112265). No
    // disk action here: a derived class restores its contents first.
    int activate() override;
    // A marked version stays; else the working file is stored in the history and removed,
    // then the version is deactivated (a working one frozen first): 0 or -1. 112266 for a
    // version deactivated already, 112136 when the working file cannot be stored.
    int deactivate() override;
    // activate() for a deactivated version, else 0.
    virtual int activateIfDeactivated();
    // A marked version stays; else deactivate() once no system version that is not
    // deactivated links it (112182): 0 or -1.
    virtual int deactivateIfUnused();
    // What a system version asks of a file version it selects or activates:
    // activateIfDeactivated() here; the diagram versions add their own.
    virtual int prepareSelection(const SystemVersion& systemVersion);

    // The referrers: the system versions of the "sysfilink" rows naming this version; 112127
    // when they cannot be read.
    RepositoryObject referrer() override;
    RepositoryObject frozenReferrer() override;
    int referrerCount(int notDeactivatedOnly) override;
    // The common answer, and no system file reference naming the version.
    int isRemovable() override;
    // The system file references naming the version (with notDeactivatedOnly 1 only those of
    // system versions that are not deactivated); -1 on failure, after 112128.
    virtual int referenceCount(int notDeactivatedOnly);
    int activeReferenceCount() { return referenceCount(1); }
    // The one system version linking a working version; null otherwise.
    SystemVersion workingSystemVersion();
    // The current context of workingSystemVersion; null without one.
    ConfigVersion findContext() override;

    // The corporate group version marks (FileVersionCalls).
    int incorporate() override;
    int unincorporate() override;
    // A working version becomes marked: 0, or -1 (without a message when it is not working).
    int markReused();

    void writeRow(DatabaseObject& row) override;
    // The path follows the system's current directory.
    void readRow(const DatabaseObject& row) override;
    // Both parts, no path, not incorporated, scope 0; the configuration keeps its value.
    void clearCache() override;
    // The version's part, then the row; no disk action: 0 or -1.
    int create() override;
    // See above: 0 or -1. 112140 closes an incorporated version (after 112242 with 112097's
    // text), one that is not a leaf (after 112209) or whose destroy right is refused, saved
    // group file links that cannot be read or removed, a working file that cannot be removed,
    // a reference query that failed (after the reference class's 112159) and a reference that
    // cannot be removed.
    int destroy() override;

    // The project; null without one.
    TableOwner* tableOwner() override;

    // The history of the file in the system's directory, keyed by the version's FSName: 1,
    // or 0 when the row cannot be loaded.
    int location(FSDir& dir, String& name, String& key, int& isBinary) override;
    // 0 for status 3 and 5, else 1; the disk is not asked.
    int hasWorkingFile() override;
    // The working path becomes the one in the directory of the file's system as it is now,
    // after the version moved to another file; nothing moves on disk.
    void followFile();

    // The keys of the version list's index, the version fetched first when not yet fetched;
    // null for a null handle.
    static KeyedValue<Config>* configKey(const FileVersion& version);
    static KeyedValue<VersionNumber>* versionNumberKey(const FileVersion& version);

protected:
    // For a derived class whose most derived part names the identity.
    FileVersion_proxy();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "filev";
    static constexpr int kLineIncorporated = 310;  // 112242: destroy of an incorporated version
    static constexpr int kLineIncorporatedClosed = 311;  // 112140 after kLineIncorporated
    static constexpr int kLineNotLeaf = 314;  // 112209: destroy of a version that is not a leaf
    static constexpr int kLineNotDestroyable = 315;  // 112140: not a leaf, or the destroy right
    static constexpr int kLineSavedLinksUnread = 318;  // 112140: the saved group file links not read
    static constexpr int kLineSavedLinkKept = 319;  // 112140: a saved group file link kept
    static constexpr int kLineWorkingFileKept = 322;  // 112140: the working file kept
    static constexpr int kLineReferencesUnread = 330;  // 112140: a reference query failed
    static constexpr int kLineReferenceKept = 335;  // 112140: a reference kept
    static constexpr int kLineStillThere = 350;  // 112265: activate while the working file is there
    static constexpr int kLineAlreadyDeactivated = 360;  // 112266: deactivate of a deactivated version
    static constexpr int kLineNotStored = 365;  // 112136: the working file not stored
    static constexpr int kLineReferrerUnread = 400;  // 112127: referrer
    static constexpr int kLineFrozenReferrerUnread = 410;  // 112127: frozenReferrer
    static constexpr int kLineCountUnread = 420;  // 112127: referrerCount
    static constexpr int kLineReferenceCountUnread = 430;  // 112128: referenceCount
    static constexpr int kLineSystemVersionsUnread = 450;  // 112159: systemVersions
    static constexpr int kLineLinksUnread = 460;  // 112159: systemVersionLinks
    static constexpr int kLineDerivedUnread = 470;  // 112159: derivedFileVersions
    static constexpr int kLineCopyRefused = 500;  // 112132: copy refused
    static constexpr int kLineFreezeMarked = 580;  // 112242: freeze of a marked version
    static constexpr int kLineFreezeMarkedClosed = 581;  // 112145 after kLineFreezeMarked
    static constexpr int kLineNotFollowed = 590;  // 112145: the configuration versions did not follow
    static constexpr int kLineUnfreezeMarked = 600;  // 112242: unfreeze of a marked version
    static constexpr int kLineUnfreezeMarkedClosed = 601;  // 112166 after kLineUnfreezeMarked
    static constexpr int kLineUnfreezeIncorporated = 610;  // 112274: unfreeze of an incorporated version
    static constexpr int kLineUnfreezeIncorporatedClosed = 611;  // 112166 after kLineUnfreezeIncorporated
    static constexpr int kLineDeriveMarked = 660;  // 112242: deriveVersion of a marked version
    static constexpr int kLineDeriveMarkedClosed = 661;  // 112138 after kLineDeriveMarked
    static constexpr int kLineNotDerived = 670;  // 112138: no new version, the copy or the freeze

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The "sysfilink", "sysfiref" or "filev" table of the project's tables.
    String projectTable(const char* base);
    // The working path from the system's directory; empty without one.
    void setWorkingPath(const FSDir& dir);
    // The system's directory without loading this version first.
    FSDir systemDirectory();
    // The file's class; 0 without a file.
    int fileClassOf();
    // The refusing checks of destroy: 0, or -1 after the messages.
    int checkDestroyable();
    // The fixed references and property references naming the version leave their system
    // versions: 0, or -1 after the messages.
    int removeReferences();
    // The saved group versions holding the version remove their links to it: 0, or -1 after
    // the messages.
    int removeSavedGroupLinks();
    // The first "c_systemv" of the rows of the selection: 0 found, 100 none, negative failed.
    int firstLinkingVersion(const char* condition, OBID& systemVersion);
    // The common count of referrerCount and referenceCount.
    int countLinks(const char* table, const char* alias, const char* condition, const char* join,
                   int notDeactivatedOnly, int message, int line);
    // incorporated := value, logged and stored.
    int storeIncorporation(int value);

    KeyedValue<Config> config_;
    int incorporated_ = 0;
    int initialScope_ = 0;
};
