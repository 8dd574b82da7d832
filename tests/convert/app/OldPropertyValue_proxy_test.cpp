// The work-item and property readers across tables: the values of projects, corporate groups
// and their versions move to the project's "propval" table, whatever table they were read
// from; a group without a project and any other object keep the value where it was read; a
// project that cannot be fetched keeps it too and leaves the fetch's messages; properties of
// an item-properties object go to the work item that named it last, or get no object.
#include "ReaderFixture.h"

#include "convert/app/OldCorporateGroup_proxy.h"
#include "convert/app/OldProject_proxy.h"
#include "convert/app/OldPropertyItemRef_proxy.h"
#include "convert/app/OldPropertyValue_proxy.h"
#include "convert/app/OldWorkItem_proxy.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <string>
#include <vector>

namespace readertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace old_property_value_proxy_test {
namespace {

using dumpwriter::DumpFile;
using dumpwriter::DumpRecord;

// The project pass's table id of the tests.
constexpr int kProjectTable = 7;

DumpRecord valueRow(const OBID& value, const OBID& object, const char* name, const char* text) {
    return DumpRecord().obid(value).obid(OBID::nil()).obid(object).string(name).string(text);
}

DumpRecord itemRefRow(const OBID& ref, const OBID& object) {
    return DumpRecord()
        .obid(ref)
        .obid(object)
        .obid(OBID::nil())
        .obid(OBID::nil())
        .integer(0)
        .integer(4)
        .integer(3)
        .string("Class")
        .obid(OBID::nil());
}

DumpRecord workItemRow(const OBID& workItem, const OBID& props) {
    return DumpRecord()
        .obid(workItem)
        .obid(OBID::nil())
        .obid(dumpedId("Item", kProjectTable))
        .obid(props)
        .shortValue(3)
        .shortValue(0)
        .integer(1)
        .integer(2);
}

class PropertyReaderTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        createTable("project0", &Project_proxy::describeColumns);
        createTable("crpgrp0", &CorporateGroup_proxy::describeColumns);
        createTable("crpgrpv0", &CorporateGroupVersion_proxy::describeColumns);
        for (const std::string table : {"propval0", "propval7"}) createTable(table, &PropertyValue_proxy::describeColumns);
        createTable("propitr7", &PropertyItemRef_proxy::describeColumns);
        createTable("wrkitem7", &WorkItem_proxy::describeColumns);
    }

    // The identifiers and objects of the value rows of table, in insertion order.
    std::vector<std::string> values(const std::string& table) {
        return query("SELECT c_id, c_object, c_name, c_value_s FROM " + table + " ORDER BY rowid");
    }
};

TEST_F(PropertyReaderTest, ValuesOfProjectsGroupsAndVersionsMoveToTheProjectsTable) {
    // The first corporate pass: the project of table id 7, a group whose saved group lies in
    // its tables and one whose saved group lies in tables no project has, a version of the
    // first group.
    const OBID project = dumpedId("Project");
    writeDump("project0", DumpFile().record(projectRow(project, "p", kProjectTable)));
    ASSERT_EQ((convertTable<OldProject_proxy, Project_proxy>(0)), 0) << raisedText();
    const OBID group = dumpedId("CorporateGroup"), orphan = dumpedId("CorporateGroup");
    writeDump("crpgrp0", DumpFile()
                             .record(groupRow(group, dumpedId("SavedGroup", kProjectTable), "g"))
                             .record(groupRow(orphan, dumpedId("SavedGroup", 5), "orphan")));
    ASSERT_EQ((convertTable<OldCorporateGroup_proxy, CorporateGroup_proxy>(0)), 0) << raisedText();
    const OBID version = dumpedId("CorporateGroupVersion");
    writeDump("crpgrpv0", DumpFile().record(DumpRecord()
                                                .obid(version)
                                                .integer(0)
                                                .obid(group)
                                                .integer(1)
                                                .obid(dumpedId("SavedGroupVersion", kProjectTable))
                                                .string("")
                                                .integer(0)));
    ASSERT_EQ(restoreTable<CorporateGroupVersion_proxy>(0), 0) << raisedText();

    // The final pass's corporate values; the value of a file version in the project's own
    // table.
    const OBID onProject = dumpedId("PropertyValue"), onGroup = dumpedId("PropertyValue");
    const OBID onVersion = dumpedId("PropertyValue"), onOrphan = dumpedId("PropertyValue");
    const OBID onItem = dumpedId("PropertyValue"), item = dumpedId("Item");
    writeDump("propval0", DumpFile()
                              .record(valueRow(onProject, project, "owner", "a"))
                              .record(valueRow(onGroup, group, "class_interface", "External"))
                              .record(valueRow(onVersion, version, "c", "c"))
                              .record(valueRow(onOrphan, orphan, "d", "d"))
                              .record(valueRow(onItem, item, "e", "e")));
    ASSERT_EQ((convertTable<OldPropertyValue_proxy, PropertyValue_proxy>(0)), 0) << raisedText();
    const OBID onFile = dumpedId("PropertyValue", kProjectTable);
    const OBID fileVersion = dumpedId("FileVersion", kProjectTable);
    writeDump("propval7", DumpFile().record(valueRow(onFile, fileVersion, "f", "f")));
    ASSERT_EQ((convertTable<OldPropertyValue_proxy, PropertyValue_proxy>(kProjectTable)), 0) << raisedText();

    auto moved = [](const OBID& id) { return stored(withExtra(id, kProjectTable)); };
    EXPECT_EQ(values("propval7"),
              (std::vector<std::string>{moved(onProject) + "|" + stored(project) + "|owner|a",
                                        moved(onGroup) + "|" + stored(group) + "|class_interface|External Class",
                                        moved(onVersion) + "|" + stored(version) + "|c|c",
                                        stored(onFile) + "|" + stored(fileVersion) + "|f|f"}));
    EXPECT_EQ(values("propval0"), (std::vector<std::string>{stored(onOrphan) + "|" + stored(orphan) + "|d|d",
                                                            stored(onItem) + "|" + stored(item) + "|e|e"}));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(PropertyReaderTest, AProjectThatCannotBeFetchedKeepsTheValueAndLeavesItsMessages) {
    // No row of the project.
    const OBID value = dumpedId("PropertyValue"), project = dumpedId("Project");
    writeDump("propval0", DumpFile().record(valueRow(value, project, "n", "v")));
    EXPECT_EQ((convertTable<OldPropertyValue_proxy, PropertyValue_proxy>(0)), 0);
    EXPECT_EQ(values("propval0"), (std::vector<std::string>{stored(value) + "|" + stored(project) + "|n|v"}));
    EXPECT_FALSE(raised().empty());
}

TEST_F(PropertyReaderTest, PropertiesOfItemPropertiesGoToTheLastWorkItemNamingThem) {
    const OBID props = dumpedId("ItemProperties", kProjectTable), unnamed = dumpedId("ItemProperties", kProjectTable);
    const OBID first = dumpedId("WorkItem", kProjectTable), later = dumpedId("WorkItem", kProjectTable);
    writeDump("wrkitem7", DumpFile().record(workItemRow(first, props)).record(workItemRow(later, props)));
    ASSERT_EQ((convertTable<OldWorkItem_proxy, WorkItem_proxy>(kProjectTable)), 0) << raisedText();
    EXPECT_EQ(query("SELECT c_id FROM wrkitem7 ORDER BY rowid"), (std::vector<std::string>{stored(first), stored(later)}));

    const OBID ref = dumpedId("PropertyItemRef", kProjectTable), lost = dumpedId("PropertyItemRef", kProjectTable);
    writeDump("propitr7", DumpFile().record(itemRefRow(ref, props)).record(itemRefRow(lost, unnamed)));
    ASSERT_EQ((convertTable<OldPropertyItemRef_proxy, PropertyItemRef_proxy>(kProjectTable)), 0) << raisedText();
    EXPECT_EQ(query("SELECT c_id, c_object FROM propitr7 ORDER BY rowid"),
              (std::vector<std::string>{stored(ref) + "|" + stored(later), stored(lost) + "|0"}));

    const OBID value = dumpedId("PropertyValue", kProjectTable), orphan = dumpedId("PropertyValue", kProjectTable);
    writeDump("propval7", DumpFile().record(valueRow(value, props, "n", "v")).record(valueRow(orphan, unnamed, "m", "w")));
    ASSERT_EQ((convertTable<OldPropertyValue_proxy, PropertyValue_proxy>(kProjectTable)), 0) << raisedText();
    EXPECT_EQ(values("propval7"), (std::vector<std::string>{stored(value) + "|" + stored(later) + "|n|v",
                                                            stored(orphan) + "|0|m|w"}));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

}  // namespace
}  // namespace old_property_value_proxy_test
}  // namespace readertest
