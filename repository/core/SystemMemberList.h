// SystemMemberList<List, ...>: what the lists owned by a system share whose members are the
// rows of one table of the system's project, each filed in an index by name (the file list and
// the group list). A list's table is its base name (kTexts) of the system's project with the
// controlled-list columns and none of its own; its members are the rows of the member table
// whose "c_system" is the system. The list answers its owner as a system, its project through
// the system, and its tables through the project, each fetched first.
//
// Reading the members needs the list loaded and read permission (8), else the answer is empty
// with no message of the list's own; the name asked for loses every white-space character and
// is cut to 80 characters, as names were stored. A member joins through add (insert
// permission, the index) and leaves through remove (modify-list permission, the index) or
// removeMember (a member of another class is refused); it is not destroyed.
//
// List is the list class itself (SystemMemberList<List, ...> is its base), Operations its ORB
// interface, Member and MemberProxy its members' handle and proxy, Index the index by name (a
// chained index may follow it). List::kTexts, defined in the list's source file, tells the
// module, the table and the messages with the lines of their raising sites (SystemMemberTexts).
// The members are defined below the class; a list instantiates them once in its own source file
// (an explicit instantiation), where the proxy classes are complete.
#pragma once

#include "base/String.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "orb/ORB_object.h"
#include "repository/ControlledObject.h"
#include "repository/Project.h"
#include "repository/System.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "templates/KeyedValue.h"
#include "templates/ORB_Sequence.h"

#include <utility>

// The module, the table's base name and the messages of one list, with the lines of the sites
// that raise them.
struct SystemMemberTexts {
    const char* module;
    const char* tableBase;
    // fullName's message, with the system.
    int listText;
    // The members could not be read.
    int notRead;
    int lineNotRead;
    // add refused.
    int notInserted;
    int lineAdd;
    // remove refused, and removeMember of a member of another class.
    int notRemoved;
    int lineRemove;
    int lineNotMember;
};

template <class List, class Operations, class Member, class MemberProxy, class Index>
class SystemMemberList : public virtual ControlledList_proxy, public virtual Operations {
public:

    ~SystemMemberList() override = default;

    // Message listText with the system.
    String fullName() override;
    // ControlledList_proxy's, then the index (and every index chained to it) is emptied.
    void clearCache() override;
    void describeRow(DatabaseObject& row) override { ControlledList_proxy::describeColumns(row); }
    // The table's base name followed by the table id of the list's identifier.
    String tableName() override;
    // The system's project; null without one.
    TableOwner* tableOwner() override;

    // The owner as a system; null when it is not one.
    System system() override;
    // The system's project, fetched first; null without a system.
    Project project() override;
    // The members in name-index order, after the read check.
    ORB_Sequence<ControlledObject> members() override;
    // The list's row, then its members. 0 or -1.
    int selectById() override;
    // A member of the list's class: remove; anything else is refused: 0 or -1.
    int removeMember(const ControlledObject& member) override;

    // member joins the list (insert permission, new-child rights) and the index: 0 or -1.
    int add(const Member& member);
    // member leaves the index after the modify-list check; it is not destroyed: 0 or -1.
    int remove(const Member& member);

    // The table's base name.
    static const char* tableBaseName() { return List::kTexts.tableBase; }
    // The controlled-list columns.
    static void describeColumns(DatabaseObject& row) { ControlledList_proxy::describeColumns(row); }

protected:
    // The index made of its key functions.
    template <class... Keys>
    explicit SystemMemberList(KeyedValue<Keys>* (*... keys)(const Member&)) : names_(keys...) {}

    // The members in name-index order after the read check; else empty.
    ORB_Sequence<Member> readableMembers() { return this->readable() ? names_.elements() : ORB_Sequence<Member>(); }
    // After the read check, the member of that name (white space removed, cut to 80) and the
    // index's further keys; else a null handle.
    template <class... Rest>
    Member findByName(const String& name, const Rest&... rest) {
        return this->readable() ? names_.find(removeWhiteSpace(name, kNameLength), rest...) : Member();
    }
    // The SELECT of the system's members into the index: 0, or -1 after notRead. A second row
    // of one key stays out of the index, whose message is on the stack.
    int selectMembers();

    Index names_;

private:
    // Names are stored without white space and cut to this length.
    static constexpr int kNameLength = 80;
    // The owner and its project as the interface names them: their proxies are complete only
    // where the members are instantiated.
    using OwnerHandle = decltype(std::declval<Operations&>().system());
    using ProjectHandle = decltype(std::declval<Operations&>().project());
};

template <class List, class Operations, class Member, class MemberProxy, class Index>
String SystemMemberList<List, Operations, Member, MemberProxy, Index>::fullName() {
    FullName text(List::kTexts.listText);
    text << objectHandle(system().get());
    return text.text();
}

template <class List, class Operations, class Member, class MemberProxy, class Index>
void SystemMemberList<List, Operations, Member, MemberProxy, Index>::clearCache() {
    ControlledList_proxy::clearCache();
    names_.clearAll();
}

template <class List, class Operations, class Member, class MemberProxy, class Index>
String SystemMemberList<List, Operations, Member, MemberProxy, Index>::tableName() {
    return tableText(List::kTexts.tableBase, this->id());
}

template <class List, class Operations, class Member, class MemberProxy, class Index>
TableOwner* SystemMemberList<List, Operations, Member, MemberProxy, Index>::tableOwner() {
    const ProjectHandle tables = project();
    auto* proxy = loadedProxy(tables);
    return proxy == nullptr ? nullptr : proxy->tableOwner();
}

template <class List, class Operations, class Member, class MemberProxy, class Index>
System SystemMemberList<List, Operations, Member, MemberProxy, Index>::system() {
    const ControlledObject holder = this->owner();
    if (holder.isNull()) return System();
    return System::narrow(ORB_object(static_cast<ORB_proxy*>(holder.get())));
}

template <class List, class Operations, class Member, class MemberProxy, class Index>
Project SystemMemberList<List, Operations, Member, MemberProxy, Index>::project() {
    const OwnerHandle holder = system();
    auto* proxy = loadedProxy(holder);
    return proxy == nullptr ? Project() : proxy->project();
}

template <class List, class Operations, class Member, class MemberProxy, class Index>
ORB_Sequence<ControlledObject> SystemMemberList<List, Operations, Member, MemberProxy, Index>::members() {
    return asControlledObjects(readableMembers());
}

template <class List, class Operations, class Member, class MemberProxy, class Index>
int SystemMemberList<List, Operations, Member, MemberProxy, Index>::selectById() {
    if (Persistent_proxy::selectById() != 0) return -1;
    return this->loadMembers();
}

template <class List, class Operations, class Member, class MemberProxy, class Index>
int SystemMemberList<List, Operations, Member, MemberProxy, Index>::selectMembers() {
    TableOwner* tables = tableOwner();
    const String table = ::tableName(MemberProxy::tableBaseName(), tables == nullptr ? 0 : tables->tableId());
    const auto keep = [this](const Member& member) {
        if (!member.isNull()) names_.addAll(member);
    };
    if (selectMemberRows(&MemberProxy::describeColumns, table, "c_system = ", handleId(system()),
                         &MemberProxy::fromRow, keep) == 0) {
        return 0;
    }
    const SystemMemberTexts& texts = List::kTexts;
    raiseServerError(texts.notRead, texts.module, texts.lineNotRead) << objectHandle(this);
    return -1;
}

template <class List, class Operations, class Member, class MemberProxy, class Index>
int SystemMemberList<List, Operations, Member, MemberProxy, Index>::add(const Member& member) {
    const ControlledObject joining(static_cast<ControlledObject_proxy*>(member.get()));
    if (!refusedNull(member) && this->insert(joining) == 0 && names_.addAll(member) == 0) return 0;
    const SystemMemberTexts& texts = List::kTexts;
    raiseServerError(texts.notInserted, texts.module, texts.lineAdd)
        << objectHandle(member.get()) << objectHandle(this);
    return -1;
}

template <class List, class Operations, class Member, class MemberProxy, class Index>
int SystemMemberList<List, Operations, Member, MemberProxy, Index>::remove(const Member& member) {
    if (!refusedNull(member) && this->modify() == 0 && names_.removeAll(member) == 0) return 0;
    const SystemMemberTexts& texts = List::kTexts;
    raiseServerError(texts.notRemoved, texts.module, texts.lineRemove)
        << objectHandle(member.get()) << objectHandle(this);
    return -1;
}

template <class List, class Operations, class Member, class MemberProxy, class Index>
int SystemMemberList<List, Operations, Member, MemberProxy, Index>::removeMember(const ControlledObject& member) {
    if (member.isNull()) return remove(Member());
    const Member held = Member::narrow(ORB_object(static_cast<ORB_proxy*>(member.get())));
    if (!held.isNull()) return remove(held);
    const SystemMemberTexts& texts = List::kTexts;
    raiseServerError(texts.notRemoved, texts.module, texts.lineNotMember)
        << objectHandle(member.get()) << objectHandle(this);
    return -1;
}
