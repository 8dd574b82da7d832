// SystemFileReference_proxy: a named and typed reference of a system version of a
// documentation system (type "document") to a file of an ordinary system (type "system"),
// without selecting a version of it (module sysfiref). The row lives in "sysfiref" followed by
// the project's table id, which the reference's identifier carries; its columns are those of
// its description, repository/generated/SystemFileReference.orb. The conversion restores that
// table unchanged.
//
// Statuses: 1 selected (the reference follows the version of the file selected in a
// configuration version: the stored one, else the system version's current context), 2 fixed
// (it names one version of the file); 0 before the row is read. Name and type are the keys of
// the system version's reference list; clearing the cache keeps them.
//
// A status change (makeSelected, makeFixed) needs the change-of-state right (0x200) on the
// reference and a modifiable system version; it runs in a transaction level of its own and
// sets the configuration version to the system version's current context. Nothing changes
// before its checks pass, and a failed row update puts the old values back, so the object
// stays as stored. setReferredFile (the file operations' redirection) needs the modify right
// (0x10) instead and joins the caller's transaction.
//
// Failures are raised with module sysfiref at the lines of the kLine constants below, the
// checks' own refusals first; each operation says which messages it raises. A status change
// or setReferredFile that is refused or whose row update fails raises 112124 naming the
// reference by its identifier.
// A null file or file version given to an operation gets 112173 with its class name first;
// create refuses a reference between systems of the wrong types with -1 and no message.
#pragma once

#include "base/String.h"
#include "repository/ConfigVersion.h"
#include "repository/Corporate.h"
#include "repository/File.h"
#include "repository/FileVersion.h"
#include "repository/Project.h"
#include "repository/SecurityLevel.h"
#include "repository/System.h"
#include "repository/SystemFileReference.h"
#include "repository/SystemFileReference_operations.h"
#include "repository/SystemVersion.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/core/FullName.h"
#include "orb/HandleKeyTraits.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class DatabaseObject;
class PackedObject;
class TableOwner;
class TransactionOnLevel;
struct ReferenceSearch;

class SystemFileReference_proxy : public virtual ControlledObject_proxy,
                                  public virtual SystemFileReference_operations {
public:
    // The statuses.
    static constexpr int kNoStatus = 0;
    static constexpr int kSelected = 1;
    static constexpr int kFixed = 2;

    // An existing reference, not yet fetched: empty name and type, null handles, status 0.
    explicit SystemFileReference_proxy(const OBID& id);
    // The reference of a result row; the row is read when read is not 0.
    SystemFileReference_proxy(const DatabaseObject& row, int read);
    // A new fixed reference of systemVersion to fileVersion (its file the referred file), or a
    // new selected one to file, with the configuration version given (null allowed), in the
    // tables of the system version's project; nothing is written until create.
    SystemFileReference_proxy(const String& name, const String& type, const SystemVersion& systemVersion,
                              const ConfigVersion& configVersion, const FileVersion& fileVersion);
    SystemFileReference_proxy(const String& name, const String& type, const SystemVersion& systemVersion,
                              const ConfigVersion& configVersion, const File& file);
    ~SystemFileReference_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // writeRow: The controlled object's part, then the columns in table order.
    // readRow: The same order; name and type through their keys.
    // tableName: "sysfiref" followed by the table id of the reference's identifier, without
    // loading.
    // tableBaseName: The table's base name, for the conversion's restore.
    // describeColumns: The bases' columns, then the class's own (generated from the description).
    // fromRow: The reference of a fetched row: the proxy the ORB holds for its "c_id", else a new
    // one.
#include "repository/rows/SystemFileReference_members.inc"

    // "" when the reference cannot be loaded, else the text of fullName below.
    String fullName() override;
    // The system version's (fetched first); null handles without one.
    Corporate corporate() override;
    SecurityLevel securityLevel() override;
    // The controlled object's part, null handles and status 0; name and type keep their
    // values, their index entries re-file at their index's next use.
    void clearCache() override;
    // -1 without a message unless the system version's system is of type "document" and the
    // referred file's system of type "system"; then the controlled object's create.
    int create() override;

    // The stored values, the row loaded first; 0, "" or null handles when it cannot be.
    int status() override;
    String name() override;
    FileType type() override;
    File referredFile() override;
    ConfigVersion configVersion() override;
    SystemVersion systemVersion() override;
    // The referred file's system, and the system version's system and project.
    System referredFileSystem() override;
    System system() override;
    Project project() override;

    // The version the reference stands for: a fixed one's stored version, else the version of
    // the referred file selected in the stored configuration version or, without one, in the
    // system version's current context; null when none or the reference cannot be loaded.
    FileVersion referredFileVersion() override;
    // Status 1, no fixed version: 0 at once for a selected reference, else 0 or -1.
    int makeSelected() override;
    // Status 2 with the version selected in the system version's current context: 0 at once
    // for a fixed reference; -1 after 112205 when no version is selected there.
    int makeFixed() override;
    // Status 2 with version, also for a fixed reference: 0, or -1 (112204 for a version of
    // another file).
    int makeFixed(const FileVersion& version) override;
    // Points the reference at file; status, version and configuration stay: 0 or -1.
    int setReferredFile(const File& file);
    // 0 when a system version that a phase version of context holds has a file link to the
    // referred file, else -1 (also when the query fails); no message of its own.
    int isLinkedIn(const ConfigVersion& context);

    // The project, as the table owner; null without one.
    TableOwner* tableOwner() override;

    // Message 112059 with the system version, the file, the file's system and the status's
    // text ("noStatus", "selected", "fixed", else "unknown").
    static FullName fullName(const SystemVersion& systemVersion, const File& file, int status);
    static const char* statusText(int status);
    // The keys of the reference list, the reference fetched first when not yet fetched; null
    // for a null handle.
    static KeyedValue<String>* nameKey(const SystemFileReference& reference);
    static KeyedValue<String>* typeKey(const SystemFileReference& reference);

    // The selected references to file and the fixed ones to version, in row order, from the
    // reference table of the file's project; after 112159 those read before the failure.
    static ORB_Sequence<SystemFileReference> selectedReferences(const File& file);
    static ORB_Sequence<SystemFileReference> fixedReferences(const FileVersion& version);
    // Their numbers; 0 after 112159 when the count fails.
    static int countSelectedReferences(const File& file);
    static int countFixedReferences(const FileVersion& version);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "sysfiref";
    static constexpr int kLineStatusRefused = 315;  // 112124: a status change refused
    static constexpr int kLineStatusNotStored = 321;  // 112124: its row update failed
    static constexpr int kLineNoSelectedVersion = 328;  // 112205: no version selected in the context
    static constexpr int kLineOtherFile = 336;  // 112204: no version of the referred file
    static constexpr int kLineFileRefused = 352;  // 112124: setReferredFile refused
    static constexpr int kLineFileNotStored = 359;  // 112124: its row update failed
    static constexpr int kLineSelectByFile = 410;  // 112159: selectedReferences
    static constexpr int kLineSelectByVersion = 411;  // 112159: fixedReferences
    static constexpr int kLineCountByFile = 412;  // 112159: countSelectedReferences
    static constexpr int kLineCountByVersion = 413;  // 112159: countFixedReferences
    // The four reference queries (their failures raised at the lines above).
    static const ReferenceSearch kSelectByFile;
    static const ReferenceSearch kSelectByVersion;
    static const ReferenceSearch kCountByFile;
    static const ReferenceSearch kCountByVersion;

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The version of the referred file selected in context; null without a context.
    FileVersion selectedIn(const ConfigVersion& context);
    // The system version's current context; null without a system version.
    ConfigVersion currentContextOfSystemVersion();
    // The access check of a change (action on the reference, modify on the system version):
    // 0, or -1 after the refusals and 112124 at line.
    int checkChange(int action, int line);
    // The values a change may set, kept to be put back when its row update fails.
    struct Changeable {
        ConfigVersion configVersion;
        FileVersion referredFileVersion;
        File referredFile;
        int status;
    };
    Changeable changeable() const;
    // A status change to status with version in a transaction level of its own: the checks,
    // then the values, then the row.
    int changeStatus(int status, const FileVersion& version);
    // Writes the row: 0, or -1 after 112124 at line with the values of before put back.
    int storeOr(const Changeable& before, int line);

    KeyedValue<String> name_;
    KeyedValue<String> type_;
    SystemVersion systemVersion_;
    ConfigVersion configVersion_;
    FileVersion referredFileVersion_;
    File referredFile_;
    int status_ = kNoStatus;
};
