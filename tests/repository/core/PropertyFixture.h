// Test support for the property objects, values and item references: a property class of the
// tests' own (Bag, table "bag3", with or without an item keeper), an item (with a
// qualifier), a double of an item keeper (with a configuration version or none), and a fixture over
// the row fixture with the repository's classes registered and the tables "propval3" and
// "propitr3" of the one owner (table id 3) made.
#pragma once

#include "RowFixture.h"
#include "tests/repository/NeutralKeeper.h"

#include "database/LongValue.h"
#include "repository/files/Item_proxy.h"
#include "repository/Registration.h"
#include "repository/core/ItemKeeperCalls.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/ServerMessages.h"
#include "repository/core/TableOwner.h"
#include "tests/support/VerboseMessages.h"
#include "tests/support/DescribedRow.h"

#include <string>
#include <vector>

namespace coretest {

using testsupport::VerboseMessages;

// "number line" per message of the stack from the oldest (line 0 for a message without one).
inline std::vector<std::string> raisedLines() {
    std::vector<std::string> lines;
    for (const Raised& entry : raised()) {
        const std::size_t at = entry.text.find(", line ");
        const std::string line =
            at == std::string::npos ? "0" : entry.text.substr(at + 7, entry.text.find(':', at) - at - 7);
        lines.push_back(std::to_string(entry.number) + " " + line);
    }
    return lines;
}

inline const ORB_MethodEntry kBagMethods[] = {{"_packObject()", 0, nullptr}};
inline const ORB_ClassInfo kBagInfo = {"Bag", "Bag", 1, kBagMethods, {0, 0, 0}};

// A property object of the owner of table id kTableId; its keeper, access check,
// changeability and touch answer are the test's.
class Bag_proxy : public virtual PropertyObject_proxy {
public:
    explicit Bag_proxy(const OBID& id) : RepositoryObject_proxy(id, kNotFetched) {}
    Bag_proxy() : RepositoryObject_proxy(kBagInfo, kTableId) {}

    const std::type_info& typeId() const override { return typeid(Bag_proxy); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Bag_proxy)) return this;
        return PropertyObject_proxy::castTo(type);
    }
    void describeRow(DatabaseObject& row) override { PropertyObject_proxy::describeColumns(row); }
    String tableName() override { return String("bag3"); }
    TableOwner* tableOwner() override { return &owner_; }
    ItemKeeper itemKeeper() override { return keeper; }
    Diagram diagram() override { return Diagram(); }
    int isChangeable() override { return changeable; }
    int checkPermission(int action) override {
        if ((action & refused) == 0) return 0;
        ExceptionHandler::instance().add(ERROR, "access refused");
        return -1;
    }

    // Counts the calls and answers touchResult.
    int touch() override {
        ++touches;
        return touchResult;
    }

    ItemKeeper keeper;
    int changeable = 1;
    int refused = 0;
    int touches = 0;
    int touchResult = 0;

private:
    TableOwner owner_{static_cast<int>(kTableId)};
};

inline ORB_proxy* makeBag(const OBID& id) { return new Bag_proxy(id); }

// An item named "item" of no type with a qualifier, present and never stored.
class ItemDouble : public Item_proxy {
public:
    ItemDouble(const OBID& id, const Item& qualifier)
        : RepositoryObject_proxy(id, kPresent), Item_proxy(id, Project(), qualifier, String("item"), ItemType()) {}
};

// An item keeper without project or configuration version, never stored, whose
// findDeclareItem records the items and scopes it is asked for; the rest answer neutral values
// (every scope taken, status 1 working, no context, nothing to forget).
class KeeperDouble : public NeutralKeeper, public virtual ItemKeeperCalls {
public:
    explicit KeeperDouble(const OBID& id) : ORB_proxy(id, kPresent), NeutralKeeper(id) {}

    String tableName() override { return String("keeper3"); }
    TableOwner* tableOwner() override { return nullptr; }
    void writeRow(DatabaseObject&) override {}
    void readRow(const DatabaseObject&) override {}
    void describeRow(DatabaseObject&) override {}

    Project project() override { return Project(); }
    ConfigVersion configVersion() override { return ConfigVersion(); }
    WorkItem findDeclareItem(const Item& item, Item::Scope scope) override {
        declared.push_back({item, scope});
        return WorkItem();
    }
    int checkScope(Item::Scope) override { return 0; }
    int versionStatus() override { return 1; }
    ConfigVersion currentContext() override { return ConfigVersion(); }
    void dropWorkItem(const WorkItem&) override {}

    struct Declared {
        Item item;
        Item::Scope scope;
    };
    std::vector<Declared> declared;
};

inline const ORB_ClassRegistration kBagRegistration[] = {{&kBagInfo, &typeid(Bag_proxy), &makeBag}};

// The row fixture with the repository's classes and Bag registered, the tables bag3,
// propval3 and propitr3, and one stored Bag without item keeper.
class PropertyTest : public RowTest {
protected:
    void SetUp() override {
        RowTest::SetUp();
        ORB_admin::destroy();
        ORB_clearClassList();
        repository_registerClasses();
        ORB_registerTable(kBagRegistration, 1);
        ORB_admin::instance()->fillRegistry();
        run("CREATE TABLE bag3 (c_id VARCHAR(80) PRIMARY KEY)");
        run(testsupport::DescribedRow::createTable("propval3", &PropertyValue_proxy::describeColumns));
        run(testsupport::DescribedRow::createTable("propitr3", &PropertyItemRef_proxy::describeColumns));
        bag = PropertyObject(new Bag_proxy());
        ASSERT_EQ(bag->create(), 0) << raisedText();
    }
    void TearDown() override {
        bag = PropertyObject();
        RowTest::TearDown();
    }

    Bag_proxy* bagProxy() const { return dynamic_cast<Bag_proxy*>(bag.get()); }

    // A "propval3" row of the bag written directly, and its identifier.
    OBID insertValue(const char* name, const char* value) { return insertValueOf(bag, name, value); }
    // The same for another object.
    OBID insertValueOf(const PropertyObject& object, const char* name, const char* value) {
        const OBID id = OBID::create("PropertyValue", kRunImplemId, kTableId);
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_diagram", OBID::nil());
        row.add("c_object", object.objectId());
        row.add("c_name", name);
        row.add("c_value", LongText(value));
        theDatabase().newInsert();
        theDatabase().insertInto("propval3");
        theDatabase().insertRow(row);
        EXPECT_EQ(theDatabase().execute(), 0) << raisedText();
        return id;
    }

    // A "propitr3" row of the bag written directly for the value (scope 2, type "Class"), and
    // its identifier.
    OBID insertItemRef(const OBID& value, int begin, int length, const OBID& qualifier = OBID::nil()) {
        return insertItemRefOf(bag, value, begin, length, "Class", qualifier);
    }
    // The same for another object and item type.
    OBID insertItemRefOf(const PropertyObject& object, const OBID& value, int begin, int length, const char* type,
                         const OBID& qualifier = OBID::nil()) {
        const OBID id = OBID::create("PropertyItemRef", kRunImplemId, kTableId);
        DatabaseObject row;
        row.add("c_id", id);
        row.add("c_object", object.objectId());
        row.add("c_property", value);
        row.add("c_item", OBID::nil());
        row.add("c_namebegin", begin);
        row.add("c_namelen", length);
        row.add("c_scope", 2);
        row.add("c_itype", type);
        row.add("c_qual", qualifier);
        theDatabase().newInsert();
        theDatabase().insertInto("propitr3");
        theDatabase().insertRow(row);
        EXPECT_EQ(theDatabase().execute(), 0) << raisedText();
        return id;
    }

    // The rows of a table as the stock client sees them once the open transaction is
    // committed, one "a|b|..." line each, for the columns asked for.
    std::string rows(const std::string& columns, const std::string& table) {
        run("COMMIT WORK");
        const testsupport::ProgramResult result = testsupport::runProgram(
            {"sqlite3", dir.file(std::string(kDatabaseName) + ".db"),
             "SELECT " + columns + " FROM " + table + " ORDER BY rowid"});
        return result.output + result.errors;
    }

    std::string bagText() const { return bag.get()->id().asString().chars(); }

    // How many statements of the table with a condition on "c_object" the trace holds.
    int selectsOf(const std::string& table) const {
        const std::string text = trace();
        const std::string needle = "FROM " + table + " WHERE c_object";
        int found = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++found;
        return found;
    }

    PropertyObject bag;
};

}  // namespace coretest
