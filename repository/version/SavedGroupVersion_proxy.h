// SavedGroupVersion_proxy: one numbered snapshot of a group of a system (module svdgrpv): the
// file versions the group selected when it was saved, each held through a link row
// (SavedGroupFileLink_proxy), and the items those files declared, which the version keeps as
// an item keeper in an items file of its own. It is made only by its saved group's
// createVersion, can be promoted to the corporate once (toCorporate: a corporate group version
// that refers to it), and goes away through its saved group or by itself once its last file
// version is destroyed and it declares nothing any more (removeFileLink).
//
// The row lives in "svdgrpv" followed by the table id of the identifier, that of the saved
// group's project; its columns are those of its description,
// repository/generated/SavedGroupVersion.orb (the object is the saved group, the creator the
// user's name). The conversion converts the table into this column list.
//
// As an item keeper it keeps its declarations put away in the items history of its saved
// group's system directory: the history named by the saved group's FSName, the version by its
// own. It takes declarations only while its status is 5, which createVersion sets while it
// fills the version; every row read and the creating constructor set 4. It is its own keeper
// for every scope, takes every scope, never reports a clash, looks nothing up in a
// configuration context and counts as working and changeable. The file versions are cached
// once read or added; an empty cache is read again.
//
// Failures are raised with module svdgrpv:
//     112140 (340 destroy: a link row could not be deleted, 345 the declarations could not be
//             destroyed; the identifier)
//     112159 (310 fileVersions, 325 fileLinks: the database failed; the identifier)
//     112173 (380 newItemSaver: the system has no directory to keep the items in; "System")
//     112186 (410 removeFileLink: the link belongs to another version; the link)
//     112251 (335 destroy: the version has been promoted; the identifier)
//     112273 (460 toCorporate: no corporate group, 465 no corporate group version or the row
//             could not be stored; the identifier)
// A null file version, work item or link given is refused with 112173 naming its class (no
// module), nothing changed.
#pragma once

#include "base/Date.h"
#include "base/String.h"
#include "repository/ConfigVersion.h"
#include "repository/Corporate.h"
#include "repository/CorporateGroupVersion.h"
#include "repository/FileVersion.h"
#include "repository/ItemKeeper.h"
#include "repository/Project.h"
#include "repository/SavedGroup.h"
#include "repository/SavedGroupFileLink.h"
#include "repository/SavedGroupVersion.h"
#include "repository/SavedGroupVersion_operations.h"
#include "repository/System.h"
#include "repository/User.h"
#include "repository/WorkItem.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/corporate/SavedGroupVersionCalls.h"
#include "repository/files/ItemKeeper_proxy.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class ItemSaver;
class PackedObject;
class TableOwner;

class SavedGroupVersion_proxy : public ItemKeeper_proxy,
                                public ControlledObject_proxy,
                                public virtual SavedGroupVersion_operations,
                                public virtual SavedGroupVersionCalls {
public:
    // The status of a version while it is filled (it takes declarations), and once stored
    // (it takes no more).
    static constexpr int kFilling = 5;
    static constexpr int kStored = 4;

    // An existing version, not yet fetched.
    explicit SavedGroupVersion_proxy(const OBID& id);
    // The version of a result row; the row is read when read is not 0.
    SavedGroupVersion_proxy(const DatabaseObject& row, int read);
    // A new version (present, not stored, status 4) of savedGroup, which is fetched first when
    // it is not yet, in the tables of its project: the number, the comment, the creator's name
    // and the time now.
    SavedGroupVersion_proxy(const SavedGroup& savedGroup, int versionNumber, const String& comment,
                            const User& creator);
    ~SavedGroupVersion_proxy() override;

    // Both bases lead to the type apart: this class answers.
    // Generated: typeId with the row code, castTo and packObject with the class file.
    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // The dispatch reaches these through the interface, not a like-named member of a base.
    using SavedGroupVersion_operations::project;
    using SavedGroupVersion_operations::system;

    // The text of fullName of the saved group and the number.
    String fullName() override;
    // The saved group's corporate, for the keeper and the repository object alike.
    Corporate corporate() override;
    // The saved group's project.
    Project project() override;
    // The controlled part, then the own columns (repository/generated/SavedGroupVersion.orb).
    void writeRow(DatabaseObject& row) override;
    // The same order; then status 4.
    void readRow(const DatabaseObject& row) override;
    // The controlled part's and the keeper's caches; null handles, number 0, empty texts,
    // the date 0 and no cached file versions. The status stays.
    void clearCache() override;
    // ControlledObject_proxy's create: 0 or -1.
    int create() override;
    // The removal for both bases: refused for a promoted version (112251); the link rows,
    // the declarations (not the stored items file), then the rights and row. No transaction
    // level of its own. 0 or -1.
    int destroy() override;
    // The system's security level; null without a system.
    SecurityLevel securityLevel() override;
    // 1: the version counts as changeable, for the keeper and the repository object alike.
    int isChangeable() override { return 1; }

    // The stored values after the fetch; 0, "", the date 0 or null handles when it fails.
    int versionNumber() override;
    String comments() override;
    Date createTime() override;
    String creator() override;
    SavedGroup savedGroup() override;
    CorporateGroupVersion corporateGroupVersion() override;
    // The saved group's system; null without a saved group.
    System system() override;
    // The file versions: the cache, else read through the link rows (and cached when any).
    // Empty on failure. No right is asked.
    ORB_Sequence<FileVersion> fileVersions() override;
    // The link rows, read on every call; empty on failure. No right is asked.
    ORB_Sequence<SavedGroupFileLink> fileLinks() override;
    // The promotion with the saved group's name as the corporate group's.
    CorporateGroupVersion toCorporate(const String& comment) override;
    // The version's corporate group version, made once: the next version of the saved group's
    // corporate group (made on demand under name) refers to this version. One transaction
    // level; no right of its own is asked. Null when promoted already (no message) or after
    // 112273.
    CorporateGroupVersion toCorporate(const String& comment, const String& name) override;
    // "svdgrpv" followed by the table id of the identifier.
    String tableName() override;
    // The project's table owner; null without a project.
    TableOwner* tableOwner() override;
    void describeRow(DatabaseObject& row) override;

    // The keeper's slots: the status after the fetch (0 when it fails), always working, no
    // context, itself for every scope, every scope taken, never a clash.
    int versionStatus() override;
    int isWorking() override { return 1; }
    ConfigVersion currentContext() override { return ConfigVersion(); }
    ItemKeeper declarationKeeper(Item::Scope scope) override;
    int checkScope(Item::Scope scope) override;
    int declarationBlocked(const Item& item, Item::Scope scope) override;
    // A saver of the items history named by the saved group's FSName in the directory of its
    // system, for the version named by this version's FSName; null after 112173 when the
    // system gives no directory.
    ItemSaver* newItemSaver() override;

    // The status the keeper answers: 5 while createVersion fills the version, else 4.
    void setStatus(int status) { status_ = status; }
    // A link row of this version and fileVersion, inserted unchecked in a transaction level;
    // the file version joins the cache: 0 or -1.
    int addFileVersion(const FileVersion& fileVersion);
    // Declares workItem's item here unless it is declared already (a phase reference as a
    // phase definition), then gives the declaration workItem's properties: 0 or -1.
    int addWorkItem(const WorkItem& workItem);
    // Removes link, one of this version's, with the declarations of its file's item; a version
    // left without file versions and declarations is removed through its saved group, else
    // its declarations are put away again: 0 or -1. Nothing is done (0) when the version
    // cannot be fetched.
    int removeFileLink(const SavedGroupFileLink& link);
    // -1 when there is no corporate group version; else it becomes null and the row is
    // stored: 0 or -1.
    int clearCorporateGroupVersion() override;

    // "svdgrpv": the table engine's base name.
    static const char* tableBaseName();
    // The bases' columns, then the class's own (generated from the description).
    static void describeColumns(DatabaseObject& row);
    // The version of a fetched row: the proxy the ORB holds for its "c_id", else the
    // factory's; a proxy not yet fetched or stale reads the row (joining the cache).
    static SavedGroupVersion fromRow(const DatabaseObject& row);
    // The text of message 112069 with the number and the saved group ("?" for null): how
    // messages name a version.
    static String fullName(const SavedGroup& savedGroup, int versionNumber);

protected:
    // For test classes that name the identity themselves.
    SavedGroupVersion_proxy();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "svdgrpv";
    static constexpr int kLineFileVersionsNotRead = 310;
    static constexpr int kLineLinksNotRead = 325;
    static constexpr int kLinePromoted = 335;
    static constexpr int kLineLinkNotDeleted = 340;
    static constexpr int kLineItemsNotDiscarded = 345;
    static constexpr int kLineNoDirectory = 380;
    static constexpr int kLineOtherVersion = 410;
    static constexpr int kLineNoCorporateGroup = 460;
    static constexpr int kLineNoCorporateGroupVersion = 465;

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The table of base in the project's tables.
    String projectTable(const char* base);
    // The join of "filev" and "sgrfilink" by this version's links into versions: 0 or -1.
    int readFileVersions(ORB_Sequence<FileVersion>& versions);
    // Steps of removeFileLink after the owner check: 0 or -1.
    int dropLink(const SavedGroupFileLink& link);
    // The work item defining the item of link's file, null when none.
    WorkItem definitionOf(const SavedGroupFileLink& link);
    // Pushes message naming the version at line: -1.
    int refused(int message, int line);

    SavedGroup savedGroup_;
    int versionNumber_ = 0;
    String comments_;
    String creator_;
    Date createTime_;
    CorporateGroupVersion corporateGroupVersion_;
    ORB_Sequence<FileVersion> fileVersionCache_;
    int status_ = 4;
};
