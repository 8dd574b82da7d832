// MemberLoading: the member loading the list classes share. A list's members are not stored
// with the list: they are the rows of the members' table whose owner column names the list's
// owner, each read into a proxy and filed in the list's indexes. selectMemberRows runs that
// query, selectOwnedMembers it for the member class's table of the list's table owner; the
// list keeps its own table, owner column, indexes and the messages it raises, with
// their lines, when the query fails or an index refuses a row. loadAfresh and
// loadAfreshInLevel read the members into emptied indexes, inside the caller's transaction or
// in a level of their own. memberJoins and memberLeaves are the checks and index steps of a
// member joining or leaving a list, after which the list raises its own message when they
// refused (refusedMember). asControlledObjects answers a list's members as the controlled objects that
// ControlledList_proxy::members names.
#pragma once

#include "base/String.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "orb/OBID.h"
#include "templates/ORB_Sequence.h"
#include "repository/ControlledObject.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/ControlledObject_proxy.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "database/TableName.h"
#include "repository/core/TransactionOnLevel.h"

#include <cstdint>

// Reads the rows of table whose condition (a column and " = ") is owner, in a row that
// describe lays out; the member fromRow makes of each row, null or not, goes to keep. An index
// that refuses a member has its own message on the stack, and the rows after it load.
// 0, or -1 when the database failed: the list raises its own message then.
template <class Describe, class FromRow, class Keep>
int selectMemberRows(Describe describe, const String& table, const char* condition, const OBID& owner,
                     FromRow fromRow, Keep keep) {
    DatabaseObject row;
    describe(row);
    Database& db = theDatabase();
    Query* query = db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where(condition, owner);
    while (db.fetch(query) == 0) {
        row.rewind();
        keep(fromRow(row));
    }
    return db.status() >= 0 ? 0 : -1;
}

// selectMemberRows for the members of class MemberProxy in the table of its base name and the
// table id of tables (0 without them), each non-null member filed in index (and the indexes
// chained to it): 0 or -1.
template <class MemberProxy, class Index>
int selectOwnedMembers(TableOwner* tables, const char* condition, const OBID& owner, Index& index) {
    const String table = ::tableName(MemberProxy::tableBaseName(), tables == nullptr ? 0 : tables->tableId());
    const auto keep = [&index](const auto& member) {
        if (!member.isNull()) index.addAll(member);
    };
    return selectMemberRows(&MemberProxy::describeColumns, table, condition, owner, &MemberProxy::fromRow, keep);
}

// Empties the indexes (clear), then reads the members (select, 0 or -1): 0 or -1. A list read
// only in part would answer look-ups as if the rest did not exist, so a failed read empties
// the indexes again.
template <class Clear, class Select>
int loadAfresh(Clear clear, Select select) {
    clear();
    if (select() == 0) return 0;
    clear();
    return -1;
}

// loadAfresh in a transaction level of its own, committed when the members were read.
template <class Clear, class Select>
int loadAfreshInLevel(Clear clear, Select select) {
    TransactionOnLevel level;
    if (level.begin() != 0) return -1;
    return loadAfresh(clear, select) == 0 ? level.commit() : -1;
}

// member joins list (its insert check and bookkeeping) and then index: true when both took it.
// A null member is refused with ERROR 112173 (its class) and changes nothing.
template <class Member, class Index>
bool memberJoins(ControlledList_proxy& list, const Member& member, Index& index) {
    const ControlledObject joining(static_cast<ControlledObject_proxy*>(member.get()));
    return !refusedNull(member) && list.insert(joining) == 0 && index.addAll(member) == 0;
}

// member leaves index after list's modify check (it is not destroyed): true when it left. A
// null member is refused with ERROR 112173 (its class) and changes nothing.
template <class Member, class Index>
bool memberLeaves(ControlledList_proxy& list, const Member& member, Index& index) {
    return !refusedNull(member) && list.modify() == 0 && index.removeAll(member) == 0;
}

// A list's refusal of member: message of module raised at line, naming member (a handle) and
// the list: -1.
template <class Member, class List>
int refusedMember(int message, const char* module, int line, const Member& member, List* list) {
    raiseServerError(message, module, line) << objectHandle(member.get()) << objectHandle(list);
    return -1;
}

// The members, in the order given, as controlled objects.
template <class Member>
ORB_Sequence<ControlledObject> asControlledObjects(const ORB_Sequence<Member>& held) {
    ORB_Sequence<ControlledObject> all;
    for (int32_t i = 0; i < held.length; ++i) {
        *all.at(all.length, 1) = widened<ControlledObject>(held[i]);
    }
    return all;
}
