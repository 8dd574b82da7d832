// PropertyReferenceList_proxy: the access-controlled list of the property references of one
// system version, its owner (module proprefl; table "proprefl" of the system version's
// project, no column of its own). The members are not stored with the list: they are the rows
// of the two kinds' tables ("fipropref" and "itpropref" of the project) whose "c_systemv" is
// the system version, read by loadMembers into an index by name then type that refuses a
// second reference of one name and type.
//
// The two kinds belong to the files and items; they tell the list their column lists and
// from-row operations through setMemberKinds when they join the program. A kind that has not
// joined cannot be read: loading the members then fails as a failed row does.
//
// Reading (find, propertyReferences, members) needs the list loaded and read permission (8);
// otherwise it answers empty, adding no message of its own. The system version's operations
// call insert and remove. Failures are raised with module proprefl at the lines of the kLine
// constants below, naming the list (and the reference): 112159 (a file or item reference row
// gave no reference or a duplicate, or the database failed reading them), 112147 (insert
// refused: no permission, a duplicate name and type, or no reference), 112156 (remove
// refused: no permission, not a member, or no reference).
// A null reference is refused with ERROR 112173 ("PropertyReference") before the closing
// message, and the list stays as it was.
#pragma once

#include "repository/Project.h"
#include "repository/PropertyReference.h"
#include "repository/PropertyReferenceList.h"
#include "repository/PropertyReferenceList_operations.h"
#include "repository/System.h"
#include "repository/SystemVersion.h"
#include "repository/core/ControlledList_proxy.h"
#include "orb/HandleKeyTraits.h"
#include "templates/AutoIndex2.h"

#include <typeinfo>

class PropertyReferenceList_proxy : public virtual ControlledList_proxy,
                                    public virtual PropertyReferenceList_operations {
public:
    // describeColumns: The row, generated from the description.
    // Generated: typeId with the row code, castTo and packObject with the class file.
    // tableName: "proprefl" followed by the table id of the list's identifier.
    // tableBaseName: "proprefl": the table engine's base name; the row is ControlledList_proxy's.
    // fromRow: The list of a row: the proxy the ORB holds for its identifier (or a new one), read
    // from the row and entered in the cache when it was not yet fetched or stale.
#include "repository/rows/PropertyReferenceList_members.inc"
    using MemberIndex = AutoIndex2<PropertyReference, String, String>;

    // How the list reads the references of one kind: the kind's column list and the
    // reference of a fetched row (null when there is none).
    struct MemberKind {
        void (*describeColumns)(DatabaseObject& row) = nullptr;
        PropertyReference (*fromRow)(const DatabaseObject& row) = nullptr;
    };

    // An existing list, not yet fetched.
    explicit PropertyReferenceList_proxy(const OBID& id);
    // The list of a result row; the row is read when read is not 0.
    PropertyReferenceList_proxy(const DatabaseObject& row, int read);
    // A new list of the system version owner, in its table owner.
    explicit PropertyReferenceList_proxy(const SystemVersion& owner);
    ~PropertyReferenceList_proxy() override;

    // Message 112048 with the system version.
    String fullName() override;
    // ControlledList_proxy's, then the member index is emptied.
    void clearCache() override;
    // The project of the system version.
    TableOwner* tableOwner() override;

    // The members in index order, after the read check.
    ORB_Sequence<ControlledObject> members() override;
    ORB_Sequence<PropertyReference> propertyReferences() override;
    // The member of exactly that name and type, after the read check; else a null handle.
    PropertyReference find(const String& name, const String& type) override;
    // Reads the file and the item references of the system version afresh into the index:
    // 0 or -1.
    int loadMembers() override;
    // Fetching the list's row (again) reads its references too; when they cannot be read the
    // list stays unfetched (the next access reads again).
    int load() override;
    int reload() override;

    // The owner as a system version, and its system and project; no permission check.
    SystemVersion systemVersion() override;
    System system() override;
    Project project() override;

    // ref joins the list (insert permission, new-child rights) and the index: 0 or -1.
    int insert(const PropertyReference& ref);
    // ref leaves the index after the modify-list check; it is not destroyed: 0 or -1.
    int remove(const PropertyReference& ref);

    // Installs how the file and the item references are read.
    static void setMemberKinds(const MemberKind& files, const MemberKind& items);
    // How they are read now (empty before a kind has joined), so that one kind can join
    // without the other's changing.
    static MemberKind fileMemberKind();
    static MemberKind itemMemberKind();

private:
    // Where this class raises its errors: its module and the raise sites' lines.
    static constexpr char kModule[] = "proprefl";
    static constexpr int kLineFileRow = 158;  // 112159: a file reference row refused
    static constexpr int kLineFileStatus = 165;  // 112159: the file references not read
    static constexpr int kLineItemRow = 179;  // 112159: an item reference row refused
    static constexpr int kLineItemStatus = 186;  // 112159: the item references not read
    static constexpr int kLineInsert = 204;  // 112147: insert refused
    static constexpr int kLineRemove = 221;  // 112156: remove refused

    // The state after a fetch from state before answered after: the references read when the
    // row was just fetched.
    int withMembers(int before, int after);
    // The references of one kind from the table of base tableBase: 0, or -1 after 112159 at
    // rowLine or statusLine.
    int loadKind(const MemberKind& kind, const char* tableBase, int rowLine, int statusLine);

    MemberIndex index_;
};
