// SystemFileReferenceList_proxy: the access-controlled list of the file references of one
// system version, its owner (module sysfirefl; table "sysfirefl" of the system version's
// project with the controlled list's four columns and none of its own). The members are the
// rows of "sysfiref" of the project whose "c_systemv" is the system version, read by
// loadMembers into one index by name, then type (SystemFileReference_proxy::nameKey, typeKey;
// texts compared exactly), no pair twice.
//
// Reading (references, members, fileVersions, find) needs the list loaded and read
// permission (8); otherwise it answers empty, adding no message of its own. The system
// version inserts and removes its references (insert, remove); it creates and destroys them.
//
// Failures are raised with module sysfirefl at the lines of the kLine constants below, naming the
// list (and the reference):
//     112159 (reading the references failed: a row gave no reference, the index refused one (112093
//             before it), or the selection failed; those read before stay)
//     112147 (insert refused: no permission, a pair the index holds, or no reference)
//     112156 (removal refused: no permission, not a member, or no reference)
#pragma once

#include "repository/FileVersion.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/SystemFileReference.h"
#include "repository/SystemFileReferenceList.h"
#include "repository/SystemFileReferenceList_operations.h"
#include "repository/SystemVersion.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/FullName.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex2.h"

#include <typeinfo>

class SystemFileReferenceList_proxy : public virtual ControlledList_proxy,
                                      public virtual SystemFileReferenceList_operations {
public:
    using ReferenceIndex = AutoIndex2<SystemFileReference, String, String>;

    // An existing list, not yet fetched.
    explicit SystemFileReferenceList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    SystemFileReferenceList_proxy(const DatabaseObject& row, int read);
    // A new list of the system version owner, in the tables of its table owner.
    explicit SystemFileReferenceList_proxy(const SystemVersion& owner);
    ~SystemFileReferenceList_proxy() override;

    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "sysfirefl" followed by the table id of the list's identifier.
    // tableBaseName: The table's base name, for the conversion's restore.
    // describeColumns: The controlled list's columns.
    // fromRow: The list of a fetched row: the proxy the ORB holds for its "c_id", else a new one.
#include "repository/rows/SystemFileReferenceList_members.inc"

    // fullName of the system version.
    String fullName() override;
    // ControlledList_proxy's, then the index is emptied.
    void clearCache() override;
    // The project of the system version; null without one.
    TableOwner* tableOwner() override;

    // The members in index order (name, then type), after the read check; empty on failure.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<SystemFileReference> references() override;
    // After the read check, the file version each reference stands for, each once, in the
    // order of its first reference; a reference that stands for none adds nothing.
    ORB_Sequence<FileVersion> fileVersions() override;
    // After the read check, the member of exactly that name and type; else null.
    SystemFileReference find(String name, String type) override;
    // Reads the system version's references into the index, in a transaction level: 0 or -1.
    int loadMembers() override;
    // Fetching the list's row (again) reads its references too (loadMembers into an empty
    // index); when they cannot be read the list stays unfetched.
    int load() override;
    int reload() override;

    // The owner as a system version (null when the list cannot be loaded), and its system
    // and project (the owner fetched first); no permission check.
    SystemVersion systemVersion() override;
    System system() override;
    Project project() override;

    // reference joins the list (insert permission, new-child rights) and the index: 0 or -1.
    int insert(const SystemFileReference& reference);
    // reference leaves the index after the modify-list check; it is not destroyed: 0 or -1.
    int remove(const SystemFileReference& reference);
    int removeMember(const ControlledObject& member) override;

    // Message 112018 with the system version.
    static FullName fullName(const SystemVersion& systemVersion);

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "sysfirefl";
    static constexpr int kLineNotRead = 131;  // 112159: reading failed
    static constexpr int kLineNotInserted = 151;  // 112147: insert refused
    static constexpr int kLineNotRemoved = 168;  // 112156: removal refused

    // The state after a fetch from state before answered after: the references read when
    // the row was just fetched.
    int withMembers(int before, int after);
    // The SELECT of the system version's references into the index: 0, or -1 after 112159.
    int selectMembers();
    // Closes a refused insert or removal with message at line, naming member and the list.
    void refuse(int message, int line, const RepositoryObject& member);

    ReferenceIndex index_;
};
