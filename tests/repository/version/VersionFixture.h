// Test support for the versions and their merge links: a versioned class of the tests' own
// (Doc, table "doc7": the controlled object's columns) at a level of the access fixture with
// the version list and owner list a test gives it, a version class of the tests' own
// (DocVersion, table "docv7": the controlled object's columns, the ten version columns, then
// its own configuration name "c_config") whose context, referrers and freeze a test sets, a
// version list of the tests' own (DocVersionList, table "docvl7") keeping its versions by
// number, an owner list (DocList, never stored) keeping its members, a configuration version
// double, and a fixture over the access fixture with the tables of the versions' owner (table
// id 7: "doc7", "docv7", "docvl7", "mergelink7", "propval7", "propitr7", "roleright7"), the
// class records of Doc, DocVersion, DocVersionList and DocList, and one Doc.
#pragma once

#include "tests/repository/core/AccessFixture.h"
#include "tests/repository/NeutralVersion.h"
#include "tests/repository/project/TestConfigVersion.h"

#include "repository/core/HandleAccess.h"
#include "repository/core/ServerMessages.h"
#include "repository/version/MergeLinkList_proxy.h"
#include "repository/version/MergeLink_proxy.h"
#include "repository/version/VersionList_proxy.h"
#include "repository/version/Version_proxy.h"
#include "repository/version/Versionable_proxy.h"
#include "templates/AutoIndex.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "tests/support/DescribedRow.h"

#include <sstream>
#include <string>
#include <vector>

namespace versiontest {

using namespace coretest;

// The table id of the versions' owner, and so of "docv7" and "mergelink7".
constexpr int kVersionTableId = 7;

inline OBID newId(const char* className) {
    return OBID::create(className, kRunImplemId, static_cast<uint32_t>(kVersionTableId));
}

inline const ORB_MethodEntry kDocVersionMethods[] = {{"_packObject()", 0, nullptr}};
inline const ORB_ClassInfo kDocInfo = {"Doc", "Doc", 1, kDocVersionMethods, {0, 0, 0}};
inline const ORB_ClassInfo kDocVersionInfo = {"DocVersion", "DocVersion", 1, kDocVersionMethods, {0, 0, 0}};
inline const ORB_ClassInfo kDocVersionListInfo = {"DocVersionList", "DocVersionList", 1, kDocVersionMethods,
                                                  {0, 0, 0}};
inline const ORB_ClassInfo kDocListInfo = {"DocList", "DocList", 1, kDocVersionMethods, {0, 0, 0}};

// A versioned object named "Doc <name>" at a level of a corporate, new (its row is inserted
// when a test creates it); its version list and owner list are what the test sets.
class Doc_proxy : public virtual Versionable_proxy {
public:
    Doc_proxy(const std::string& name, const SecurityLevel& level, const Corporate& corp)
        : Versionable_proxy(kDocInfo, TableOwner(kVersionTableId)), name_(name), level_(level), corp_(corp) {}

    String fullName() override { return String(("Doc " + name_).c_str()); }
    SecurityLevel securityLevel() override { return level_; }
    Corporate corporate() override { return corp_; }
    String tableName() override { return String("doc7"); }
    TableOwner* tableOwner() override { return &owner_; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
    VersionList versionList() override { return list; }
    ControlledList ownerList() override { return owner; }
    // The removal every concrete class composes: the versionable's part, then the row.
    int destroy() override { return Versionable_proxy::destroy() == 0 ? ControlledObject_proxy::destroy() : -1; }

    VersionList list;
    ControlledList owner;

private:
    std::string name_;
    SecurityLevel level_;
    Corporate corp_;
    TableOwner owner_{kVersionTableId};
};

// A configuration version, never stored.
class ContextDouble : public NeutralLevelVersion<TestConfigVersion> {
public:
    ContextDouble() : ORB_proxy(newId("ConfigVersion"), kPresent) {}
    String fullName() override { return String("Context"); }
    String tableName() override { return String("configv7"); }
    TableOwner* tableOwner() override { return nullptr; }
    void describeRow(DatabaseObject& row) override { Controlled_proxy::describeColumns(row); }
};

// A second version class, for the refusal of merges between classes.
inline const ORB_ClassInfo kOtherVersionInfo = {"OtherVersion", "OtherVersion", 1, kDocVersionMethods, {0, 0, 0}};

// A version of a Doc in a configuration (its own column "c_config"), composed the way every
// concrete version class composes its row, set-up, removal and freeze (which records the
// comments it is given); findContext answers context, the referrer operations the values a
// test sets.
class DocVersion_proxy : public virtual Version_proxy {
public:
    explicit DocVersion_proxy(const OBID& id) : Version_proxy(id) {}
    DocVersion_proxy(const Versionable& doc, const Version& base, const VersionNumber& number,
                     const String& config = String("c1"), const ORB_ClassInfo& info = kDocVersionInfo)
        : Version_proxy(info, TableOwner(kVersionTableId), doc, base, number), config_(config) {}

    const std::type_info& typeId() const override { return typeid(DocVersion_proxy); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(DocVersion_proxy)) return this;
        return Version_proxy::castTo(type);
    }

    static void describeColumns(DatabaseObject& row) {
        Controlled_proxy::describeColumns(row);
        Version_proxy::describeColumns(row);
        row.addStringColumn("c_config");
    }
    void describeRow(DatabaseObject& row) override { describeColumns(row); }
    void writeRow(DatabaseObject& row) override {
        ControlledObject_proxy::writeRow(row);
        Version_proxy::writeRow(row);
        row.add("c_config", config_);
    }
    void readRow(const DatabaseObject& row) override {
        ControlledObject_proxy::readRow(row);
        Version_proxy::readRow(row);
        config_ = row.nextString();
    }
    void clearCache() override {
        Version_proxy::clearCache();
        config_ = String();
    }
    int create() override { return Version_proxy::create() == 0 ? ControlledObject_proxy::create() : -1; }
    int destroy() override { return Version_proxy::destroy() == 0 ? ControlledObject_proxy::destroy() : -1; }
    String tableName() override { return String("docv7"); }
    TableOwner* tableOwner() override { return &owner_; }
    ConfigVersion findContext() override {
        ++contextLookups;
        return context;
    }
    RepositoryObject referrer() override { return someReferrer; }
    RepositoryObject frozenReferrer() override { return someFrozenReferrer; }
    int referrerCount(int notDeactivatedOnly) override { return notDeactivatedOnly != 0 ? activeReferrers : referrers; }
    int freeze(const String& comments) override {
        freezes.emplace_back(comments.chars());
        return freezeVersion(comments);
    }

    const String& config() const { return config_; }

    ConfigVersion context;
    int contextLookups = 0;
    RepositoryObject someReferrer;
    RepositoryObject someFrozenReferrer;
    int referrers = 0;
    int activeReferrers = 0;
    // The comments of every freeze asked for.
    std::vector<std::string> freezes;

private:
    TableOwner owner_{kVersionTableId};
    String config_;
};

inline ORB_proxy* makeDocVersion(const OBID& id) { return new DocVersion_proxy(id); }
inline const ORB_ClassRegistration kDocVersionRegistration[] = {
    {&kDocVersionInfo, &typeid(DocVersion_proxy), &makeDocVersion},
};

inline DocVersion_proxy* docVersion(const Version& version) { return dynamic_cast<DocVersion_proxy*>(version.get()); }

// The version list of a Doc (table "docvl7"), keeping its versions by number.
class DocVersionList_proxy : public VersionList_proxy {
public:
    explicit DocVersionList_proxy(const Versionable& doc)
        : VersionList_proxy(kDocVersionListInfo, doc), index_(&Version_proxy::versionNumberKey<Version>) {}

    const std::type_info& typeId() const override { return typeid(DocVersionList_proxy); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(DocVersionList_proxy)) return this;
        return VersionList_proxy::castTo(type);
    }
    void describeRow(DatabaseObject& row) override { ControlledList_proxy::describeColumns(row); }
    String tableName() override { return String("docvl7"); }
    TableOwner* tableOwner() override { return &owner_; }

    ORB_Sequence<Version> versions() override { return index_.elements(); }
    ORB_Sequence<ControlledObject> members() override {
        ORB_Sequence<ControlledObject> all;
        const ORB_Sequence<Version> held = versions();
        for (int32_t i = 0; i < held.length; ++i) {
            *all.at(all.length, 1) = ControlledObject(static_cast<ControlledObject_proxy*>(held[i].get()));
        }
        return all;
    }
    // The version joins the list and its index: 0 or -1.
    int add(const Version& version) {
        const ControlledObject member(static_cast<ControlledObject_proxy*>(version.get()));
        return ControlledList_proxy::insert(member) == 0 && index_.add(version) == 0 ? 0 : -1;
    }
    // The list's check, then the version out of the index (112156 when it is not there).
    int removeMember(const ControlledObject& member) override {
        if (VersionList_proxy::removeMember(member) != 0) return -1;
        const Version version(dynamic_cast<Version_proxy*>(static_cast<ORB_proxy*>(member.get())));
        if (!version.isNull() && index_.remove(version) == 1) return 0;
        raiseServerError(112156, "docvl", 1) << objectHandle(member.get()) << objectHandle(this);
        return -1;
    }

private:
    TableOwner owner_{kVersionTableId};
    AutoIndex<Version, VersionNumber> index_;
};

// The list that holds Docs at a level, never stored, keeping its members.
class DocList_proxy : public ControlledList_proxy {
public:
    explicit DocList_proxy(const SecurityLevel& level)
        : RepositoryObject_proxy(kDocListInfo, kVersionTableId), level_(level) {}

    SecurityLevel securityLevel() override { return level_; }
    void describeRow(DatabaseObject& row) override { ControlledList_proxy::describeColumns(row); }
    String tableName() override { return String("doclist7"); }
    TableOwner* tableOwner() override { return &owner_; }
    ORB_Sequence<ControlledObject> members() override {
        ORB_Sequence<ControlledObject> all;
        for (const ControlledObject& member : held) *all.at(all.length, 1) = member;
        return all;
    }
    // The list's check, then the member out of held (112156 when it is not there).
    int removeMember(const ControlledObject& member) override {
        if (ControlledList_proxy::removeMember(member) != 0) return -1;
        for (auto at = held.begin(); at != held.end(); ++at) {
            if (*at != member) continue;
            held.erase(at);
            return 0;
        }
        raiseServerError(112156, "doclist", 1) << objectHandle(member.get()) << objectHandle(this);
        return -1;
    }

    std::vector<ControlledObject> held;

private:
    SecurityLevel level_;
    TableOwner owner_{kVersionTableId};
};

// A stored Doc with a stored version list of its own, held by an owner list.
struct StoredDoc {
    Versionable doc;
    Doc_proxy* proxy = nullptr;
    DocList_proxy* owner = nullptr;
    DocVersionList_proxy* list = nullptr;
};

// The access fixture with DocVersion registered and recorded at the level (every action), the
// owner's tables, the Doc "A" at the level, and the client holding "owner" there.
class VersionTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        ORB_registerTable(kDocVersionRegistration, 1);
        ORB_admin::instance()->fillRegistry();
        run(testsupport::DescribedRow::createTable("docv7", &DocVersion_proxy::describeColumns));
        run("CREATE TABLE doc7 (c_id VARCHAR(80) PRIMARY KEY, c_hasacl INTEGER)");
        run(testsupport::DescribedRow::createTable("docvl7", &ControlledList_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("mergelink7", &MergeLink_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("propval7", &PropertyValue_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("roleright7", &RoleRight_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("propitr7", &PropertyItemRef_proxy::describeColumns));
        versionRecord = makeRecord("DocVersion", kAllActions);
        for (const char* classId : {"Doc", "DocVersionList", "DocList"}) records.push_back(makeRecord(classId, kAllActions));
        doc = Versionable(new Doc_proxy("A", level, corp));
        actAs("owner");
    }
    // Each stored Doc holds its lists and each list its Doc: the holds are dropped here.
    void TearDown() override {
        for (StoredDoc& d : stored_) {
            d.owner->held.clear();
            d.proxy->owner = ControlledList();
            d.proxy->list = VersionList();
        }
        stored_.clear();
        doc = Versionable();
        versionRecord = ControlledClass();
        records.clear();
        AccessTest::TearDown();
    }

    // versioned stored, in a new owner list, with a new version list.
    StoredDoc storedDoc(const Versionable& versioned) {
        StoredDoc made;
        made.doc = versioned;
        made.proxy = dynamic_cast<Doc_proxy*>(versioned.get());
        made.owner = new DocList_proxy(level);
        made.proxy->owner = ControlledList(made.owner);
        made.owner->held.emplace_back(made.proxy);
        made.list = new DocVersionList_proxy(versioned);
        made.proxy->list = VersionList(made.list);
        EXPECT_EQ(versioned.get()->create(), 0) << raisedText();
        EXPECT_EQ(made.list->create(), 0) << raisedText();
        stored_.push_back(made);
        return made;
    }

    // A new version of the Doc (or of versioned), not stored.
    Version newVersion(const Version& base, const char* number, const char* config = "c1",
                       const Versionable& versioned = Versionable()) {
        return Version(new DocVersion_proxy(versioned.isNull() ? doc : versioned, base, VersionNumber(number),
                                            String(config)));
    }

    // The client holds only the role of that name at the level.
    void actAs(const char* roleName) {
        client.clear();
        client.hold(level, role(roleName));
    }

    // A new version (of the Doc, or of versioned) created and stored, then given the status.
    Version storedVersion(const Version& base, const char* number, int status = Version_proxy::kWorking,
                          const char* config = "c1", const Versionable& versioned = Versionable()) {
        const Version made = newVersion(base, number, config, versioned);
        EXPECT_EQ(made.get()->create(), 0) << raisedText();
        if (status != Version_proxy::kWorking) {
            EXPECT_EQ(made.get()->setStatus(status), 0) << raisedText();
            EXPECT_EQ(made.get()->updateRow(), 0) << raisedText();
        }
        return made;
    }

    // A right of role B on version prohibiting the actions.
    void prohibitToB(const Version& version, int actions) {
        EXPECT_FALSE(docVersion(version)->createRight(role("B"), 1, 0, actions).isNull()) << raisedText();
    }

    // A "docv7" row written directly: its identifier.
    OBID insertVersionRow(const OBID& base, const char* number, int status, int updateTime,
                          const char* config = "c1") {
        const OBID id = newId("DocVersion");
        insert("docv7", testsupport::DescribedRow(&DocVersion_proxy::describeColumns)
                            .set("c_id", id)
                            .set("c_object", doc.get()->id())
                            .set("c_basev", base)
                            .set("c_versionnr", number)
                            .set("c_status", status)
                            .set("c_creator", "u")
                            .set("c_updator", "u")
                            .set("c_createtime", 1)
                            .set("c_updatetime", updateTime)
                            .set("c_config", config)
                            .row());
        return id;
    }

    // A "mergelink7" row from one version into another written directly: its identifier.
    OBID insertLinkRow(const OBID& from, const OBID& to, const char* comments = "") {
        const OBID id = newId("MergeLink");
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_fromv", from);
        row.add("c_tov", to);
        row.add("c_creator", "u");
        row.add("c_createtime", Date(5));
        row.add("c_comments", comments);
        insert("mergelink7", row);
        return id;
    }

    // The row of id in table as the database holds it now, read into a row the describer
    // made, its cursor at the first field.
    DatabaseObject storedRow(void (*describe)(DatabaseObject&), const char* table, const OBID& id) {
        DatabaseObject row;
        describe(row);
        Database& db = theDatabase();
        db.newSelect();
        db.selectRow(row);
        db.from(table);
        db.where("c_id = ", id);
        EXPECT_EQ(db.execute(), 0) << raisedText();
        row.rewind();
        return row;
    }

    // Inserts row into table.
    void insert(const char* table, const DatabaseObject& row) {
        theDatabase().newInsert();
        theDatabase().insertInto(table);
        theDatabase().insertRow(row);
        EXPECT_EQ(theDatabase().execute(), 0) << raisedText();
    }

    // "from|to" per "mergelink7" row, by identifier texts.
    std::string linkRows() { return rows("c_fromv, c_tov", "mergelink7"); }

    static std::string idText(const Version& version) { return version.get()->id().asString().chars(); }
    static std::string idText(const OBID& id) { return id.asString().chars(); }

    // How many statements of the trace read the merge links into version.
    int linkReads(const Version& version) const {
        std::istringstream lines(trace());
        int found = 0;
        for (std::string line; std::getline(lines, line);) {
            const bool read = line.find("FROM mergelink7 WHERE c_tov") != std::string::npos;
            if (read && line.find(idText(version)) != std::string::npos) ++found;
        }
        return found;
    }

    ControlledClass versionRecord;
    std::vector<ControlledClass> records;
    Versionable doc;

private:
    std::vector<StoredDoc> stored_;
};

// The version fixture with a frozen version "1" (from) and a working version "2" derived from
// it (into), stored.
class MergeFixture : public VersionTest {
protected:
    void SetUp() override {
        VersionTest::SetUp();
        from = storedVersion(Version(), "1", Version_proxy::kFrozen);
        into = storedVersion(from, "2");
    }
    void TearDown() override {
        from = Version();
        into = Version();
        VersionTest::TearDown();
    }

    Version from;
    Version into;
};

}  // namespace versiontest
