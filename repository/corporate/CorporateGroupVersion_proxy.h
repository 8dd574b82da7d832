// CorporateGroupVersion_proxy: one published state of a corporate group (module crpgrpv): it
// points at the saved-group version whose file versions it offers, carries a number within its
// group, a comment and its creation time, and can be reused by system versions of every
// project of the corporate. Its row lives in "crpgrpv" followed by the table id of its
// identifier (the corporate's); its columns are those of its description,
// repository/generated/CorporateGroupVersion.orb (the object column is the group).
//
// Creating a version marks every offered file version as part of a corporate group
// (FileVersionCalls::incorporate). Destroying it is refused while a "syscplink" row of any
// project of the corporate names it; otherwise it takes back the marks that no other published
// saved-group version of the same project still needs, and the saved-group version forgets it
// (SavedGroupVersionCalls). A version is usable while its project is on line
// (ProjectStateCalls::isOnline).
//
// Accessors load the row first and answer a null handle, an empty text, 0 or the date 0 when
// that fails or the group, its corporate or its project is missing. Failures are raised with
// module crpgrpv:
//     112248 (253 a system version reuses the version; the identifier)
//     112140 (255 a step of destroy failed without a message of its own; the identifier)
//     112159 (500 the database failed reading the system versions that reuse it; the
//             identifier)
//     112173 (232 destroy, 486 reusedIn: the version has no corporate; 236 destroy: it has no
//             saved-group version; 245 destroy, 490 reusedIn: a project of the corporate has
//             no tables; 258 destroy: the saved-group version has no project; 530
//             findFileVersion: a file version has no file; the class name)
#pragma once

#include "base/Date.h"
#include "repository/Corporate.h"
#include "repository/CorporateGroup.h"
#include "repository/CorporateGroupVersion.h"
#include "repository/CorporateGroupVersion_operations.h"
#include "repository/FileVersion.h"
#include "repository/Project.h"
#include "repository/SavedGroupVersion.h"
#include "repository/SystemVersion.h"
#include "repository/core/ControlledObject_proxy.h"

#include <typeinfo>

class CorporateGroupVersion_proxy : public virtual ControlledObject_proxy,
                                    public virtual CorporateGroupVersion_operations {
public:
    // An existing version, not yet fetched.
    explicit CorporateGroupVersion_proxy(const OBID& id);
    // The version of a result row; the row is read when read is not 0.
    CorporateGroupVersion_proxy(const DatabaseObject& row, int read);
    // A new version (present, not yet stored) of group in its corporate's tables, created now.
    CorporateGroupVersion_proxy(const CorporateGroup& group, int versionNumber,
                                const SavedGroupVersion& savedGroupVersion, const String& comments);
    ~CorporateGroupVersion_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    const std::type_info& typeId() const override;
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // fullName of the group and the number.
    String fullName() override;
    // The group's corporate.
    Corporate corporate() override;
    void writeRow(DatabaseObject& row) override;
    void readRow(const DatabaseObject& row) override;
    // The group's owner id (its project's table id); 0 without a group.
    int ownerId() override;
    // The controlled part; then null handles, number 0, an empty comment and the date 0.
    void clearCache() override;
    // Marks the offered file versions in order, then ControlledObject_proxy's create: 0, or
    // -1 at the first failure (the caller's transaction level takes the marks back).
    int create() override;
    // Refused while reused; the marks no other published version needs are taken back, the
    // saved-group version's link cleared and the rights and row deleted, in one transaction
    // level: 0 or -1.
    int destroy() override;
    // The corporate's security level.
    SecurityLevel securityLevel() override;

    // The stored values.
    int versionNumber() override;
    String comments() override;
    Date createTime() override;
    SavedGroupVersion savedGroupVersion() override;
    CorporateGroup corporateGroup() override;
    // The saved-group version's file versions; empty without one.
    ORB_Sequence<FileVersion> fileVersions() override;
    // The system versions that reuse the version: per project in the order of the corporate's
    // projects(), rows in fetch order, duplicates kept; empty on any failure.
    ORB_Sequence<SystemVersion> reusedIn() override;
    // The group's project.
    Project project() override;
    // 1 while the project is on line, else 0.
    int isOperable() override;
    // "crpgrpv" followed by the table id of the identifier.
    String tableName() override;
    // The project's table owner; null without a project.
    TableOwner* tableOwner() override;
    void describeRow(DatabaseObject& row) override;

    // The first offered file version whose file has exactly that qualified name (separator
    // '/') and type; a null handle when none has.
    FileVersion findFileVersion(const String& qualifiedName, const String& type);

    // "crpgrpv": the table engine's base name.
    static const char* tableBaseName();
    // The bases' columns, then the class's own (generated from the description).
    static void describeColumns(DatabaseObject& row);
    // The version of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
    static CorporateGroupVersion fromRow(const DatabaseObject& row);
    // The text of message 112069 with the number and the group: how messages name a version.
    static String fullName(const CorporateGroup& group, int versionNumber);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "crpgrpv";
    static constexpr int kLineDestroyNoCorporate = 232;
    static constexpr int kLineDestroyNoSavedGroupVersion = 236;
    static constexpr int kLineDestroyNoTables = 245;
    static constexpr int kLineReused = 253;
    static constexpr int kLineStepFailed = 255;
    static constexpr int kLineMarksNoProject = 258;
    static constexpr int kLineReusedInNoCorporate = 486;
    static constexpr int kLineReusedInNoTables = 490;
    static constexpr int kLineReusedInFailed = 500;
    static constexpr int kLineNoFile = 530;

    // Whether handle is there; otherwise 112173 at line with its class name.
    template <class Handle>
    static bool present(const Handle& handle, int line);
    // The table id of the project's tables; -1 after 112173 at line when it has none.
    static int tableIdOf(const Project& project, int line);

    // The own columns, written and read in table order (generated from the description).
    void writeColumns(DatabaseObject& row);
    void readColumns(const DatabaseObject& row);

    // 112248 and -1 when a "syscplink" row of one of projects names the version, else 0.
    int checkNotReused(const ORB_Sequence<Project>& projects);
    // Steps of destroy inside its level after the reuse check: the marks, the saved-group
    // version's link, the own part.
    int destroyParts(const ORB_Sequence<FileVersion>& offered);
    // Clears the mark of each offered file version that no other published saved-group
    // version of the saved-group version's project links: 0 or -1.
    int takeBackMarks(const ORB_Sequence<FileVersion>& offered);

    CorporateGroup group_;
    int versionNumber_ = 0;
    SavedGroupVersion savedGroupVersion_;
    String comments_;
    Date createTime_;
};
