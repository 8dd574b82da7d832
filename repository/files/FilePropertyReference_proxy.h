// FilePropertyReference_proxy: a property reference of a system version that borrows the
// properties of a file (module fipropref): those of the version that the asking configuration
// context selects for the file (status 0, FollowsFile), or of one version fixed once and for
// all (status 1, FixedVersion). Status 2 (UnknownStatus) is what a reference answers while its
// row is not loaded.
//
// Its row lives in "fipropref" followed by the table id of its identifier (its system
// version's project, its table owner); its columns are those of its description,
// repository/generated/FilePropertyReference.orb (the file version is nil while the reference
// follows the file). The class is the file kind of the property reference lists
// (PropertyReferenceList_proxy::setMemberKinds), installed when the program starts.
//
// Changing the status needs the status-change right (0x200) and the modify right (0x10) on the
// reference (its checkModify); fixing a version the status-change right and a system version
// that may be changed (the system version's checkModify); changing the file the modify right
// and the same. Each change is stored inside a repository transaction level: a failed store
// rolls the level back, and the reference is read again.
//
// A null argument, system version or project is refused with 112173 naming its class (then
// the operation's closing message below, where it has one). Failures are raised with module
// fipropref naming the reference, at the lines of the kLine constants below and of the
// searches' descriptions in the .cpp: 112164 (status: a null context, or the new status could
// not be stored), 112269 (referredUpdateTime: no version is referred to), 112204 (fixate: a
// version of another file; no argument), 112124 (fixate: a null version, or the fixed version
// could not be stored; any failure of setRefFile), 112159 (countFileRefs, countVersionRefs,
// referencesToFile, referencesToVersion: the text of 112295 (counts) or 112297 (selections)
// filled with that of 112087 (by file) or 112088 (by file version)).
#pragma once

#include "base/Date.h"
#include "repository/ConfigVersion.h"
#include "repository/File.h"
#include "repository/FilePropertyReference.h"
#include "repository/FilePropertyReference_operations.h"
#include "repository/FileVersion.h"
#include "repository/PropertyObject.h"
#include "repository/SystemVersion.h"
#include "repository/core/PropertyReference_proxy.h"
#include "templates/ORB_Sequence.h"

#include <typeinfo>

class TransactionOnLevel;
struct ReferenceSearch;

class FilePropertyReference_proxy : public virtual PropertyReference_proxy,
                                    public virtual FilePropertyReference_operations {
public:
    using Status = FilePropertyReference::FilePropRefStatus;

    // An existing reference, not yet fetched (the class factory): status 2, no file, no
    // version.
    explicit FilePropertyReference_proxy(const OBID& id);
    // The reference of a result row; the row is read when read is not 0.
    FilePropertyReference_proxy(const DatabaseObject& row, int read);
    // A new reference of systemVersion to file, in the tables of the system version's project
    // (present, not yet stored): status 0, no version.
    FilePropertyReference_proxy(const String& name, const String& type, const SystemVersion& systemVersion,
                                const File& file);
    ~FilePropertyReference_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // writeRow, readRow, describeColumns, describeRow: PropertyReference_proxy's columns, then the
    // own ones (repository/generated/FilePropertyReference.orb).
    // tableName: "fipropref" followed by the table id of the identifier.
    // tableBaseName: "fipropref": the table engine's base name.
    // fromRow: The reference of a fetched row: the proxy the ORB holds for its "c_id", else a new
    // one, read from the row (and entering the cache) when it is not yet fetched or stale.
#include "repository/rows/FilePropertyReference_members.inc"

    // Message 112021 with the file and the system version.
    String fullName() override;
    // PropertyReference_proxy's; then status 2, file and version null.
    void clearCache() override;
    // The project of the system version; null without one.
    TableOwner* tableOwner() override;

    // The passing properties of the version referred to in ctx.
    ORB_Sequence<PropertyValue> referredProperties(const ConfigVersion& ctx) override;
    // The update time of the version referred to in ctx; the date 0 after 112269 when there is
    // none.
    Date referredUpdateTime(const ConfigVersion& ctx) override;
    // The version referred to in ctx, as a property object; null when there is none.
    PropertyObject referredObject(const ConfigVersion& ctx) override;

    // The stored values; status 2 and a null file when the row cannot be loaded.
    Status status() override;
    File file() override;
    // With status 0 the version that ctx selects for the file, else the fixed one; null when
    // the row cannot be loaded, there is none, or ctx is null.
    FileVersion referredFileVersion(const ConfigVersion& ctx) override;
    // Sets the status: leaving status 0 fixes the version ctx selects now, status 0 drops the
    // fixed version, a change between other values keeps it. An equal status changes nothing:
    // 0 or -1.
    int status(Status newStatus, const ConfigVersion& ctx) override;
    // Fixes version, which must be one of the referred file: status 1: 0 or -1.
    int fixate(const FileVersion& version) override;
    // Refers to file from now on: 0 or -1.
    int setRefFile(const File& file);

    // The references of the file's project that follow file, and those fixed to version: the
    // count, or -1 after 112159.
    static int countFileRefs(const File& file);
    static int countVersionRefs(const FileVersion& version);
    // The same references themselves, in fetch order; after 112159 those read before the
    // failure.
    static ORB_Sequence<FilePropertyReference> referencesToFile(const File& file);
    static ORB_Sequence<FilePropertyReference> referencesToVersion(const FileVersion& version);
    // Makes this class the file kind of the property reference lists, keeping their item kind.
    static void joinPropertyReferenceLists();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "fipropref";
    static constexpr int kLineStatusNotStored = 273;  // 112164: status not stored, or no context
    static constexpr int kLineNoReferredVersion = 324;  // 112269: no version is referred to
    static constexpr int kLineOtherFile = 344;  // 112204: fixate to another file's version
    static constexpr int kLineFixateNotStored = 359;  // 112124: fixate: a null or unstored version
    static constexpr int kLineSetRefFileFailed = 402;  // 112124: setRefFile failed
    // The four queries of the references to a file or a file version.
    static const ReferenceSearch kCountByFile;
    static const ReferenceSearch kCountByVersion;
    static const ReferenceSearch kSelectByFile;
    static const ReferenceSearch kSelectByVersion;

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // The version referred to in ctx under the status given.
    FileVersion referredWith(int status, const ConfigVersion& ctx);
    // The system version's checkModify: 0, or -1 (after 112173 without one).
    int checkSystemVersion();
    // Updates the row and commits level: 0, or -1 after message at line when the update fails.
    int storeIn(TransactionOnLevel& level, int message, int line);

    Status status_ = FilePropertyReference::UnknownStatus;
    File file_;
    FileVersion fileVersion_;
};
