// Test support for the persistent rows: two classes of the tests' own, the persistent row
// Sample (table "sample<table id>" with "c_id", "c_name" and "c_number") and the repository
// class Thing (table "thing<table id>" with "c_id" and "c_label"), an observer that records
// what it is told, and a fixture with a fresh ORB (the Sample class registered) and a real database
// file made as dbinit makes it, connected as the process-wide database with the SQL trace on,
// and the lock double installed as the lock-manager client.
#pragma once

#include "LockClientDouble.h"
#include "StateKeepers.h"

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "base/ZQEnvironment.h"
#include "database/Database.h"
#include "database/DatabaseObject.h"
#include "database/SSADbHandler.h"
#include "orb/ClassRegistry.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_object.h"
#include "orb/ProcessImplemId.h"
#include "orb/Subscriber.h"
#include "platform/esql/DatabaseFile.h"
#include "repository/core/CacheControl.h"
#include "repository/core/Persistent_proxy.h"
#include "repository/core/RepositoryObject_proxy.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace coretest {

constexpr char kPassword[] = "secret";
constexpr int kPageSize = 4096;
constexpr char kDatabaseName[] = "repo";
// The table id of the test rows' owner, and so their table "sample3".
constexpr uint32_t kTableId = 3;
constexpr char kTable[] = "sample3";
const implemId_t kRunImplemId = makeImplemId(9, 2);

inline const ORB_MethodEntry kSampleMethods[] = {{"_packObject()", 0, nullptr}};
inline const ORB_ClassInfo kSampleInfo = {"Sample", "Sample", 1, kSampleMethods, {0, 0, 0}};

// A repository class of the row pattern. Its touchCache counts the calls and runs onTouch,
// with which a test stands in for what the cache may do meanwhile.
class Sample_proxy : public virtual Persistent_proxy {
public:
    explicit Sample_proxy(const OBID& id) : Persistent_proxy(id, kNotFetched) {}
    // The object of a row read elsewhere.
    explicit Sample_proxy(const DatabaseObject& row) : Persistent_proxy(row) { readRow(row); }
    // A new object of the owner of table id kTableId.
    Sample_proxy(const String& name, int number)
        : Persistent_proxy(kSampleInfo, kTableId), name_(name), number_(number) {}

    const std::type_info& typeId() const override { return typeid(Sample_proxy); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Sample_proxy)) return this;
        return Persistent_proxy::castTo(type);
    }

    static void describeColumns(DatabaseObject& row) {
        row.addOBIDColumn("c_id");
        row.addStringColumn("c_name");
        row.addIntColumn("c_number");
    }
    void describeRow(DatabaseObject& row) override { describeColumns(row); }
    void writeRow(DatabaseObject& row) override {
        row.add("c_id", id());
        row.add("c_name", name_);
        row.add("c_number", number_);
    }
    // As every repository class: "c_id" first, the object is then present.
    void readRow(const DatabaseObject& row) override {
        row.getReference("c_id");
        setStateWord(kPresent);
        name_ = row.nextString();
        number_ = row.nextInt();
    }
    void unload() override {
        Persistent_proxy::unload();
        name_ = String();
        number_ = 0;
    }
    String tableName() override { return String("sample") + String(std::to_string(id().extra).c_str()); }
    TableOwner* tableOwner() override { return nullptr; }
    void touchCache() override {
        ++touches;
        Persistent_proxy::touchCache();
        if (onTouch) onTouch();
    }

    // The row's c_name; name() stays the text that names the object in messages.
    const String& sampleName() const { return name_; }
    int number() const { return number_; }
    void set(const String& name, int number) {
        name_ = name;
        number_ = number;
    }

    int touches = 0;
    std::function<void()> onTouch;

private:
    String name_;
    int number_ = 0;
};

inline ORB_proxy* makeSample(const OBID& id) { return new Sample_proxy(id); }

inline const ORB_MethodEntry kThingMethods[] = {{"_packObject()", 0, nullptr}};
inline const ORB_ClassInfo kThingInfo = {"Thing", "Thing", 1, kThingMethods, {0, 0, 0}};

// A repository class of the row pattern over RepositoryObject_proxy, whose access check and
// changeability a test sets. A Thing made with an owner's identifier is a part of it: it
// joins the owner's cache entry instead of one of its own.
class Thing_proxy : public virtual RepositoryObject_proxy {
public:
    explicit Thing_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}
    // A new Thing of the owner of table id kTableId.
    explicit Thing_proxy(const String& label, const OBID& owner = OBID::nil())
        : RepositoryObject_proxy(kThingInfo, kTableId), owner_(owner), label_(label) {}

    const std::type_info& typeId() const override { return typeid(Thing_proxy); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Thing_proxy)) return this;
        return RepositoryObject_proxy::castTo(type);
    }

    static void describeColumns(DatabaseObject& row) {
        RepositoryObject_proxy::describeColumns(row);
        row.addStringColumn("c_label");
    }
    void describeRow(DatabaseObject& row) override { describeColumns(row); }
    void writeRow(DatabaseObject& row) override {
        RepositoryObject_proxy::writeRow(row);
        row.add("c_label", label_);
    }
    void readRow(const DatabaseObject& row) override {
        RepositoryObject_proxy::readRow(row);
        label_ = row.nextString();
    }
    void unload() override {
        Persistent_proxy::unload();
        label_ = String();
    }
    String tableName() override { return String("thing") + String(std::to_string(id().extra).c_str()); }
    TableOwner* tableOwner() override { return nullptr; }
    void touchCache() override {
        if (owner_.compare(OBID::nil()) == 0) return Persistent_proxy::touchCache();
        if (cacheEntry() == nullptr) return CacheControl::join(cacheEntryField(), this, owner_);
        CacheControl::refresh(cacheEntry());
    }

    int isChangeable() override { return changeable; }
    // Records the action and refuses the bits of refused with a literal message (number 0).
    int checkPermission(int action) override {
        checkedActions.push_back(action);
        if ((action & refused) == 0) return 0;
        ExceptionHandler::instance().add(ERROR, "access refused");
        return -1;
    }

    const String& label() const { return label_; }
    void setOwner(const OBID& owner) { owner_ = owner; }

    int changeable = 1;
    int refused = 0;
    std::vector<int> checkedActions;

private:
    OBID owner_;
    String label_;
};

inline ORB_proxy* makeThing(const OBID& id) { return new Thing_proxy(id); }

inline const ORB_ClassRegistration kSampleRegistration[] = {
    {&kSampleInfo, &typeid(Sample_proxy), &makeSample},
    {&kThingInfo, &typeid(Thing_proxy), &makeThing},
};

// A counted handle on a Thing.
class Thing {
public:
    using Proxy = Thing_proxy;
    Thing() = default;
    explicit Thing(Thing_proxy* proxy) : object_(proxy), proxy_(proxy) {}
    Thing_proxy* get() const { return proxy_; }
    Thing_proxy* operator->() const { return proxy_; }

private:
    ORB_object object_;
    Thing_proxy* proxy_ = nullptr;
};

// A counted handle on a Sample.
class Sample {
public:
    using Proxy = Sample_proxy;
    Sample() = default;
    explicit Sample(Sample_proxy* proxy) : object_(proxy), proxy_(proxy) {}
    Sample_proxy* get() const { return proxy_; }
    Sample_proxy* operator->() const { return proxy_; }

private:
    ORB_object object_;
    Sample_proxy* proxy_ = nullptr;
};

// Records what an object's observers are told, with a note taken by probe at that moment.
class Recorder : public Subscriber {
public:
    void objectChanged(const ORB_object&) override { events.push_back("changed" + probed()); }
    void objectDeleted(const ORB_object&) override { events.push_back("deleted" + probed()); }
    std::string probed() const { return probe ? " " + probe() : std::string(); }

    std::vector<std::string> events;
    std::function<std::string()> probe;
};

struct Raised {
    int severity;
    int number;
    std::string text;
};

inline std::vector<Raised> raised() {
    std::vector<Raised> entries;
    ExceptionHandler& errors = ExceptionHandler::instance();
    for (int i = 0; i < errors.count(); ++i) {
        entries.push_back({errors.at(i).severity(), errors.at(i).number(), errors.at(i).text().chars()});
    }
    return entries;
}

inline std::vector<int> raisedNumbers() {
    std::vector<int> numbers;
    for (const Raised& entry : raised()) numbers.push_back(entry.number);
    return numbers;
}

// The raising sites of the messages on the stack, "number" or "number "module", line n" each.
inline std::vector<std::string> raisedSites() {
    std::vector<std::string> all;
    for (const Raised& entry : raised()) {
        const std::size_t quote = entry.text.find('"');
        const std::size_t end = entry.text.find(':', quote);
        all.push_back(std::to_string(entry.number) +
                      (quote == std::string::npos ? std::string() : " " + entry.text.substr(quote, end - quote)));
    }
    return all;
}

// The sites of the messages raised in module.
inline std::vector<std::string> raisedSitesOf(const std::string& module) {
    std::vector<std::string> own;
    for (const std::string& site : raisedSites()) {
        if (site.find("\"" + module + "\"") != std::string::npos) own.push_back(site);
    }
    return own;
}

inline std::string raisedText() {
    std::string text;
    for (const Raised& entry : raised()) text += std::to_string(entry.number) + " " + entry.text + "\n";
    return text;
}

// A fresh ORB with the Sample class, the database "repo" connected through the stock engine
// handler with the SQL trace in the temporary directory, the table sample3 made, this run's
// implementation id, and the lock double; the object cache is reset at the end.
class RowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORB_admin::destroy();
        ORB_clearClassList();
        ORB_registerTable(kSampleRegistration, 2);
        ORB_admin::instance()->fillRegistry();
        ExceptionHandler::instance().clear();
        SSADbHandler::install();
        std::string error;
        ASSERT_TRUE(esql::createDatabaseFile(dir.file(std::string(kDatabaseName) + ".db"), kPageSize, kPassword, error))
            << error;
        Database& database = theDatabase();
        database.setHandler(database.ownHandler());
        database.setDirectory(String(dir.path().c_str()));
        database.setDatabaseName(String(kDatabaseName));
        database.setUserName(String(SSADbHandler::kUser));
        database.setPassword(String(kPassword), 0);
        connectTracing();
        run("CREATE TABLE sample3 (c_id VARCHAR(80) PRIMARY KEY, c_name VARCHAR(254), c_number INTEGER)");
        run("CREATE TABLE thing3 (c_id VARCHAR(80) PRIMARY KEY, c_label VARCHAR(254))");
        theImplemId = kRunImplemId;
    }
    void TearDown() override {
        CacheControl::reset();
        if (Database::connected() != nullptr) SSADbHandler::of(*Database::connected())->disconnect();
        ORB_admin::destroy();
        ORB_clearClassList();
        theImplemId = 0;
        ExceptionHandler::instance().clear();
    }

    // Connects with ZQ_dbtracesql 1 from within the temporary directory, so that the trace
    // "ssa.trace" is written there.
    void connectTracing() {
        char previous[PATH_MAX];
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ZQUBEnvironment::instance()->set("ZQ_dbtracesql", "1", ZQVar::PW);
        const int connected = SSADbHandler::of(theDatabase())->connect();
        ZQUBEnvironment::instance()->set("ZQ_dbtracesql", "0", ZQVar::PW);
        ASSERT_EQ(chdir(previous), 0);
        ASSERT_EQ(connected, 0) << raisedText();
    }

    // Runs a literal statement on the process-wide database.
    void run(const std::string& statement) {
        theDatabase().newStatement(String(statement.c_str()));
        ASSERT_EQ(theDatabase().execute(), 0) << statement << "\n" << raisedText();
    }

    // A row of sample3 written directly, and the identifier it has.
    OBID insertRow(const char* name, int number) {
        const OBID id = OBID::create(kSampleInfo.className, kRunImplemId, kTableId);
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_name", name);
        row.add("c_number", number);
        theDatabase().newInsert();
        theDatabase().insertInto(kTable);
        theDatabase().insertRow(row);
        EXPECT_EQ(theDatabase().execute(), 0) << raisedText();
        return id;
    }

    // The rows of sample3 as a second connection sees them once the engine's open
    // transaction is committed: "name|number" lines.
    std::string outsideRows() {
        run("COMMIT WORK");
        const testsupport::ProgramResult result = testsupport::runProgram(
            {"sqlite3", dir.file(std::string(kDatabaseName) + ".db"), "SELECT c_name, c_number FROM sample3 ORDER BY rowid"});
        return result.output + result.errors;
    }

    // The trace written so far, and its statements since a given length of it.
    std::string trace() const { return testsupport::TempDir::read(dir.file("ssa.trace")); }
    std::string traceSince(std::size_t length) const { return trace().substr(length); }

    // The proxy the ORB holds for id (made in state 1 when none is held), with a handle.
    Sample object(const OBID& id) {
        return Sample(ORB_typedProxy<Sample_proxy>(kSampleInfo, id));
    }

    // A row of thing3 written directly, and the identifier it has.
    OBID insertThing(const char* label) {
        const OBID id = OBID::create(kThingInfo.className, kRunImplemId, kTableId);
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_label", label);
        theDatabase().newInsert();
        theDatabase().insertInto("thing3");
        theDatabase().insertRow(row);
        EXPECT_EQ(theDatabase().execute(), 0) << raisedText();
        return id;
    }

    // The Thing proxy the ORB holds for id (made in state 1 when none is held), with a handle.
    Thing thing(const OBID& id) {
        return Thing(ORB_typedProxy<Thing_proxy>(kThingInfo, id));
    }

    testsupport::TempDir dir;
    LockClientDouble locks;
};

}  // namespace coretest
