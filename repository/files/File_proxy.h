// File_proxy: the versioned object behind the file versions of a system (module file). A file
// gives its versions their name (that of an item), their file type, their file class and the
// system that holds them, and owns their version list.
//
// The row lives in "file" followed by the table id of the system's project, which the file's
// identifier carries; its columns are those of its description, repository/generated/File.orb.
// The conversion restores the table through this column list. System, item and version list
// are mandatory on reading.
//
// The item, its qualified name (separator '/', never stored) and the type are keys that the
// file lists and the system file link lists index files by; clearing the cache keeps their
// values and makes their entries re-file at their index's next use.
//
// File classes: 1 and 2 are diagrams, 3 (text) and 4 (binary) external files; any other
// value is kept in the row but makes no versions. The version classes register how a new
// version of their file class is made (setVersionMaker); newVersion refuses a class without
// one.
//
// Creating a file makes its version list and, for an external file, its version history in
// the system's directory (binary for class 4), logged as a file-system action inside a
// transaction. Removing it leaves the history on disk.
//
// Failures are raised with module file at the lines of the kLine constants below, the file
// named by its full name; each operation says which messages it raises.
// A null configuration or context given gets 112173 ("Config", "ConfigVersion") first.
#pragma once

#include "base/String.h"
#include "base/VersionNumber.h"
#include "repository/Config.h"
#include "repository/ControlledList.h"
#include "repository/ConfigVersion.h"
#include "repository/Corporate.h"
#include "repository/File.h"
#include "repository/FileVersion.h"
#include "repository/FileVersionList.h"
#include "repository/File_operations.h"
#include "repository/Item.h"
#include "repository/Project.h"
#include "repository/core/FileKeyCalls.h"
#include "repository/SecurityLevel.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/core/FullName.h"
#include "repository/version/Versionable_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;

class File_proxy : public Versionable_proxy, public virtual File_operations, public virtual FileKeyCalls {
public:
    // The file classes.
    static constexpr int kMatrixDiagram = 1;
    static constexpr int kGraphDiagram = 2;
    static constexpr int kExternalText = 3;
    static constexpr int kExternalBinary = 4;

    // How a new version of one file class is made: a version of file in config numbered
    // number with the base (null for none) and the initial scope, not yet created.
    using VersionMaker = FileVersion (*)(const File& file, const FileVersion& base, const Config& config,
                                         const VersionNumber& number, int initialScope);

    // An existing file, not yet fetched: class 0, no system, item or list, empty keys.
    explicit File_proxy(const OBID& id);
    // The file of a result row; the row is read when read is not 0.
    File_proxy(const DatabaseObject& row, int read);
    // A new file of system in the tables of its project, present but not yet stored; no
    // version list until create. Its name key is the item's qualified name.
    File_proxy(const System& system, const Item& item, const FileType& type, int initialScope,
               File::FileClass fileClass);
    ~File_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "file" followed by the table id of the identifier.
    // tableBaseName: "file": the table's base name.
    // describeColumns: The controlled-object columns, then the six above.
    // fromRow: The file of a fetched row: the proxy the ORB holds for its "c_id", else the
    // factory's; a file not yet fetched or stale takes the row (joining the cache). Null when no
    // proxy results.
#include "repository/rows/File_members.inc"

    // The stored values, the row loaded first; "", 0 or null handles when that fails. name()
    // is the item's own name ("" without item).
    String name() override;
    FileType type() override;
    File::FileClass fileClass() override;
    Project project() override;
    System system() override;
    Item item() override;
    FileVersionList fileVersionList() override;
    // The version list's versions; empty without a list.
    ORB_Sequence<FileVersion> fileVersions() override;
    // The versions of config, in the list's index order; empty on failure.
    ORB_Sequence<FileVersion> fileVersions(const Config& config) override;
    // The version that the context's configuration version selects through its phase and
    // system versions, in a transaction level; null when none (no message) or on failure
    // (112160 with the file and the context when the statement failed).
    FileVersion selectedVersion(const ConfigVersion& context) override;
    // A new, created version of the file in config, derived from base (null: a first
    // version), entered in the version list; null on failure. 112133 naming the version "?"
    // of the file closes a base of another class, no number and no maker for the class; naming
    // the new version, the list's refusal.
    FileVersion newVersion(const Config& config, const FileVersion& base);
    FileVersion newVersion(const Config& config);
    // The number a new version in config derived from base (null: none) gets; empty on
    // failure (112144 when no number is free).
    VersionNumber nextVersionNumber(const FileVersion& base, const Config& config);
    // The item's qualified name with separator; "" without item or when not loadable.
    String qualifiedName(char separator) override;
    // From the class as held.
    int isDiagram() override;
    int isExternal() override;
    // The scope the versions declare their items with; 0 when not loadable.
    int initialScope();

    // The file takes item as the one that names it: after its row is loaded, the modify right
    // (0x10) and the system's preparation (SystemCalls::fileItemChanged), the item and name
    // keys take the item (the indexes follow) and the row is stored: 0 or -1.
    int setItem(const Item& item);

    // The version list as a VersionList.
    VersionList versionList() override;
    // The system's file list; null without a system.
    ControlledList ownerList() override;

    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    // No system or list, class and scope 0; the key values stay, their entries re-file.
    void clearCache() override;
    // The version list (made here), the history of an external file, the list's row, then
    // the file's row: 0 or -1 (112133 when the history or the version list could not be made).
    int create() override;
    // The versionable's removal (no versions left), then the row: 0 or -1 (112140).
    int destroy() override;
    // The version list takes the rights first, then the file: 0 or -1 (112125 when the version
    // list refused them).
    int copyRights(const RightsIndex& rights) override;

    // The keys as the file's own attributes (FileKeyCalls), the file fetched first when not
    // yet fetched.
    KeyedValue<String>& nameKey() override;
    KeyedValue<FileType>& typeKey() override;
    KeyedValue<Item>& itemKey() override;

    // The system's project; null without one.
    TableOwner* tableOwner() override;
    // The text of makeFullName(qualified name, type).
    String fullName() override;
    // The system's corporate, and its project as the level rights are evaluated against.
    Corporate corporate() override;
    SecurityLevel securityLevel() override;

    // Message 112020 with the name, then the type.
    static FullName makeFullName(const String& name, const FileType& type);
    // The keys, the file fetched first when not yet fetched; null for a null handle.
    static KeyedValue<Item>* itemKey(const File& file);
    static KeyedValue<String>* nameKey(const File& file);
    static KeyedValue<String>* typeKey(const File& file);
    // Installs how versions of fileClass are made (null: none); the maker it replaced.
    static VersionMaker setVersionMaker(int fileClass, VersionMaker maker);

protected:
    // For a derived class whose most derived part names the identity.
    File_proxy();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "file";
    static constexpr int kLineNotCreated = 200;  // 112133: the history or the version list
    static constexpr int kLineNotDestroyed = 220;  // 112140: destroy failed
    static constexpr int kLineRightsNotPassed = 240;  // 112125: the version list refused
    static constexpr int kLineNotSelected = 280;  // 112160: selectedVersion's statement failed
    static constexpr int kLineNoNumber = 320;  // 112144: no number is free
    static constexpr int kLineOtherClass = 330;  // 112133: a base of another class
    static constexpr int kLineNoVersionNumber = 335;  // 112133: no number
    static constexpr int kLineNoMaker = 340;  // 112133: no maker for the class
    static constexpr int kLineNotAdded = 345;  // 112133: the list refused the version

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The system, fetched when not yet fetched.
    System fetchedSystem();
    // The proxy itself, fetched first when not yet fetched.
    File_proxy* loadedSelf();
    // Raises 112133 at line naming the version "?" of the file; null.
    FileVersion notCreated(int line);

    int fileClass_ = 0;
    System system_;
    FileVersionList versionList_;
    int initialScope_ = 0;
    KeyedValue<Item> item_;
    KeyedValue<String> name_;
    KeyedValue<String> type_;
};
