// SystemVersion_proxy: the version of one system for one configuration (module systemv). It
// is an item keeper (the declarations of the items the system defines), a version (its
// versioned object is the system) and a custom level version (its custom file versions); the
// three parts share one controlled object part.
//
// The row lives in "systemv" followed by the table id of the system's project, which the
// version's identifier carries; its columns are those of its description,
// repository/generated/SystemVersion.orb (the configuration and the six owned lists are
// mandatory on reading; a list is fetched only when used).
// The conversion restores the table through this column list.
//
// The configuration is a key: together with the version number it files the version in its
// system's version list (configKey, versionNumberKey). Clearing the cache keeps the
// configuration's value and makes the entries filed under it re-file at their index's next
// use.
//
// Freezing runs in a transaction level of its own: the working local file versions, the
// selected file references, the working group versions, the custom file versions and the
// version itself are frozen, then the project's configuration versions follow it. The phase
// versions holding it, its derived versions and its current context are read by queries of
// their own levels (repository/version/SystemVersionQueries.h). As an item keeper it takes
// declarations of scopes 1 to 3 and keeps its items file in the system's directory.
// Activation restores the declarations from that file and activates the contents;
// deactivation puts away what no active version still uses and writes the file.
//
// Failures are raised with module systemv naming the version. Each operation's contract below,
// or in the header of the part that does its work, names the messages it raises and their
// arguments; the raise sites are the kLine constants, each beside the message raised there.
// The queries (SystemVersionQueries.h), the move of a definition (DefinitionMover.h) and the
// property references (SystemVersionPropertyReferences.h) raise their own. A null handle
// argument gets 112173 with its class name, then the operation's closing message naming "?".
//
// The class does its own work: its rows, table and keys, its creation, removal and rights,
// the accessors of its own parts and the lists' contents, their look-ups and freezing,
// activation and the linking queries, its file versions one at a time, the saved group
// versions, item keeping and the scopes of its declarations, the steps of reuse and unuse that
// take a corporate group version's contents over and give them back (they deselect a reused
// copy through the version's own deselection, which no public operation offers), and the copy
// and derivation of the whole version; each has a section of its own below and in the source
// file. Four parts beside it own state and do the work of their sections, reaching the
// version through its public operations only; the version's operations forward to them:
//     SystemVersionGroups (groups_)          the group link list and the group versions
//     SystemVersionReferences (references_)  the file reference and external link lists, the
//                                            file references and the external links
//     SystemVersionReuse (reuse_)            the corporate link list: what is reused, the
//                                            links' look-up, making and destroying
//     SystemVersionSelectiveCopy             made for each call: what a selective copy selects
//                                            and its engines; the selective copy, the copy
//                                            engine and the group copy
// Its custom file versions are the custom level version part's (copy, derive, select,
// deselect and remove, reached alike through both interfaces). Three helpers beside it work
// only through the version's public operations: the queries of other versions' tables
// (SystemVersionQueries), the move of a definition (DefinitionMover) and the property
// references (SystemVersionPropertyReferences). The program's factory makes a system version
// from an identifier.
#pragma once

#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/ControlledObject.h"
#include "repository/ExternalLinkList.h"
#include "repository/Item.h"
#include "repository/ItemFinder.h"
#include "repository/ItemKeeper.h"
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
#include "repository/version/SystemVersionGroups.h"
#include "repository/version/SystemVersionReferences.h"
#include "repository/version/SystemVersionReuse.h"
#include "repository/version/SystemVersionSelectiveCopy.h"
#include "repository/version/Version_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"

#include <memory>
#include <typeinfo>
#include <vector>

class CorporateGroupVersion_proxy;
class DatabaseObject;
class FileVersion_proxy;
class GroupVersion_proxy;
class File_proxy;
class ItemSaver;
class OBIDSet;
class PackedObject;
class SavedGroupVersion_proxy;
class SelectEngine_proxy;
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

    // Generated: typeId with the row code, castTo and packObject with the class file.
    const std::type_info& typeId() const override;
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
    void describeRow(DatabaseObject& row) override;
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

    // ---- accessors: each loads the row first (and a list's row before asking the list) and
    // answers null, empty, "" or 0 when it cannot ----
    // The system's corporate, project, phase and security level; the system is the version's
    // object as a System.
    Corporate corporate() override;
    Project project() override;
    System system() override;
    Config config() override;
    Phase phase() override;
    SecurityLevel securityLevel() override;
    // The system as the custom level.
    CustomLevel customLevel() override;
    // The six owned lists.
    SystemFileLinkList fileLinkList() override;
    SystemFileReferenceList fileReferenceList() override;
    ExternalLinkList externalLinkList() override;
    SystemGroupLinkList groupLinkList() override;
    SystemCorporateLinkList corporateLinkList() override;
    PropertyReferenceList propertyReferenceList() override;
    // The base version as a system version; null for a first version.
    SystemVersion baseSystemVersion() override;
    // The lists' contents, in the lists' order.
    ORB_Sequence<FileVersion> localFileVersions() override;
    ORB_Sequence<SystemFileLink> fileVersionLinks() override;
    ORB_Sequence<SystemFileReference> fileVersionReferences() override;
    ORB_Sequence<FileVersion> referredFileVersions() override;
    ORB_Sequence<ExternalLink> externalLinks() override;
    ORB_Sequence<GroupVersion> groupVersions() override;
    ORB_Sequence<SystemGroupLink> groupVersionLinks() override;
    ORB_Sequence<SystemCorporateLink> corporateGroupVersionLinks() override;
    ORB_Sequence<PropertyReference> propertyReferences() override;
    // The local file versions, then the referred ones (one in both is listed twice); empty
    // when building either raised a message.
    ORB_Sequence<FileVersion> allFileVersions() override;
    // The phase versions holding the version and their links, each in a transaction level of
    // its own; empty after 112159.
    ORB_Sequence<PhaseVersion> phaseVersions() override;
    ORB_Sequence<PhaseSystemLink> phaseVersionLinks() override;
    // The system versions based on this one: a walk of the system's version list when the
    // process holds it, else a query of their rows; empty on failure.
    ORB_Sequence<SystemVersion> derivedSystemVersions() override;
    ORB_Sequence<Version> derivedVersions() override;
    // The scope the system's item is declared with, as held (nothing is loaded).
    Item::Scope initialScope() override;
    // The configuration's name, ".", the version number.
    String versionName() override;
    String fullName() override;
    int status() override;
    // The version itself.
    ItemKeeper itemKeeper() override;

    // Freezes the version with its contents in a transaction level of its own: 0, or -1 with
    // nothing of the freeze left at the outermost level. The selected file references are
    // made fixed; a failing step leaves the level to roll back what the steps before it froze.
    // A working version of an external file is the file outside the repository and cannot be
    // frozen with the version (112294 naming the version). A step that fails pushes 112145
    // naming the version: the file versions, the references, the group versions, then the
    // configuration versions that follow it.
    int freeze(const String& comments) override;
    // What the system asks of a working version before the item of file changes: the file's
    // link is looked up, nothing changes; 0.
    int touchFileLink(const File& file, const Item& newItem);

    // ---- look-ups: the lists' members by their keys (the row and the list's loaded first);
    // null for a key nothing matches or when the row cannot be loaded, without a message ----
    FileVersion findFileVersion(const File& file) override;
    FileVersion findFileVersion(const String& name, const FileType& type) override;
    FileVersion findFileVersion(const Item& item, const FileType& type) override;
    SystemFileLink findFileVersionLink(const FileVersion& version) override;
    SystemFileLink findFileVersionLink(const File& file) override;
    SystemFileLink findFileVersionLink(const String& name, const FileType& type) override;
    SystemFileLink findFileVersionLink(const Item& item, const FileType& type) override;
    SystemFileReference findFileReference(const String& name, const String& type) override;
    ExternalLink findExternalLink(const String& name, const String& type) override;
    // 0 when the version holds no file version of item and type; -1 when it does (after
    // 112172 when raise is not 0) or when the look-up raised a message.
    int checkFileVersionAbsent(const Item& item, const FileType& type, int raise);

    // ---- file versions, one at a time; none opens a transaction level except the
    // deselection. The version holds the versions of its system's files by selection: one
    // link of its file link list for each selected version, the item of the file declared
    // here. Deselecting puts a version that no active system version links any more to
    // rest; removing removes the link when nothing else uses the version, then the version
    // from its file when nothing links or refers to it ----
    // A first version of the file of item (of name and item type, made in the project when
    // missing) and type in the configuration of configVersion, the file made when the system
    // has none, the item declared and the version selected with status 1; null after 112133
    // (the text of the file's full name).
    FileVersion createFileVersion(const String& name, const ItemType& itemType, int scopePhase, const FileType& type,
                                  File::FileClass fileClass, const ConfigVersion& configVersion) override;
    FileVersion createFileVersion(const Item& item, int scopePhase, const FileType& type, File::FileClass fileClass,
                                  const ConfigVersion& configVersion) override;
    // A new version derived from version (of this system, not a reused copy) in the
    // configuration of configVersion, selected with status 1 in its place; null after 112191
    // (another system's version), 112242 (a reused copy, with the text of 112098) or a failed
    // step, each closed by 112137 (the version, the system version).
    FileVersion derive(const FileVersion& version, const ConfigVersion& configVersion) override;
    // The file version that stands for version here (copyInFileVersion); null after 112304 (a
    // reused copy, with the text of 112098) or a failed step, each closed by 112132 (the
    // version, the system version).
    FileVersion copy(const FileVersion& version, const ConfigVersion& configVersion) override;
    // version selected with status in place of the version of its file selected so far, its
    // item declared, a deactivated version activated: 0 (also when it is selected already),
    // or -1 after 112184 (a working version selected elsewhere, naming that system version),
    // 112191 (another system's version) or a failed step, each closed by 112163 (the version,
    // the system version).
    int select(const FileVersion& version, LinkObject::LinkStatus status) override;
    // version no longer selected (deselectFileVersion); -1 after 112242 (a reused copy, with
    // the text of 112098), 112173 (no link, the text of the link's full name) or a failed step,
    // each closed by 112139 (the version, the system version).
    int deselect(const FileVersion& version) override;
    // version no longer selected and removed where nothing else uses it (removeFileVersion):
    // 0 or -1; 112248 for a reused copy; 112155 without module and line when the version's
    // row cannot be read; a null version gets 112155 ("?", the system version).
    int remove(const FileVersion& version) override;
    // The link to version removed when nothing else uses it, and version removed from its
    // file when nothing links or refers to it: 0, or -1 after 112209 (not a leaf), 112182 (the
    // links left, with their count), 112293 (the references left, with their count), each
    // closed by 112157, or 112157 alone (the uses not counted, the version not removed);
    // 112155 (the version, the system version) when the link cannot be removed.
    int removeFileVersion(const FileVersion& version);
    // A working version's link follows newVersion (a file or group version) with status; 0
    // for a version that is not working, -1 for another kind of version.
    int followVersion(const Version& newVersion, LinkObject::LinkStatus status);

    // ---- file references and external links: SystemVersionReferences (references_) owns the
    // file reference and external link lists and does the work; SystemVersionReferences.h
    // states each operation's contract and messages ----
    SystemFileReference createSelectedFileReference(const String& name, const String& type, const File& refFile,
                                                    const ConfigVersion& refConfigVersion) override;
    SystemFileReference createFixedFileReference(const String& name, const String& type,
                                                 const FileVersion& refFileVersion,
                                                 const ConfigVersion& refConfigVersion) override;
    SystemFileReference copy(const SystemFileReference& reference) override;
    int remove(const SystemFileReference& reference) override;
    ExternalLink createExternalLink(const String& name, const String& type, const PathName& path) override;
    ExternalLink copy(const ExternalLink& link) override;
    int remove(const ExternalLink& link) override;

    // ---- copies of many file versions: a SystemVersionSelectiveCopy made for each call owns
    // what the call selects and its engines and does the work; SystemVersionSelectiveCopy.h
    // states each operation's contract and messages ----
    // The selective copy, then the copy engine that it ends in.
    int copy(const ORB_Sequence<FileVersion>& fileVers, const ORB_Sequence<String>& confSpecs,
             SystemVersion::Conflict atConflict, ORB_Sequence<FileVersion>& copied,
             const ConfigVersion& configVersion) override;
    int copySelection(const ORB_Sequence<FileVersion>& fileVersions, const ORB_Sequence<WorkItem>& workItems,
                      SystemVersion::Conflict atConflict, ORB_Sequence<FileVersion>& copied);
    // The group copy of work items and file versions from the system from.
    int copyContents(const ORB_Sequence<FileVersion>& fileVersions, const ORB_Sequence<WorkItem>& workItems,
                     const System& from, const ConfigVersion& configVersion);
    // A new selection engine for the file type, owned by the caller: a plain one. A derived
    // version may make engines of its own kind.
    virtual std::unique_ptr<SelectEngine_proxy> newSelectEngine(const String& fileType);

    // ---- group versions: SystemVersionGroups (groups_) owns the group link list and does
    // the work; SystemVersionGroups.h states each operation's contract and messages ----
    GroupVersion findGroupVersion(const Group& group) override;
    GroupVersion findGroupVersion(const String& name) override;
    SystemGroupLink findGroupVersionLink(const String& name) override;
    SystemGroupLink findGroupVersionLink(const GroupVersion& version) override;
    SystemGroupLink findGroupVersionLink(const Group& group) override;
    GroupVersion createGroupVersion(const String& name) override;
    GroupVersion derive(const GroupVersion& version, const ConfigVersion& configVersion) override;
    int select(const GroupVersion& version, LinkObject::LinkStatus status) override;
    int deselect(const GroupVersion& groupVersion) override;
    int remove(const GroupVersion& version) override;
    int copy(const GroupVersion& version, const SystemVersion& fromSv, const ConfigVersion& fromCtx,
             const ConfigVersion& toCtx, SystemVersion::GroupVersionCopyMode mode) override;
    ORB_Sequence<RepositoryObject> filterResult(const GroupFilter& filter) override;

    // ---- saved group versions ----
    // A saved group version is the snapshot of what a group version held
    // (repository/version/SavedGroupVersion_proxy.h).
    //
    // restore puts a snapshot of the version's own system back: each saved file version is
    // selected again (with status 1) unless the version here of the same qualified name and
    // type has the same version number text, and the saved declarations are copied in from the
    // saved version's items file. The file versions the snapshot does not name stay selected;
    // no right is asked of the saved version.
    //
    // copy brings a snapshot of any system in: the saved declarations are loaded, the work
    // items and file versions go through the group copy (copyContents), which selects the
    // versions of the own system's files and copies the others, and the loaded declarations
    // are dropped again.
    //
    // Neither opens a repository transaction level.
    //
    // After the fetch and the modify check: the saved file versions selected unless the same
    // numbers are selected, then the declarations copied: 0 or -1 after 112191 (the saved
    // version belongs to another system) or a failed step (a file version not selected, the
    // declarations not copied), each closed by 112271 (the saved version; "?" for a null one,
    // after 112173).
    int restore(const SavedGroupVersion& version) override;
    // After the fetch, the modify check and the read right on version: its declarations and
    // file versions copied in, file versions of another system in ctx: 0 or -1 after 112132
    // (the saved version or "?", the system version: the declarations not loaded, the contents
    // not copied or the declarations not dropped).
    int copy(const SavedGroupVersion& version, const ConfigVersion& ctx) override;

    // ---- reused corporate group versions (the corporate link list: SystemVersionReuse.h) ----
    // A corporate group version publishes a saved group version: item declarations and file
    // versions that many systems share. Reusing one takes its declarations into the version's
    // item keeping (each declaration counts the reuses that hold it; a count above 0 gives
    // the declaration status 4) and brings each of its file versions in: the version's own
    // reused copy of it, a reused copy that another version of the system made (selected),
    // or a new file version copying it that becomes a reused copy (status 4). One
    // SystemCorporateLink per reused version, in the version's corporate link list, records
    // the reuse; the list admits one version of each corporate group. Corporate file
    // versions match file versions of the system by their file's qualified name ('/') and
    // type, as exact texts. A version that has versioned groups of its own reuses nothing.
    //
    // Progress goes to the messenger, never to the error stack: 118003 (i, n) before a
    // declaration once 25 were handled since the last report, 118004 (j, m) before each file
    // version after the first; unuse 118005 likewise every 50 declarations and 118006 (r, m)
    // before a file version once r were removed; each once more after its loop, when its
    // count is above 1.
    //
    // version's declarations and file versions taken over, new file versions made in
    // context, and the link stored last, in a transaction level of its own: 0 or -1; a
    // failure after the level began leaves nothing of it at the outermost level. Refused with
    // 112333 (a group of the system has a version), 112253 (the saved group was saved from
    // this system), 112243 (a version of the same corporate group reused, naming it; a
    // declaration another reuse holds differs, naming the work item; a file version of the
    // name and type that is no reused copy, naming it), 112133 (an item not found or declared,
    // with the text of 112029), 112208 (no work item for the file's item; the item, the saved
    // group version) and 112252 (a file version not brought in, naming the corporate one),
    // each step's failure closed by 112252 naming the corporate group version (except a level
    // that cannot begin or commit). A null version gets 112173 with its class name, then 112252
    // naming "?"; one without a saved group version 112252 naming it.
    int reuse(const CorporateGroupVersion& version, const ConfigVersion& context) override;
    // The reuse of version undone in the caller's transaction, which keeps what was done
    // before a failure for that transaction to decide: its file versions removed (or
    // deselected where other system versions select them, or kept where another reused
    // version holds their file), the reuse counts lowered, the link destroyed: 0 or -1 after
    // 112246 (not reused here; the corporate group version, the version) or a failed step,
    // closed by 112255 (the version). A corporate file version without a file version here
    // gets 112208 (it, the version) and unuse goes on. A null version gets 112173 with its
    // class name, then 112255.
    int unuse(const CorporateGroupVersion& version) override;
    // The reused corporate group versions (the links', in the list's order; empty when the
    // row cannot be loaded or the list refuses the read), and those of them holding a file
    // version of version's file name and type.
    ORB_Sequence<CorporateGroupVersion> reused() override;
    ORB_Sequence<CorporateGroupVersion> reusedIn(const FileVersion& version) override;
    // 0 when candidate is a reused copy (status 4) whose corporate file version, as the
    // system looks it up, is corporateVersion; else -1.
    int checkReusedCopy(const FileVersion& candidate, const FileVersion& corporateVersion);

    // ---- property references (repository/version/SystemVersionPropertyReferences.h); none
    // opens a transaction level ----
    // A new reference of name and type, stored and in the list; null after 112133.
    ItemPropertyReference createItemPropRef(const String& name, const String& type, const Versionable& object,
                                            const Item& item) override;
    FilePropertyReference createFilePropRef(const String& name, const String& type, const File& file) override;
    // The reference of obj's name and type: the one there is, or a new one with obj's
    // properties; null after 112132.
    PropertyReference copy(const PropertyReference& obj) override;
    // obj out of the list and destroyed: 0, or -1 after 112155.
    int remove(const PropertyReference& obj) override;
    // The reference of that name and type; null when none.
    PropertyReference findPropertyReference(const String& name, const String& type) override;

    // ---- the whole version ----
    // The copy fills the version with other's custom file versions, properties,
    // declarations, file versions (brought in for the target configuration version), group
    // versions, external links, file references, reused corporate group versions and, within
    // one phase, property references, in that order. It opens no transaction level of its
    // own. After each file version it makes new it commits the process's repository
    // transaction and begins the next, whatever level its caller holds, so a long copy is
    // made permanent file version by file version and a later failure keeps what was
    // committed; each such file version is announced to the client of the current request
    // (notice 112089, standard output without a client). From the declarations on, a message
    // pushed by any step, even one that did not fail its step, stops the copy when the next
    // of the other version's lists is taken. Deriving makes the system's next version for a
    // configuration version with the version as base (the version frozen first while
    // working) and fills it by the copy.
    // other's contents copied in for configTo, committing after each new file version: 0 or
    // -1 (after 112132 from the declarations on, naming other, or "?" after 112173 for a null
    // other, and the version).
    int copy(const SystemVersion& other, const ConfigVersion& configTo) override;
    // A new version of the system for context's configuration, based on this one (frozen
    // first while working) and filled by the copy; null after 112138 (the version; after
    // 112173 for a null context).
    SystemVersion deriveVersion(const ConfigVersion& context);

    // ---- item keeping and the scopes of declarations ----
    // The phase version of the system's phase that context selects, as a finder; null when
    // none.
    ItemFinder enclosingScope(const ConfigVersion& context) override;
    // The status; whether it is 1 or 5.
    int versionStatus() override { return status(); }
    int isWorking() override { return Version_proxy::isWorking(); }
    int isChangeable() override { return Version_proxy::isWorking(); }
    // The context of a working version, computed once (findContext); else null.
    ConfigVersion currentContext() override { return Version_proxy::currentContext(); }
    // The version itself, except for scopes 0 and 4 (112215, null).
    ItemKeeper declarationKeeper(Item::Scope scope) override;
    // 0 for scopes 1 to 3, else -1 after 112215.
    int checkScope(Item::Scope scope) override;
    // 1 when the version declares item other than as a reference (or looking it up raised a
    // message), or, for scope 1, when the phase version its context selects defines it.
    int declarationBlocked(const Item& item, Item::Scope scope) override;
    // The saver of the items file in the system's directory, the system's and the version's
    // FSName; null after 112173 when the system has no directory.
    ItemSaver* newItemSaver() override;
    // Destroys the declarations nothing uses: not the system's item and its qualifiers, not
    // those of the local files, of what the local diagrams refer to, nor those the properties
    // of objects kept here refer to (112159 naming a diagram whose referenced items cannot be
    // read). Nothing is removed when a message was raised meanwhile:
    // 0 or -1.
    int removeUnusedDeclarations() override;
    // -1 when item or one of its qualifiers is the item of a linked file, else 0; a walk ends
    // at an item met again. Only refer asks it; it is public for its test, which walks
    // qualifier chains that refer never reaches.
    int isFileItem(const Item& item);
    // The scope under which the version declares an item: import makes the declaration
    // system-local (scope 3), export a phase declaration (scope 1), refer a reference to a
    // definition held elsewhere in the phase (scope 2). Nested declarations follow their work
    // item's scope (WorkItem_proxy::setScope). Only top-level items change scope this way;
    // restricted export and refer are refused. None opens a transaction level: they run in
    // the caller's, which a raised message rolls back.
    // item declared with scope 3 here: a definition in reach adopted, an own phase
    // declaration made system-local, an own reference replaced. 0, or -1 after 112173 (null
    // item), 112185, 112224 (qualified), 112215 (declared here with scope 3 or 4 already).
    int import(const Item& item) override;
    // The own declaration of item given scope 1: 0, or -1 after 112173, 112185, 112226
    // (restricted), 112225 (qualified), 112232 (not declared here), 112233 (a system-local
    // declaration the enclosing scope defines).
    int exportItem(const Item& item, int restricted) override;
    // item declared here as a reference (scope 2): 0, or -1 after 112173, 112185, 112226,
    // 112228 (qualified), 112222 (the item of a linked file or one of its qualifiers).
    int refer(const Item& item, int restricted) override;

    // ---- the move of a definition ----
    // def (this version's definition of a top-level item) and every linked file under that
    // item moved to newKeeper, a working version of the same phase version, in one
    // transaction level (DefinitionMover): 0, or -1 with nothing moved at the outermost level.
    int moveDefinition(const WorkItem& def, const ConfigVersion& context, const SystemVersion& newKeeper) override;

    // ---- custom file versions: the custom level version part's operations ----
    // findOrCreateCustomFileVersion in a transaction level that commits also after a failed
    // step; null when that step failed or the level could not begin or commit.
    CustomFileVersion createCustomFileVersion(const String& name, const FileType& type) override;
    // The phase version context selects for the system's phase, as its custom level version
    // part; null when none. A null context: null after the text "ConfigVersion not supplied
    // for %1." naming the version.
    CustomLevelVersion enclosingLevelVersion(const ConfigVersion& context) override;

    // ---- activation and the linking queries ----
    // Status 5, the declarations from the items file, the contents activated (the selection of
    // every file version, local and referred, prepared; the deactivated group versions
    // activated), then status 2 and the custom file versions: 0 or -1 after 112121 naming the
    // version (the cache cleared on failure).
    int activate() override;
    // Status 3 (a working version frozen first) and the custom file versions, then the file
    // and group versions no active version uses any more and the declarations put away: 0 or
    // -1 after 112136 (naming a file version that could not be put away, then the version). A
    // deactivated version is left as it is.
    int deactivate() override;
    // The phase versions linking it ("phsyslink"): the first, the first not working, their
    // number (with notDeactivatedOnly 1 those not deactivated), -1 after 112127.
    RepositoryObject referrer() override;
    RepositoryObject frozenReferrer() override;
    int referrerCount(int notDeactivatedOnly) override;
    // The one configuration version holding a working version; null when none, after 112175
    // when not working, after 112211 when more than one holds it.
    ConfigVersion findContext() override;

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
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "systemv";
    // 112133: create, an owned list could not be created
    static constexpr int kLineListNotCreated = 520;
    // 112209: destroy of a version others are derived from
    static constexpr int kLineNotLeaf = 560;
    // 112140: destroy, the declarations could not be read
    static constexpr int kLineDeclarationsNotRead = 565;
    // 112140: destroy, an owned list could not be destroyed
    static constexpr int kLineListNotDestroyed = 570;
    // 112140: destroy, the declarations could not be destroyed
    static constexpr int kLineDeclarationsNotDestroyed = 575;
    // 112125: copyRights, an owned list refused the rights
    static constexpr int kLineListRightsNotCopied = 610;
    // 112133 (the text of the file's full name): createFileVersion failed
    static constexpr int kLineFileVersionNotCreated = 1110;
    // 112191: derive of another system's file version
    static constexpr int kLineDeriveOtherSystem = 1205;
    // 112137 (the version, the system version): after 1205
    static constexpr int kLineDeriveOtherSystemClosed = 1206;
    // 112242 (the text of 112098, the version): derive of a reused copy
    static constexpr int kLineDeriveMarked = 1210;
    // 112137 (the version, the system version): after 1210
    static constexpr int kLineDeriveMarkedClosed = 1211;
    // 112137 (the version, the system version): derive, a null version or a failed step
    static constexpr int kLineNotDerived = 1220;
    // 112304 (the text of 112098, the version): copy of a reused copy
    static constexpr int kLineCopyMarked = 1250;
    // 112132 (the version, the system version): after 1250
    static constexpr int kLineCopyMarkedClosed = 1251;
    // 112184 (the version, the system version holding it): select of a working version selected elsewhere
    static constexpr int kLineUsedElsewhere = 1305;
    // 112191: select of another system's version
    static constexpr int kLineSelectOtherSystem = 1310;
    // 112163 (the version, the system version): after each failed step of select
    static constexpr int kLineNotSelected = 1320;
    // 112242 (the text of 112098, the version): deselect of a reused copy
    static constexpr int kLineDeselectMarked = 1350;
    // 112139 (the version, the system version): after 1350
    static constexpr int kLineDeselectMarkedClosed = 1351;
    // 112248 (the version): remove of a reused copy
    static constexpr int kLineRemoveMarked = 1405;
    // 112132 (the version, the system version): copy, a null version or copyInFileVersion failed
    static constexpr int kLineNotCopiedIn = 1460;
    // 112173 (the text of the link's full name): deselect, no link
    static constexpr int kLineDeselectNoLink = 1505;
    // 112139 (the version, the system version): after each failed step of deselect
    static constexpr int kLineNotDeselected = 1510;
    // 112209 (the version): removeFileVersion of a version that is no leaf
    static constexpr int kLineRemoveNotLeaf = 1550;
    // 112157 (the version): after 1550
    static constexpr int kLineRemoveNotLeafClosed = 1551;
    // 112157 (the version): the uses could not be counted
    static constexpr int kLineRemoveNotCounted = 1555;
    // 112155 (the version, the system version): the link could not be removed
    static constexpr int kLineLinkNotRemoved = 1560;
    // 112182 (the version, the count): linked by other system versions
    static constexpr int kLineRemoveLinked = 1565;
    // 112293 (the version, the count): referred to by file references
    static constexpr int kLineRemoveReferred = 1566;
    // 112157 (the version): not removed, or still used; 112155 ("?", the system version) for a null version
    static constexpr int kLineVersionNotRemoved = 1570;
    // the literal text "ConfigVersion not supplied for %1." (the version's full name): enclosingLevelVersion without a configuration version
    static constexpr int kLineNoConfigVersion = 2010;
    // 112271 ("?"): restore, after 112173 for a null saved version
    static constexpr int kLineRestoreNull = 3105;
    // 112191: restore of another system's saved version
    static constexpr int kLineRestoreOtherSystem = 3110;
    // 112271 (the saved version): after 3110
    static constexpr int kLineRestoreOtherSystemClosed = 3111;
    // 112271 (the saved version): restore, a file version could not be selected
    static constexpr int kLineNotReselected = 3115;
    // 112271 (the saved version): restore, the declarations could not be copied
    static constexpr int kLineItemsNotRestored = 3120;
    // 112132 ("?", the system version): copy of a saved version, after 112173 for a null one
    static constexpr int kLineCopyNull = 3125;
    // 112132 (the saved version, the system version): the declarations could not be loaded
    static constexpr int kLineItemsNotLoaded = 3130;
    // 112132 (the saved version, the system version): the contents not copied or the declarations not dropped
    static constexpr int kLineContentsNotCopied = 3135;
    // 112333: reuse while a group of the system has a version
    static constexpr int kLineVersionedGroups = 3405;
    // 112253: reuse of a saved group saved from this system
    static constexpr int kLineOwnSystem = 3410;
    // 112133 (the text of 112029 with the qualified name and type): an item not found or declared
    static constexpr int kLineNotDeclared = 3425;
    // 112243 (the version's work item): a declaration another reuse holds differs
    static constexpr int kLineDeclarationDiffers = 3430;
    // 112243 (the file version): a file version of the name and type is no reused copy
    static constexpr int kLineNoReusedCopy = 3440;
    // 112252 (the corporate file version): a file version could not be brought in
    static constexpr int kLineFileNotReused = 3445;
    // 112208 (the item, the saved group version): no work item for the file's item
    static constexpr int kLineNoWorkItem = 3450;
    // 112252 (the corporate group version or "?"): after each failed step of reuse from the checks on
    static constexpr int kLineNotReused = 3460;
    // 112246 (the corporate group version, the version): unuse of a version not reused here
    static constexpr int kLineNotReusedHere = 3500;
    // 112208 (the corporate file version, the version): unuse, no file version here for it; unuse goes on
    static constexpr int kLineNoCounterpart = 3505;
    // 112255 (the version): after each failed step of unuse
    static constexpr int kLineNotUnused = 3510;
    // 112132 (the other version or "?", the version): after each failed step of the whole copy
    static constexpr int kLineWholeNotCopied = 3610;
    // 112138 (the version): deriveVersion, no new version, the freeze or the copy failed
    static constexpr int kLineWholeNotDerived = 3650;

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The six owned lists in their order, as controlled objects (null for a null handle).
    std::vector<ControlledObject> ownedLists();
    // Pushes message naming the version at line: -1.
    int refused(int message, int line);

    // ---- item keeping and the scopes of declarations ----
    // The raise sites' lines of item keeping and of import, export and refer.
    // 112215 (the scope's name, the version): declarationKeeper of scope 0 or 4
    static constexpr int kLineKeeperScopeRefused = 810;
    // 112215 (the scope's name, the version): checkScope of a scope other than 1 to 3
    static constexpr int kLineScopeRefused = 815;
    // 112173 ("System"): newItemSaver, the system has no directory
    static constexpr int kLineNoDirectory = 820;
    // 112159 (the diagram's full name): removeUnusedDeclarations, a diagram's referenced items not read
    static constexpr int kLineDiagramItemsNotRead = 830;
    // 112224: import of a qualified item
    static constexpr int kLineImportQualified = 1805;
    // 112215 (the scope's name, the version): import of an item declared here with scope 3 or 4
    static constexpr int kLineImportScope = 1810;
    // 112226: export, restricted
    static constexpr int kLineExportRestricted = 1820;
    // 112225: export of a qualified item
    static constexpr int kLineExportQualified = 1825;
    // 112232: export of an item the version does not declare
    static constexpr int kLineExportNotDeclared = 1830;
    // 112233 (the keeper of the definition): export of a system-local declaration the enclosing scope defines
    static constexpr int kLineDefinedOutside = 1835;
    // 112226: refer, restricted
    static constexpr int kLineReferRestricted = 1840;
    // 112228: refer of a qualified item
    static constexpr int kLineReferQualified = 1845;
    // 112222 (the item's name): refer of a linked file's item or one qualifying it
    static constexpr int kLineReferToFileItem = 1850;

    // Pushes 112215 naming scope ("?" outside 0 to 4) and the version at line.
    void scopeRefused(Item::Scope scope, int line);
    // The steps of removeUnusedDeclarations: the declared items of the local files and what
    // the local diagrams refer to; the declared items the properties of objects kept here
    // name. 0, or -1 after a message.
    int markLocalFileItems(OBIDSet& used);
    int markPropertyItems(OBIDSet& used);
    // The checks export and refer share: the item given, the row loaded, the modify check,
    // not restricted (112226 at restrictedLine), not qualified (qualifiedMessage at
    // qualifiedLine). 0 or -1.
    int checkChange(const Item& item, int restricted, int restrictedLine, int qualifiedMessage, int qualifiedLine);
    // -1 after message at line when item has a qualifier, else 0.
    int checkTopLevel(const Item& item, int message, int line);
    // item declared with scope: 0, or -1 when that failed.
    int declared(const Item& item, Item::Scope scope);

    // ---- the lists' contents, their look-ups and freezing ----
    // 112294 (the version): freeze, a working version of an external file is selected
    static constexpr int kLineExternalWorking = 705;
    // 112145 (the version): freeze, the file versions could not follow
    static constexpr int kLineFileVersionsNotFrozen = 710;
    // 112145 (the version): freeze, the references could not be fixed
    static constexpr int kLineReferencesNotFixed = 715;
    // 112145 (the version): freeze, the group versions could not follow
    static constexpr int kLineGroupVersionsNotFrozen = 720;
    // 112145 (the version): freeze, the configuration versions could not follow
    static constexpr int kLineConfigVersionsNotFollowed = 725;
    // 112172: checkFileVersionAbsent, a file version of the item and type is held
    static constexpr int kLineFileVersionPresent = 1060;
    // The steps of freeze on the contents: 0, or -1 at the first failure.
    int freezeLocalFileVersions(const String& comments);
    int fixSelectedFileReferences();
    int freezeGroupVersions(const String& comments);

    // ---- activation and the linking queries ----
    // 112121 (the version): activate, the status, the declarations, the file or group versions
    static constexpr int kLineNotActivated = 910;
    // 112136 (the file version): deactivate, a file version could not be put away
    static constexpr int kLineFileVersionNotDeactivated = 920;
    // 112136 (the version): deactivate, the file or group versions or the declarations
    static constexpr int kLineNotDeactivated = 925;
    // 112175 (the version): findContext of a version that is not working
    static constexpr int kLineContextNotWorking = 950;
    // The steps of activate and deactivate on the file and group versions: 0, or -1 at the
    // first failure.
    int activateFileVersions();
    int activateGroupVersions();
    int deactivateFileVersions();
    int deactivateGroupVersions();

    // ---- file versions ----
    // Pushes message naming object and the version at line: -1.
    int closing(int message, int line, const RepositoryObject& object);
    // The steps of createFileVersion by item: null at the first failure, its messages pushed.
    FileVersion newFileVersion(const Item& item, int scopePhase, const FileType& type, File::FileClass fileClass,
                               const ConfigVersion& configVersion);
    // Declares item with scope unless the version declares it already other than as a
    // reference: 0, or -1 when that fails or the error stack grew past mark.
    int declareSelected(const Item& item, Item::Scope scope, int mark);
    // A link of the version to version with status, stored and in the list: 0 or -1.
    int linkTo(const FileVersion& version, LinkObject::LinkStatus status);
    // Whether version's file belongs to the version's system.
    bool ownSystem(FileVersion_proxy* version);
    // The checks and steps of select after the modify check, up to the declaration: 0 or -1.
    int selectChecked(const FileVersion& version);
    // The link to version removed and destroyed in a transaction level; a version no active
    // system version links any more is deactivated, or frozen when an active reference still
    // uses it: 0, or -1 after 112139.
    int deselectFileVersion(const FileVersion& version);
    // A version of this system's own file that is not working, selected with status 1; any
    // other version copied into this version's file version of the same item (by qualified
    // name) and type, made when missing. The version that stands for version here; null after
    // 112132.
    FileVersion copyInFileVersion(const FileVersion& version);
    // The steps of copyInFileVersion after the file: null at the first failure.
    FileVersion copiedIn(FileVersion_proxy* source, File_proxy* file);
    // The file version left once no active system version links it: deactivated, or frozen
    // while an active reference uses it: 0 or -1.
    int putToRest(FileVersion_proxy* version);

    // ---- saved group versions ----
    // Pushes the not-restored message naming version at line.
    static void notRestored(int line, const RepositoryObject& version);
    // The steps of restore after the checks: 0 or -1 after 112271.
    int reselect(const SavedGroupVersion& version);
    // ---- reused corporate group versions ----
    // The checks of reuse before its level: 0, or -1 after their messages.
    int checkReusable(CorporateGroupVersion_proxy* version);
    // The steps of reuse inside its level, the saved group's work items loaded: 0 or -1.
    int takeOver(CorporateGroupVersion_proxy* version, SavedGroupVersion_proxy* saved, const ConfigVersion& context,
                 int mark);
    int takeOverDeclarations(const ORB_Sequence<WorkItem>& items);
    int takeOverDeclaration(const WorkItem& item);
    int takeOverFileVersions(const ORB_Sequence<FileVersion>& versions, SavedGroupVersion_proxy* saved,
                             const ConfigVersion& context);
    int takeOverFileVersion(const FileVersion& corporate, SavedGroupVersion_proxy* saved,
                            const ConfigVersion& context);
    // A reused copy of corporate that another version of the system made, selected here: 1
    // when one was selected, 0 when there is none, -1 when the selection failed.
    int selectSiblingCopy(const FileVersion& corporate, const String& name, const String& type);
    // A new file version copying corporate, marked as a reused copy: 0 or -1.
    int makeCopy(const FileVersion& corporate, SavedGroupVersion_proxy* saved, const ConfigVersion& context);
    // The steps of unuse after the link was found: 0 or -1 (the closing message left to the
    // caller).
    int giveBack(CorporateGroupVersion_proxy* version);
    int giveBackFileVersions(const ORB_Sequence<FileVersion>& versions);
    int giveBackFileVersion(const FileVersion& corporate, int& removed);
    int giveBackDeclarations(SavedGroupVersion_proxy* saved);
    // Pushes 112252 naming object at line: -1.
    int notReused(int line, const RepositoryObject& object);
    // Pushes 112255 naming the version: -1.
    int notUnused();

    // ---- the whole version ----
    // The steps of the whole copy from the declarations on, other's lists each taken with the
    // depth test against mark: 0 or -1, the closing message left to the caller.
    int copyWholeContents(SystemVersion_proxy* other, const ConfigVersion& configTo, int mark);
    int copyFileVersions(SystemVersion_proxy* other, int mark);
    int copyGroupVersions(SystemVersion_proxy* other, const ConfigVersion& configTo, int mark);
    int copyLinksAndReferences(SystemVersion_proxy* other, int mark);
    int copyCorporateLinks(SystemVersion_proxy* other, int mark);
    int copyPropertyReferences(SystemVersion_proxy* other, int mark);
    // The repository transaction committed and the next begun, then made announced: 0 or -1.
    int makePermanent(const FileVersion& made);
    // Pushes 112132 naming other and the version: -1.
    int notCopied(const RepositoryObject& other);

    KeyedValue<Config> configuration_;
    System system_;
    SystemFileLinkList fileLinkList_;
    SystemVersionReferences references_{*this};
    SystemVersionGroups groups_{*this};
    SystemVersionReuse reuse_{*this};
    int initialScope_ = 0;
    PropertyReferenceList propertyReferenceList_;
};
