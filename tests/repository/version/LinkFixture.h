// Test support for the link rows and link lists: a link class of the tests' own (DocLink,
// table "doclink7": the link columns, then "c_ownerv" and "c_linkv") from a version of the
// Doc "O" to a version of the Doc "A", a link list of the tests' own (DocLinkList, table
// "doclinkl7") keeping its links in order and finding them by the linked Doc, and a fixture
// over the version fixture with those tables, the class records of DocLink and DocLinkList,
// the Docs "A" (stored with its version list) and "O", and a working owner version of "O".
#pragma once

#include "VersionFixture.h"

#include "repository/version/LinkList_proxy.h"
#include "repository/version/LinkObject_proxy.h"

#include <vector>

namespace versiontest {

inline const ORB_ClassInfo kDocLinkInfo = {"DocLink", "DocLink", 1, kDocVersionMethods, {0, 0, 0}};
inline const ORB_ClassInfo kDocLinkListInfo = {"DocLinkList", "DocLinkList", 1, kDocVersionMethods, {0, 0, 0}};

// A link from an owner version to a linked version, composed the way every concrete link
// composes its row.
class DocLink_proxy : public virtual LinkObject_proxy {
public:
    explicit DocLink_proxy(const OBID& id) : LinkObject_proxy(id) {}
    DocLink_proxy(const Version& owner, const Version& linked, int status)
        : LinkObject_proxy(static_cast<LinkObject::LinkStatus>(status), kDocLinkInfo, TableOwner(kVersionTableId)),
          owner_(owner),
          linked_(linked) {}

    static void describeColumns(DatabaseObject& row) {
        LinkObject_proxy::describeColumns(row);
        row.addOBIDColumn("c_ownerv");
        row.addOBIDColumn("c_linkv");
    }
    void describeRow(DatabaseObject& row) override { describeColumns(row); }
    void writeRow(DatabaseObject& row) override {
        LinkObject_proxy::writeRow(row);
        row.add("c_ownerv", handleId(owner_));
        row.add("c_linkv", handleId(linked_));
    }
    void readRow(const DatabaseObject& row) override {
        LinkObject_proxy::readRow(row);
        owner_ = Version(row.nextReference());
        linked_ = Version(row.nextReference());
    }
    String tableName() override { return String("doclink7"); }
    TableOwner* tableOwner() override { return &tables_; }
    SecurityLevel securityLevel() override { return owner_.isNull() ? SecurityLevel() : owner_->securityLevel(); }
    Corporate corporate() override { return owner_.isNull() ? Corporate() : owner_->corporate(); }
    Version ownerVersion() override { return ensureLoaded() == 0 ? owner_ : Version(); }
    Version linkedVersion() override { return ensureLoaded() == 0 ? linked_ : Version(); }

private:
    TableOwner tables_{kVersionTableId};
    Version owner_;
    Version linked_;
};

// An owner version that may change only while it is working, as the owner versions answer.
class OwnerDocVersion_proxy : public DocVersion_proxy {
public:
    // The version base is virtual: this class builds it.
    OwnerDocVersion_proxy(const Versionable& doc, const VersionNumber& number)
        : Version_proxy(kDocVersionInfo, TableOwner(kVersionTableId), doc, Version(), number),
          DocVersion_proxy(doc, Version(), number) {}
    int isChangeable() override { return isWorking(); }
};

// The links of an owner version, in the order they joined, found by the linked Doc; only
// DocVersions are linked.
class DocLinkList_proxy : public LinkList_proxy {
public:
    explicit DocLinkList_proxy(const Version& owner)
        : LinkList_proxy(kDocLinkListInfo, ControlledObject(static_cast<ControlledObject_proxy*>(owner.get()))) {}

    void describeRow(DatabaseObject& row) override { ControlledList_proxy::describeColumns(row); }
    String tableName() override { return String("doclinkl7"); }
    TableOwner* tableOwner() override { return &tables_; }

    ORB_Sequence<LinkObject> links() override {
        ORB_Sequence<LinkObject> all;
        for (const LinkObject& link : held) *all.at(all.length, 1) = link;
        return all;
    }
    ORB_Sequence<ControlledObject> members() override {
        ORB_Sequence<ControlledObject> all;
        for (const LinkObject& link : held) *all.at(all.length, 1) = asMember(link);
        return all;
    }
    LinkObject findLink(const Version& version) override {
        if (dynamic_cast<DocVersion_proxy*>(version.get()) == nullptr) return LinkObject();
        for (const LinkObject& link : held) {
            if (link->linkedVersion()->object() == version->object()) return link;
        }
        return LinkObject();
    }
    // The list's check, then the link out of held (112156 when it is not there).
    int removeLink(const LinkObject& link) override {
        if (removeMember(asMember(link)) != 0) return -1;
        for (auto at = held.begin(); at != held.end(); ++at) {
            if (*at != link) continue;
            held.erase(at);
            return 0;
        }
        raiseServerError(112156, "doclinkl", 1) << objectHandle(link.get()) << objectHandle(this);
        return -1;
    }
    int insertLink(const LinkObject& link) override {
        if (insert(asMember(link)) != 0) return -1;
        held.push_back(link);
        return 0;
    }
    LinkObject createLink(const Version& owner, const Version& version, LinkObject::LinkStatus status) override {
        ++creations;
        const LinkObject made(new DocLink_proxy(owner, version, status));
        if (refuseCreation || made->create() != 0 || insertLink(made) != 0) return LinkObject();
        return made;
    }

    static ControlledObject asMember(const LinkObject& link) {
        return ControlledObject(static_cast<ControlledObject_proxy*>(link.get()));
    }

    std::vector<LinkObject> held;
    int creations = 0;
    bool refuseCreation = false;

private:
    TableOwner tables_{kVersionTableId};
};

// The version fixture with the link tables and records, "A" stored with its version list and
// a working owner version of "O" whose stored link list a test fills.
class LinkTest : public VersionTest {
protected:
    void SetUp() override {
        VersionTest::SetUp();
        run("CREATE TABLE doclink7 (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER, c_status INTEGER, "
            "c_ownerv VARCHAR(80), c_linkv VARCHAR(80))");
        run("CREATE TABLE doclinkl7 (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER, c_owner VARCHAR(80), "
            "c_hasncacl INTEGER)");
        for (const char* classId : {"DocLink", "DocLinkList"}) records.push_back(makeRecord(classId, kAllActions));
        a = storedDoc(doc);
        other = Versionable(new Doc_proxy("O", level, corp));
        owner = Version(new OwnerDocVersion_proxy(other, VersionNumber("1")));
        EXPECT_EQ(owner->create(), 0) << raisedText();
        list = new DocLinkList_proxy(owner);
        listHandle = LinkList(list);
        EXPECT_EQ(list->create(), 0) << raisedText();
    }
    void TearDown() override {
        list->held.clear();
        listHandle = LinkList();
        owner = Version();
        other = Versionable();
        a = StoredDoc();
        VersionTest::TearDown();
    }

    // A stored version of "A" in its list, with the base and the active referrers given.
    Version linkedVersion(const char* number, int status, const Version& base = Version(), int activeReferrers = 0) {
        const Version made = storedVersion(base, number, status, "c1", doc);
        docVersion(made)->activeReferrers = activeReferrers;
        EXPECT_EQ(a.list->add(made), 0) << raisedText();
        return made;
    }
    // A stored link from the owner version to linked, in the list.
    LinkObject link(const Version& linked, int status) {
        const LinkObject made = list->createLink(owner, linked, static_cast<LinkObject::LinkStatus>(status));
        EXPECT_FALSE(made.isNull()) << raisedText();
        return made;
    }
    // "status|linked version's identifier" per stored link row.
    std::string linkRows() { return rows("c_status, c_linkv", "doclink7"); }
    static std::string linkRow(int status, const Version& linked) {
        return std::to_string(status) + "|" + idText(linked) + "\n";
    }

    StoredDoc a;
    Versionable other;
    Version owner;
    DocLinkList_proxy* list = nullptr;
    LinkList listHandle;
};

}  // namespace versiontest
