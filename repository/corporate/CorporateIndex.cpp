// The indexes by name of a corporate's users, roles and corporate groups (module corporate).
// See repository/corporate/CorporateIndex.h.
#include "repository/corporate/CorporateIndex.h"

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "message/Messages112.h"
#include "repository/core/FullName.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/Corporate_proxy.h"

namespace {

// The text of a FullName of number with an object's identifier appended.
String identifiedText(int number, const OBID& id) {
    FullName text(number);
    text << id.asString();
    return text.text();
}

}  // namespace

template <class Member, class Proxy>
CorporateIndex<Member, Proxy>::~CorporateIndex() = default;

template <class Member, class Proxy>
void CorporateIndex<Member, Proxy>::startEmpty() {
    // The fresh index is held at once, so get() finds it and returns it without running the query.
    index_ = std::make_unique<Index>(&Proxy::nameKey);
}

template <class Member, class Proxy>
void CorporateIndex<Member, Proxy>::drop() {
    index_.reset();
}

template <class Member, class Proxy>
typename CorporateIndex<Member, Proxy>::Index* CorporateIndex<Member, Proxy>::get() {
    if (index_) return index_.get();
    // Rows are gathered in a local index that moves into index_ only after the read has succeeded.
    // A read that breaks off halfway therefore leaves index_ null, and no caller sees a partly
    // filled index.
    auto index = std::make_unique<Index>(&Proxy::nameKey);
    DatabaseObject row;
    Proxy::describeColumns(row);
    const String table = ::tableName(base_, corporate_.TableOwner::tableId());
    Database& db = theDatabase();
    db.newSelect();
    db.selectRow(row);
    db.from(table.chars());
    db.where("c_corporate = ", corporate_.id());
    while (db.fetch() == 0) index->addAll(Proxy::fromRow(row));
    // A nonzero fetch ends the loop both at the end of the rows and on an error; a negative status
    // tells the two apart. A corporate without rows thus gets an empty index, not null.
    if (db.status() < 0) {
        raiseServerError(kMessageNotRead, kModule, line_) << identifiedText(textNumber_, corporate_.id());
        return nullptr;
    }
    index_ = std::move(index);
    return index_.get();
}

// The member definitions are in this source file, so other files link against these
// instantiations; a further kind of member needs its own line here.
template class CorporateIndex<User, User_proxy>;
template class CorporateIndex<Role, Role_proxy>;
template class CorporateIndex<CorporateGroup, CorporateGroup_proxy>;
