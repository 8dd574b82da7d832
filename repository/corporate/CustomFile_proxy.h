// CustomFile_proxy: a customization file of one custom level (module customf), known there by
// its name and file type and versioned: its versions (CustomFileVersion_proxy) are the members
// of its CustomFileVersionList. Its row lives in "customf" followed by the table id of its
// identifier (the level's table owner's); its columns are those of its description,
// repository/generated/CustomFile.orb. The name and the type are index keys: the level's custom
// file list keeps its files by them.
//
// Creating a file makes its version list and registers its history in the level's directory
// ("BACKUP", under the FSName of the file's identifier, a text history), which the file store
// makes when the repository transaction commits. Messages name a file by fullName(): the text
// of message 112015 with the name and the type.
//
// Getters load the row first and answer "" or a null handle when that fails. Failures are
// raised with module customf at the lines of the kLine constants below; each operation says
// which messages it raises.
#pragma once

#include "base/String.h"
#include "repository/ControlledList.h"
#include "repository/Corporate.h"
#include "repository/CustomFile.h"
#include "repository/CustomFileVersion.h"
#include "repository/CustomFileVersionList.h"
#include "repository/CustomFile_operations.h"
#include "repository/CustomLevel.h"
#include "repository/SecurityLevel.h"
#include "repository/core/FullName.h"
#include "repository/version/Versionable_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class CustomFile_proxy : public virtual Versionable_proxy, public virtual CustomFile_operations {
public:
    // An existing file, not yet fetched.
    explicit CustomFile_proxy(const OBID& id);
    // The file of a result row; the row is read when read is not 0.
    CustomFile_proxy(const DatabaseObject& row, int read);
    // A new file of level (present, not yet stored) in the level's tables; no version list
    // until create.
    CustomFile_proxy(const CustomLevel& level, const String& name, const FileType& type);
    ~CustomFile_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "customf" followed by the table id of the identifier.
    // tableBaseName: "customf": the table's base name.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
#include "repository/rows/CustomFile_members.inc"

    // The stored values; "" or null handles when the file cannot be loaded. name() is the
    // file's name: messages name the file by fullName().
    String name() override;
    FileType type() override;
    CustomLevel customLevel() override;
    CustomFileVersionList customFileVersionList() override;
    // The version list's versions; empty when it cannot be loaded or read.
    ORB_Sequence<CustomFileVersion> customFileVersions() override;
    // The version list as a VersionList.
    VersionList versionList() override;
    // The level's custom file list.
    ControlledList ownerList() override;

    // The level and the version list become null; the name and type keys re-file.
    void clearCache() override;
    // The version list made, the history registered, the list's row, then the file's own:
    // 0 or -1 (112133 with the file without level, or when the history or the version list
    // failed).
    int create() override;
    // The versionable part (refused while versions are left), then the own row: 0 or -1
    // (112140 with the file when a base part failed).
    int destroy() override;
    // The version list first, then the own rights: 0 or -1 (112125 with the file when the
    // version list refused them).
    int copyRights(const RightsIndex& rights) override;

    // The level's table owner; null without a level.
    TableOwner* tableOwner() override;
    // The text of fullName(name, type).
    String fullName() override;
    // The level's.
    Corporate corporate() override;
    SecurityLevel securityLevel() override;

    // The first version of the file (no base), or one numbered after base; null on failure:
    // 112133 with the version text with "?" when the versions cannot be read or no number is
    // free (after 112144), with the version when the version list refused it.
    CustomFileVersion createCustomFileVersion();
    CustomFileVersion createCustomFileVersion(const CustomFileVersion& base);

    // The file of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
    static CustomFile fromRow(const DatabaseObject& row);
    // Reads row into proxy when it is not yet fetched or stale (joining the cache).
    static CustomFile handleFromRow(CustomFile_proxy* proxy, const DatabaseObject& row);
    // Message 112015 with the name, then the type.
    static FullName fullName(const String& name, const FileType& type);
    // The name and the type keys, the file fetched first when not yet fetched.
    static KeyedValue<String>* nameKey(const CustomFile& file);
    static KeyedValue<String>* typeKey(const CustomFile& file);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "customf";
    static constexpr int kLineNotCreated = 203;  // 112133: no level, the history or the version list
    static constexpr int kLineNotDestroyed = 224;  // 112140: a base part failed
    static constexpr int kLineRightsNotPassed = 248;  // 112125: the version list refused the rights
    static constexpr int kLineVersionsUnread = 286;  // 112133: the versions cannot be read
    static constexpr int kLineNoNumber = 295;  // 112144: no free number
    static constexpr int kLineNoNumberClosed = 296;  // 112133 after kLineNoNumber
    static constexpr int kLineVersionNotAdded = 306;  // 112133: the version list refused the version

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The level, fetched when not yet fetched; null without one.
    CustomLevel fetchedLevel();

    CustomLevel level_;
    CustomFileVersionList versionList_;
    KeyedValue<String> name_;
    KeyedValue<String> type_;
};
