// VersionLinkList<Kind>: what the link lists owned by a version share: the system version's
// file links (SystemFileLinkList_proxy) and group links (SystemGroupLinkList_proxy), the
// configuration version's phase links (ConfigPhaseLinkList_proxy) and the phase version's
// system links (PhaseSystemLinkList_proxy). A list is a link list owned by the version (its
// table, of the owner's project, has the controlled list's four columns and none of its own:
// the row is the list class's, generated from its description); its members are the kind's link rows whose owner column is the owner version, read
// by one SELECT joined with the rows of the objects their keys need, so that filing a link asks
// no further statement. A link whose joined row is missing is left out without a word; one an
// index refuses stays out with the index's message.
//
// Indexes, none allowing equal keys: by the linked version (the chain's head, whose order every
// sequence answers), by the versioned object, and the kind's own ones, which the derived
// class links. The keys are keyed values of the links and their objects: a renamed object
// re-sorts its links at once.
//
// Reading needs the list loaded and read permission (8), else it answers empty with only the
// checks' messages; links() needs the list loaded only. A link joins through insertLink
// (insert permission 0x20, every index; then Kind::joined) and leaves through removeLink
// (modify-list permission 0x40, every index; then Kind::left); its row is left to its owner.
//
// Kind tells the handles, the interface, the table, the messages and the joined SELECT, each
// by name:
//     struct Kind {
//         using ListProxy, Link, LinkProxy, Owner, Object, ObjectVersion, Operations;
//         static const ORB_ClassInfo& classInfo();
//         static constexpr const char* kModule;
//         static constexpr const char* kOwnerCondition;            // "link.c_systemv = "
//         static constexpr int kListText, kLineNotRead, kLineNotInserted, kLineNotRemoved;
//         // A null link given to insertLink or removeLink gets 112173 before 112147 / 112156,
//         // and removeMember asks the modify check before it refuses a member of another class.
//         static constexpr bool kNamesNullLink;
//         // A null owner or version given to createLink gets 112173 (else it just fails).
//         static constexpr bool kNamesNullVersions;
//         // Without the project's tables the read fails (112159) before the SELECT (else the
//         // SELECT reads the tables of table id 0).
//         static constexpr bool kTablesRequired;
//         static KeyedValue<ObjectVersion>* versionKey(const Link&);
//         static KeyedValue<Object>* objectKey(const Link&);
//         static Object objectOf(const ObjectVersion&);
//         static void joined(const Link&, ListProxy&);           // after insertLink filed it
//         static void left(const Link&);                           // after removeMember
//         static const std::vector<VersionLinkJoin>& joins();     // after the link's row
//         static const std::vector<const char*>& conditions();    // after the owner's
//     };
//
// Failures are raised with module Kind::kModule naming the list (and the link first):
//     112159 (kLineNotRead: reading the links failed, or a row kind is unset and nothing was
//             read)
//     112147 (kLineNotInserted: insert refused: no permission, a key an index holds, or no
//             link of the kind)
//     112156 (kLineNotRemoved: removal refused: no permission, not a member, or no link of
//             the kind)
#pragma once

#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/TableName.h"
#include "orb/ClassRegistry.h"
#include "orb/HandleKeyTraits.h"
#include "repository/ControlledObject.h"
#include "repository/LinkObject.h"
#include "repository/Project.h"
#include "repository/Version.h"
#include "repository/core/FullName.h"
#include "repository/core/HandleAccess.h"
#include "repository/core/MemberLoading.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "repository/core/TableText.h"
#include "repository/core/TransactionOnLevel.h"
#include "repository/files/RowKinds.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/LinkList_proxy.h"
#include "templates/AutoIndex.h"

#include <cstdint>
#include <vector>

// One joined row of a link list's SELECT: its alias, the table's base name and how its rows
// are read (an unset kind: the SELECT is not run).
struct VersionLinkJoin {
    const char* alias;
    const char* tableBase;
    RowKinds::Kind (*kind)();
};

// The alias of the link's own row in every link list's SELECT.
inline constexpr char kVersionLinkAlias[] = "link";

template <class Kind>
class VersionLinkList : public LinkList_proxy, public virtual Kind::Operations {
public:
    using ListProxy = typename Kind::ListProxy;
    using Link = typename Kind::Link;
    using LinkProxy = typename Kind::LinkProxy;
    using Owner = typename Kind::Owner;
    using Object = typename Kind::Object;
    using ObjectVersion = typename Kind::ObjectVersion;
    using VersionIndex = AutoIndex<Link, ObjectVersion>;
    using ObjectIndex = AutoIndex<Link, Object>;

    ~VersionLinkList() override = default;

    // The text of listFullName of the owner.
    String fullName() override { return listFullName(listOwner()).text(); }
    // The controlled list's part, then every index emptied: the next use reads row and links.
    void clearCache() override {
        LinkList_proxy::clearCache();
        versions_.clearAll();
    }
    // The project's tables; null without a project.
    TableOwner* tableOwner() override {
        Project_proxy* tables = loadedProxy(project());
        return tables == nullptr ? nullptr : tables->tableOwner();
    }
    // The owner's project (the owner fetched first); null without one. No permission check.
    Project project() override {
        auto* holder = loadedProxy(listOwner());
        return holder == nullptr ? Project() : holder->project();
    }

    // After the read check, the members as controlled objects in head order; else empty.
    ORB_Sequence<ControlledObject> members() override { return asControlledObjects(kindLinks()); }
    // Every member as a link object in head order, the list loaded first; no permission check.
    ORB_Sequence<LinkObject> links() override {
        if (this->ensureLoaded() != 0) return ORB_Sequence<LinkObject>();
        const ORB_Sequence<Link> held = versions_.elements();
        ORB_Sequence<LinkObject> all(static_cast<unsigned>(held.length));
        for (int32_t i = 0; i < held.length; ++i) {
            *all.at(all.length, 1) = widened<LinkObject>(held[i]);
        }
        return all;
    }
    // The member linking version's object (with the read check); null when version is of
    // another kind (no message).
    LinkObject findLink(const Version& version) override {
        const ObjectVersion held = handleAs<ObjectVersion>(version);
        if (held.isNull()) return LinkObject();
        const Link found = findByObject(Kind::objectOf(held));
        return widened<LinkObject>(found);
    }
    // link joins the list and every index, then Kind::joined: 0, or -1 after 112147.
    int insertLink(const LinkObject& link) override {
        const Link member = handleAs<Link>(link);
        const bool refused = Kind::kNamesNullLink ? refusedNull(member) : member.isNull();
        if (refused || this->insert(asMember(member)) != 0 || versions_.addAll(member) != 0) {
            refuse(kMessageNotInserted, Kind::kLineNotInserted, objectHandle(link.get()));
            return -1;
        }
        Kind::joined(member, static_cast<ListProxy&>(*this));
        return 0;
    }
    int removeLink(const LinkObject& link) override {
        return removeMember(widened<ControlledObject>(link));
    }
    // member leaves every index after the modify-list check, then Kind::left; it is not
    // destroyed: 0, or -1 after 112156.
    int removeMember(const ControlledObject& member) override {
        const Link link = handleAs<Link>(member);
        const bool refused =
            Kind::kNamesNullLink
                ? refusedNull(member) || ControlledList_proxy::removeMember(member) != 0 || link.isNull()
                : link.isNull() || ControlledList_proxy::removeMember(member) != 0;
        if (refused || versions_.removeAll(link) != 0) {
            refuse(kMessageNotRemoved, Kind::kLineNotRemoved, objectHandle(member.get()));
            return -1;
        }
        Kind::left(link);
        return 0;
    }
    // A new link of owner holding version (of the kind) with status, stored and inserted; null
    // when either is of another class or null (112173 with kNamesNullVersions), or the store or
    // the insert fails.
    LinkObject createLink(const Version& owner, const Version& version, LinkObject::LinkStatus status) override {
        const Owner holder = handleAs<Owner>(owner);
        const ObjectVersion held = handleAs<ObjectVersion>(version);
        const bool refused = Kind::kNamesNullVersions ? refusedNull(holder) || refusedNull(held)
                                                      : holder.isNull() || held.isNull();
        if (refused) return LinkObject();
        const LinkObject made(new LinkProxy(holder, held, status));
        if (made->create() != 0 || insertLink(made) != 0) return LinkObject();
        return made;
    }

    // Fetching the list's row (again) reads its links too; when they cannot be read the list
    // stays unfetched (the next access reads again).
    int load() override {
        const int before = this->stateWord();
        return withMembers(before, LinkList_proxy::load());
    }
    int reload() override {
        const int before = this->stateWord();
        return withMembers(before, LinkList_proxy::reload());
    }
    // Reads the owner's links afresh into the indexes, in a transaction level: 0 or -1 (after
    // 112159 when the SELECT failed or a joined row kind is unset).
    int loadMembers() override {
        TransactionOnLevel level;
        if (level.begin() != 0) return -1;
        versions_.clearAll();
        if (selectMembers() != 0) return -1;
        return level.commit();
    }

    // The list's naming message with the owner.
    static FullName listFullName(const Owner& owner) {
        FullName text(Kind::kListText);
        text << objectHandle(owner.get());
        return text;
    }

protected:
    // An existing list, not yet fetched.
    explicit VersionLinkList(const OBID& id)
        : LinkList_proxy(id), versions_(&Kind::versionKey), objects_(&Kind::objectKey) {}
    // The list of a result row, not read here.
    explicit VersionLinkList(const DatabaseObject& row)
        : LinkList_proxy(row, 0), versions_(&Kind::versionKey), objects_(&Kind::objectKey) {}
    // A new list of the owner version, in its project's tables.
    explicit VersionLinkList(const Owner& owner)
        : LinkList_proxy(Kind::classInfo(), asMember(owner)),
          versions_(&Kind::versionKey),
          objects_(&Kind::objectKey) {}

    // The owner as the kind's owner version; null when it is none. No permission check.
    Owner listOwner() { return handleAs<Owner>(this->owner()); }
    // Whether the list is loaded and the client may read it.
    bool readable() { return this->ensureLoaded() == 0 && this->checkPermission(Controlled::Read) == 0; }
    // After the read check, the members in head order; else empty.
    ORB_Sequence<Link> kindLinks() { return readable() ? versions_.elements() : ORB_Sequence<Link>(); }
    // After the read check, each member's version in head order.
    ORB_Sequence<ObjectVersion> kindVersions() {
        const ORB_Sequence<Link> held = kindLinks();
        ORB_Sequence<ObjectVersion> all(static_cast<unsigned>(held.length));
        for (int32_t i = 0; i < held.length; ++i) *all.at(all.length, 1) = Kind::versionKey(held[i])->value();
        return all;
    }
    // After the read check, the member of that version or object; else null.
    Link findByVersion(const ObjectVersion& version) { return readable() ? versions_.find(version) : Link(); }
    Link findByObject(const Object& object) { return readable() ? objects_.find(object) : Link(); }

    // The chain's head, to which the derived class links its own indexes (before the object
    // index, so that the object index is asked first and a second version of a linked object
    // is refused as such).
    VersionIndex& head() { return versions_; }
    void linkObjectIndex() { objects_.link(&versions_); }

private:
    static constexpr int kMessageNotRead = 112159;
    static constexpr int kMessageNotInserted = 112147;
    static constexpr int kMessageNotRemoved = 112156;

    template <class Handle>
    static ControlledObject asMember(const Handle& handle) {
        return ControlledObject(dynamic_cast<ControlledObject_proxy*>(handle.orbProxy()));
    }

    void refuse(int message, int line, const RepositoryObject& member) {
        raiseServerError(message, Kind::kModule, line) << member << objectHandle(this);
    }

    // The joined SELECT into the indexes: the objects of each row first, then the link.
    int selectMembers() {
        const std::vector<VersionLinkJoin>& joins = Kind::joins();
        std::vector<RowKinds::Kind> kinds;
        for (const VersionLinkJoin& join : joins) kinds.push_back(join.kind());
        for (const RowKinds::Kind& kind : kinds) {
            if (!kind.isSet()) return notRead();
        }
        TableOwner* owner = tableOwner();
        if (owner == nullptr && Kind::kTablesRequired) return notRead();
        const uint32_t tableId = owner == nullptr ? 0 : static_cast<uint32_t>(owner->tableId());
        DatabaseObject linkRow;
        LinkProxy::describeColumns(linkRow);
        std::vector<DatabaseObject> rows(joins.size());
        for (std::size_t i = 0; i < joins.size(); ++i) kinds[i].describeColumns(rows[i]);
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.selectRow(linkRow, kVersionLinkAlias);
        for (std::size_t i = 0; i < joins.size(); ++i) db.selectRow(rows[i], joins[i].alias);
        std::vector<String> tables{::tableName(LinkProxy::tableBaseName(), tableId)};
        for (const VersionLinkJoin& join : joins) tables.push_back(::tableName(join.tableBase, tableId));
        db.from(tables[0].chars(), kVersionLinkAlias);
        for (std::size_t i = 0; i < joins.size(); ++i) db.from(tables[i + 1].chars(), joins[i].alias);
        db.where(Kind::kOwnerCondition, handleId(listOwner()));
        for (const char* condition : Kind::conditions()) db.where(condition);
        while (db.fetch(query) == 0) {
            for (std::size_t i = 0; i < joins.size(); ++i) {
                rows[i].rewind();
                kinds[i].fromRow(rows[i]);
            }
            linkRow.rewind();
            const Link link = LinkProxy::fromRow(linkRow);
            if (!link.isNull()) versions_.addAll(link);
        }
        return db.status() >= 0 ? 0 : notRead();
    }
    // The state after a fetch from state before answered after: the links read when the row
    // was just fetched.
    int withMembers(int before, int after) {
        if (after != ORB_proxy::kPresent || (before != ORB_proxy::kNotFetched && before != ORB_proxy::kStale)) {
            return after;
        }
        return loadMembers() == 0 ? ORB_proxy::kPresent : ORB_proxy::kNotFetched;
    }
    int notRead() {
        raiseServerError(kMessageNotRead, Kind::kModule, Kind::kLineNotRead) << objectHandle(this);
        return -1;
    }

    VersionIndex versions_;
    ObjectIndex objects_;
};
