// Test support for putting declarations away: the declarations' fixture with the items files of
// its three keepers in the test's temporary directory (keeper directory "keepers", histories
// "system", "diagram" and "saved", version "v1"), the property item references of the second
// project, a saved group version over the program's
// class keeping its declarations there too, readers and writers of stored items files
// and item references of a declaration's property written directly.
#pragma once

#include "tests/repository/files/KeeperDeclarationsFixture.h"
#include "tests/repository/files/VersionStoreFixture.h"

#include "base/FileOps.h"
#include "repository/files/FSDir.h"
#include "repository/files/ItemSaver.h"
#include "repository/version/SavedGroupVersion_proxy.h"

#include <sys/stat.h>

#include <string>

namespace keepertest {

using storetest::joined;
using storetest::pushedSince;

// A saved group version of the project, never stored, whose version status is the test's and
// whose items file is where saver says.
class SavedGroupKeeperD : public SavedGroupVersion_proxy {
public:
    explicit SavedGroupKeeperD(const Project& project)
        : ORB_proxy(newId("SavedGroupVersion"), kPresent), project_(project) {}
    KEEPERTEST_NOT_STORED("svdgrpv7")
    String fullName() override { return String("Saved group version 2"); }
    Project project() override { return project_; }
    int versionStatus() override { return status; }
    ItemSaver* newItemSaver() override { return saver.make(); }

    int status = 1;
    SaverPlace saver;

private:
    Project project_;
};

class PutAwayTest : public DeclarationTest {
protected:
    void SetUp() override {
        DeclarationTest::SetUp();
        // The catalogue texts of the file layers, read before any child process runs.
        Message module10(ERROR, 10202);
        Message module11(ERROR, 11030);
        Message module117(ERROR, 117003);
        run(propertyReferenceTable(kOtherTableId));
        // The keepers' own directory exists; the store makes "items" and what is below it.
        ASSERT_EQ(mkdir(keeperDirectory().c_str(), 0755), 0);
        systemD->saver = place("system");
        diagramD->saver = place("diagram");
        savedD->saver = place("saved");
    }

    SaverPlace place(const char* history) const { return SaverPlace{keeperDirectory(), history, "v1"}; }
    std::string keeperDirectory() const { return dir.file("keepers"); }
    FSDir itemsDirectory() const { return FSDir(FSDir(String(keeperDirectory().c_str())), String("items")); }
    // A saver of history's version v1, as the keepers make them.
    ItemSaver saverOf(const char* history) const {
        return ItemSaver(String(keeperDirectory().c_str()), String(history), String("v1"));
    }

    // The bytes of history's stored version v1; empty when there is none.
    std::string storedItems(const char* history) {
        const std::string target = dir.file("retrieved");
        const int mark = ExceptionHandler::instance().count();
        const int result = itemsDirectory().retrieveVersion(PathName(target.c_str()), String(history), String("v1"), 1, 1);
        EXPECT_EQ(result, 0) << joined(pushedSince(mark));
        const std::string bytes = testsupport::TempDir::read(target);
        removeFile(PathName(target.c_str()), 1, 1);
        return bytes;
    }
    // Stores text as history's version v1, as a text version is stored.
    void storeItems(const char* history, const std::string& text) {
        const std::string file = dir.write("to-store", text);
        ASSERT_EQ(itemsDirectory().storeVersion(PathName(file.c_str()), String(history), String("v1"), 0, 1), 0)
            << raisedText();
    }
    // The entries of history's directory in the store.
    std::set<std::string> historyEntries(const char* history) const {
        return storetest::listing(keeperDirectory() + "/items/" + FSDir::kBackupName + "/" + history);
    }

    // A "propval7"-backed property of workItem with text, and one item reference of it of type
    // (scope 3, the whole text, under qualifier) written directly.
    void setReferringValue(const WorkItem& workItem, const char* name, const char* text, const char* type,
                           const Item& qualifier) {
        setValue(workItem, name, text);
        const PropertyValue value = workItem.get()->findProperty(String(name));
        DatabaseObject row;
        row.add("c_id", newId("PropertyItemRef"));
        row.add("c_object", handleId(workItem));
        row.add("c_property", handleId(value));
        row.add("c_item", OBID::nil());
        row.add("c_namebegin", 0);
        row.add("c_namelen", -1);
        row.add("c_scope", 3);
        row.add("c_itype", type);
        row.add("c_qual", handleId(qualifier));
        theDatabase().newInsert();
        theDatabase().insertInto("propitr7");
        theDatabase().insertRow(row);
        ASSERT_EQ(theDatabase().execute(), 0) << raisedText();
    }
    // The item references stored for workItem: "type|begin|length|qualifier name" each.
    std::vector<std::string> storedReferences(const WorkItem& workItem) {
        std::vector<std::string> found;
        String type;
        int begin = 0;
        int length = 0;
        OBID qualifier;
        Database& db = theDatabase();
        Query* query = db.newSelect();
        db.select("c_itype", &type);
        db.select("c_namebegin", &begin);
        db.select("c_namelen", &length);
        db.select("c_qual", &qualifier);
        db.from("propitr7");
        db.where("c_object = ", handleId(workItem));
        while (db.fetch(query) == 0) {
            const std::string qualifierName = qualifier.isNil() ? "-" : Item(qualifier)->itemName().chars();
            found.push_back(std::string(type.chars()) + "|" + std::to_string(begin) + "|" + std::to_string(length) + "|" +
                            qualifierName);
        }
        return found;
    }
};

}  // namespace keepertest
