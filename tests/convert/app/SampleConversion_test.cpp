// The sample 6.1 repository's dumps through the program's table converters, into a real
// database as the passes fill it: the first corporate pass (users, class records, the corporate
// with its created model list and classes, the projects, the corporate group, and the group
// versions restored), then project one's tables that have readers (configuration, phase and
// their versions, group version, work items, property item reference and values) and the
// corporate property values of the final pass. Every converted row is the one the sample's
// cross-references and the readers' rules give; nothing is left on the error stack.
#include "ReaderFixture.h"

#include "convert/app/OldConfigVersion_proxy.h"
#include "convert/app/OldConfig_proxy.h"
#include "convert/app/OldControlledClass_proxy.h"
#include "convert/app/OldCorporateGroup_proxy.h"
#include "convert/app/OldCorporate_proxy.h"
#include "convert/app/OldGroupVersion_proxy.h"
#include "convert/app/OldPhaseVersion_proxy.h"
#include "convert/app/OldPhase_proxy.h"
#include "convert/app/OldProject_proxy.h"
#include "convert/app/OldPropertyItemRef_proxy.h"
#include "convert/app/OldPropertyValue_proxy.h"
#include "convert/app/OldUser_proxy.h"
#include "convert/app/OldWorkItem_proxy.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/Project_proxy.h"
#include "repository/version/WorkItem_proxy.h"
#include "support/SampleObjects.h"
#include "support/SampleRepository.h"

#include <string>
#include <vector>

namespace readertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace sample_conversion_test {
namespace {

using testsupport::DescribedRow;

using sample::Object;

// Gives the list's column description the plain function pointer type that the table array in
// SetUp holds; modell0 is the table that uses it.
void listColumns(DatabaseObject& row) { ControlledList_proxy::describeColumns(row); }

// The identifier itself, not yet text, so that inProject can put a table id into it before it is
// stored.
OBID id(Object object) { return sample::idOf(object); }
// The text form of an identifier as the checks compare it with a column. It carries the sample's
// identifier unchanged, while inProject adds the table id first, so the two must not be swapped in
// an expected row.
std::string at(Object object) { return stored(id(object)); }
// The identifier as the run reads it, with the table id of a project.
std::string inProject(Object object, std::uint32_t table) { return stored(withExtra(id(object), table)); }

// Builds the text the checks expect for a queried row of several columns. An empty field still
// takes its place between the bars: {"bob", "", "x"} gives "bob||x". A bar inside a value is not
// escaped, and no fields at all give an empty text.
std::string line(const std::vector<std::string>& fields) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) text += (i == 0 ? "" : "|") + fields[i];
    return text;
}

// Each test gets its own freshly written sample and its own set of tables to convert into. The
// tests pick the conversions and their order; the fixture itself converts nothing until
// convertFirstCorporatePass is called.
class SampleConversionTest : public ReaderTest {
protected:
    // The base set-up has to come first, as the directory and the table creation used below belong
    // to it. The sample is written next, then the target tables are made.
    void SetUp() override {
        ReaderTest::SetUp();
        root = dir.file("sample");
        std::string error;
        // A fatal failure here leaves SetUp before any table exists, and GoogleTest then skips the
        // test body, so a sample that could not be written shows up as its own error text rather
        // than as failed conversions.
        ASSERT_TRUE(sample::writeSampleRepository(root, sample::SampleOptions(), nullptr, error)) << error;
        // Pairs each table with the description that gives its columns. The digit at the end of
        // the name is the number passed first to convertTable: 0 for the corporate's tables, 1 for
        // project one's. A table filled as a side effect must be listed too: modell0 has no
        // conversion call of its own, yet the corporate's model list lands there.
        const struct {
            const char* table;
            void (*describe)(DatabaseObject&);
        } tables[] = {
            {"user0", &User_proxy::describeColumns},
            {"controlc0", &ControlledClass_proxy::describeColumns},
            {"corporate0", &Corporate_proxy::describeColumns},
            {"modell0", &listColumns},
            {"roleright0", &RoleRight_proxy::describeColumns},
            {"project0", &Project_proxy::describeColumns},
            {"crpgrp0", &CorporateGroup_proxy::describeColumns},
            {"crpgrpv0", &CorporateGroupVersion_proxy::describeColumns},
            {"propval0", &PropertyValue_proxy::describeColumns},
            {"phase1", &Phase_proxy::describeColumns},
            {"phasev1", &PhaseVersion_proxy::describeColumns},
            {"groupv1", &GroupVersion_proxy::describeColumns},
            {"config1", &Config_proxy::describeColumns},
            {"configv1", &ConfigVersion_proxy::describeColumns},
            {"wrkitem1", &WorkItem_proxy::describeColumns},
            {"propitr1", &PropertyItemRef_proxy::describeColumns},
            {"propval1", &PropertyValue_proxy::describeColumns},
        };
        for (const auto& t : tables) createTable(t.table, t.describe);
    }

    // Where the corporate's dumps lie; every conversion with table number 0 reads from here.
    std::string corporateDumps() const { return root + "/DBDUMP"; }
    // Project one's dumps lie below its own directory, which is relative to the root. The same
    // relative name is expected in the project's c_directory column.
    std::string projectOneDumps() const { return root + "/" + sample::projectOneDir() + "/DBDUMP"; }

    // The first corporate pass's tables, in its order.
    void convertFirstCorporatePass() {
        // The outer parentheses keep the comma between the two template arguments from splitting
        // the macro's arguments. The result 0 means success, and raisedText tells what went wrong
        // otherwise. A failing ASSERT returns from this helper only, so the calling test still
        // goes on to its own checks.
        ASSERT_EQ((convertTable<OldUser_proxy, User_proxy>(0, corporateDumps())), 0) << raisedText();
        ASSERT_EQ((convertTable<OldControlledClass_proxy, ControlledClass_proxy>(0, corporateDumps())), 0) << raisedText();
        ASSERT_EQ((convertTable<OldCorporate_proxy, Corporate_proxy>(0, corporateDumps())), 0) << raisedText();
        ASSERT_EQ((convertTable<OldProject_proxy, Project_proxy>(0, corporateDumps())), 0) << raisedText();
        ASSERT_EQ((convertTable<OldCorporateGroup_proxy, CorporateGroup_proxy>(0, corporateDumps())), 0) << raisedText();
        // The group versions are named by a single type, with no Old reader beside it, and so go
        // through restoreTable instead of convertTable.
        ASSERT_EQ(restoreTable<CorporateGroupVersion_proxy>(0, corporateDumps()), 0) << raisedText();
    }

    // The property values of a table: object, name and value (its lines joined by '/').
    std::vector<std::string> values(const std::string& table) {
        // Five columns, so an expected line needs five fields, c_diagram being the second. The
        // line feed, char(10), becomes '/', so a value of two lines reads "Notes of the
        // order/handling". Sorting by rowid makes the order in which rows were added part of what
        // is compared.
        return query("SELECT c_id, c_diagram, c_object, c_name, replace(c_value_s, char(10), '/') FROM " + table +
                     " ORDER BY rowid");
    }

    // The top directory of the written sample, set in SetUp before anything reads it; both dump
    // paths are built from it.
    std::string root;
};

TEST_F(SampleConversionTest, TheFirstCorporatePassGivesTheSamplesCorporateRows) {
    convertFirstCorporatePass();
    // The expected rows are built from the same column description that the query uses, so only
    // the columns with a value of their own are named here. Their order counts: alice comes before
    // bob.
    EXPECT_EQ(rows("user0", &User_proxy::describeColumns),
              (std::vector<std::string>{DescribedRow(&User_proxy::describeColumns)
                                            .set("c_id", at(Object::Alice))
                                            .set("c_name", "alice")
                                            .set("c_corporate", at(Object::Corporate))
                                            .line(),
                                        DescribedRow(&User_proxy::describeColumns)
                                            .set("c_id", at(Object::Bob))
                                            .set("c_name", "bob")
                                            .set("c_corporate", at(Object::Corporate))
                                            .line()}));
    // The eleven class records, "Project" with bit 0x200, and the two classes the corporate
    // made, all of the corporate.
    EXPECT_EQ(query("SELECT c_name, c_actions FROM controlc0 WHERE c_name LIKE '%Project%' OR c_name LIKE 'Model%' "
                    "ORDER BY rowid"),
              (std::vector<std::string>{line({"ProjectList", "121"}), line({"Project", "543"}),
                                        line({"Model", "543"}), line({"ModelList", "121"})}));
    // The eleven records plus Model and ModelList make 13. Counting by c_level also proves the
    // owner, since a record with any other level would lower the number. In the actions above, 543
    // is 31 + 512 and so has bit 0x200, while 121 does not.
    EXPECT_EQ(single("SELECT COUNT(*) FROM controlc0 WHERE c_level = '" + at(Object::Corporate) + "'"), "13");
    // A class record that came from the dumps keeps its sample identifier, unlike the model list
    // below, which is made during the conversion.
    EXPECT_EQ(single("SELECT c_id FROM controlc0 WHERE c_name = 'Corporate'"), at(Object::CorporateClass));
    // The sample has no identifier for the created model list, so it is looked up by its owner and
    // then used as the expected c_modell of the corporate. That way both ends of the link are
    // checked against each other.
    const std::string models = single("SELECT c_id FROM modell0 WHERE c_owner = '" + at(Object::Corporate) + "'");
    // Searching backwards from position 0 can match at the very start only, so this is a test for
    // the prefix. An empty result, when no list was made, fails it too.
    EXPECT_EQ(models.rfind("ModelList:", 0), 0u) << models;
    // The highest table id, 2, agrees with the projects checked below, whose table ids are 1 and
    // 2.
    EXPECT_EQ(rows("corporate0", &Corporate_proxy::describeColumns),
              (std::vector<std::string>{DescribedRow(&Corporate_proxy::describeColumns)
                                            .set("c_id", at(Object::Corporate))
                                            .set("c_hasacl", 1)
                                            .set("c_customfl", at(Object::CorporateFiles))
                                            .set("c_customfvlinkl", at(Object::CorporateLinks))
                                            .set("c_name", "sample")
                                            .set("c_maxtableid", 2)
                                            .set("c_release", "QZ-7.1.1")
                                            .set("c_directory", "D:\\Repositories")
                                            .set("c_projectl", at(Object::ProjectList))
                                            .set("c_modell", models)
                                            .line()}));
    // The projects: cleaned names, status 1, the directory the sample made for them, their
    // custom-file and link lists in their own tables.
    EXPECT_EQ(rows("project0", &Project_proxy::describeColumns),
              (std::vector<std::string>{DescribedRow(&Project_proxy::describeColumns)
                                            .set("c_id", at(Object::ProjectOne))
                                            .set("c_hasacl", 1)
                                            .set("c_customfl", inProject(Object::ProjectOneFiles, 1))
                                            .set("c_customfvlinkl", inProject(Object::ProjectOneLinks, 1))
                                            .set("c_corporate", at(Object::Corporate))
                                            .set("c_tableid", 1)
                                            .set("c_name", "A_b")
                                            .set("c_configl", at(Object::Configs))
                                            .set("c_phasel", at(Object::Phases))
                                            .set("c_status", 1)
                                            .set("c_directory", sample::projectOneDir())
                                            .line(),
                                        DescribedRow(&Project_proxy::describeColumns)
                                            .set("c_id", at(Object::ProjectTwo))
                                            .set("c_customfl", inProject(Object::ProjectTwoFiles, 2))
                                            .set("c_customfvlinkl", inProject(Object::ProjectTwoLinks, 2))
                                            .set("c_corporate", at(Object::Corporate))
                                            .set("c_tableid", 2)
                                            .set("c_name", "Plain")
                                            .set("c_configl", at(Object::ProjectTwoConfigs))
                                            .set("c_phasel", at(Object::ProjectTwoPhases))
                                            .set("c_status", 1)
                                            .set("c_directory", sample::projectTwoDir())
                                            .line()}));
    // The shared group is tied to project one and to the saved group by their plain identifiers,
    // without a table id.
    EXPECT_EQ(rows("crpgrp0", &CorporateGroup_proxy::describeColumns),
              (std::vector<std::string>{DescribedRow(&CorporateGroup_proxy::describeColumns)
                                            .set("c_id", at(Object::SharedGroup))
                                            .set("c_corporate", at(Object::Corporate))
                                            .set("c_project", at(Object::ProjectOne))
                                            .set("c_svdgrp", at(Object::SavedGroup))
                                            .set("c_name", "Order model")
                                            .line()}));
    // The version's c_object must be the group checked just above, so the restored row and the
    // converted one fit together.
    EXPECT_EQ(single("SELECT c_object, c_svdgrpv FROM crpgrpv0"),
              line({at(Object::SharedGroup), at(Object::SavedFirst)}));
    // Checked apart from the return codes: a conversion could return 0 and still leave an error
    // behind.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

// Follows the order of the passes: the corporate's tables, then project one's, then the
// corporate's property values, which also add rows to project one's table. The expectations on
// propval1 therefore differ before and after that last step.
TEST_F(SampleConversionTest, ProjectOnesTablesAndTheCorporateValuesGiveTheirRows) {
    convertFirstCorporatePass();
    const std::string one = projectOneDumps();
    // From here the first argument is 1, which goes with the tables whose names end in 1 and with
    // project one's dumps. These ASSERTs stand in the test body, so the first failure ends the
    // test before it compares tables that were never filled.
    ASSERT_EQ((convertTable<OldPhase_proxy, Phase_proxy>(1, one)), 0) << raisedText();
    ASSERT_EQ((convertTable<OldPhaseVersion_proxy, PhaseVersion_proxy>(1, one)), 0) << raisedText();
    ASSERT_EQ((convertTable<OldGroupVersion_proxy, GroupVersion_proxy>(1, one)), 0) << raisedText();
    ASSERT_EQ((convertTable<OldConfig_proxy, Config_proxy>(1, one)), 0) << raisedText();
    ASSERT_EQ((convertTable<OldConfigVersion_proxy, ConfigVersion_proxy>(1, one)), 0) << raisedText();
    ASSERT_EQ((convertTable<OldWorkItem_proxy, WorkItem_proxy>(1, one)), 0) << raisedText();
    ASSERT_EQ((convertTable<OldPropertyItemRef_proxy, PropertyItemRef_proxy>(1, one)), 0) << raisedText();
    ASSERT_EQ((convertTable<OldPropertyValue_proxy, PropertyValue_proxy>(1, one)), 0) << raisedText();

    EXPECT_EQ(query("SELECT c_name, c_type, c_project FROM phase1"),
              (std::vector<std::string>{line({"Analysis_Design", "OO-A", at(Object::ProjectOne)})}));
    EXPECT_EQ(query("SELECT c_name, c_versionl FROM config1"),
              (std::vector<std::string>{line({"Release_1", at(Object::ConfigVersions)})}));
    // The users appear by name, not by identifier. The missing updator is an empty field, so the
    // line holds "bob" followed by two bars and then the configuration.
    EXPECT_EQ(query("SELECT c_object, c_creator, c_updator, c_config FROM phasev1"),
              (std::vector<std::string>{line({at(Object::Phase), "bob", "", at(Object::Config)})}));
    EXPECT_EQ(query("SELECT c_object, c_creator, c_updator FROM configv1"),
              (std::vector<std::string>{line({at(Object::Config), "alice", ""})}));
    EXPECT_EQ(query("SELECT c_object, c_creator, c_updator FROM groupv1"),
              (std::vector<std::string>{line({at(Object::Group), "alice", ""})}));
    // The two work items have different owners, SystemWorking and GraphWorking. That difference
    // returns in the property values below, where only a value tied to the graph has a diagram.
    EXPECT_EQ(query("SELECT c_id, c_owner, c_item, c_scope, c_reused FROM wrkitem1 ORDER BY rowid"),
              (std::vector<std::string>{
                  line({at(Object::ClassWork), at(Object::SystemWorking), at(Object::ClassItem), "3", "0"}),
                  line({at(Object::AttributeWork), at(Object::GraphWorking), at(Object::AttributeItem), "4", "1"})}));
    // The reference joins rows of two other tables: its object is the first work item above, and
    // its property is the second value in the list below.
    EXPECT_EQ(query("SELECT c_object, c_property, c_item, c_qual FROM propitr1"),
              (std::vector<std::string>{line({at(Object::ClassWork), at(Object::ValueOnClassWork),
                                              at(Object::AttributeItem), at(Object::ClassItem)})}));
    // Kept in a variable because it is compared twice, alone now and as the start of the longer
    // list after the final pass. The second field is the diagram: the values on AttributeWork and
    // NodeA name GraphWorking, the others have "0".
    const std::vector<std::string> projectValues = {
        line({at(Object::ValueOnClassItem), "0", at(Object::ClassItem), "attrib_access", "private"}),
        line({at(Object::ValueOnClassWork), "0", at(Object::ClassWork), "attrib_visibility", "public"}),
        line({at(Object::ValueOnAttributeWork), at(Object::GraphWorking), at(Object::AttributeWork), "class_interface",
              "External Class"}),
        line({at(Object::ValueOnTextWorking), "0", at(Object::TextWorking), "description", "Notes of the order/handling"}),
        line({at(Object::ValueOnGraphWorking), at(Object::GraphWorking), at(Object::NodeA), "attrib_access", "get-set"}),
        line({at(Object::ValueKept), "0", at(Object::ClassItem), "attrib_access", "read-only"}),
    };
    EXPECT_EQ(values("propval1"), projectValues);

    // The final pass's first table: the values of the project, its corporate group and group
    // version move to project one's table; the item properties' value goes to its work item.
    ASSERT_EQ((convertTable<OldPropertyValue_proxy, PropertyValue_proxy>(0, corporateDumps())), 0) << raisedText();
    // Two values stay in the corporate's table. The second one now has the work item ClassWork as
    // its object, although that work item's own row is in wrkitem1.
    EXPECT_EQ(values("propval0"),
              (std::vector<std::string>{
                  line({at(Object::ValueOnCorporate), "0", at(Object::Corporate), "description", "The sample repository"}),
                  line({at(Object::ValueOnClassProps), "0", at(Object::ClassWork), "attrib_visibility", "protected"})}));
    // The six earlier rows must still be there, unchanged and in front; the three moved ones
    // follow, nine in all.
    std::vector<std::string> moved = projectValues;
    // A moved value gets the table id 1 in its own identifier, but the object it belongs to keeps
    // the plain one. The same holds for the two rows after it.
    moved.push_back(line({inProject(Object::ValueOnProjectOne, 1), "0", at(Object::ProjectOne), "class_interface",
                          "External Class"}));
    moved.push_back(line({inProject(Object::ValueOnGroup, 1), "0", at(Object::SharedGroup), "attrib_access", "public"}));
    moved.push_back(line({inProject(Object::ValueOnGroupVersion, 1), "0", at(Object::SharedGroupVersion),
                          "attrib_access", "get-set"}));
    EXPECT_EQ(values("propval1"), moved);
    // Covers every conversion of this test, from the first corporate pass to the final one.
    EXPECT_TRUE(raised().empty()) << raisedText();
}

}  // namespace
}  // namespace sample_conversion_test
}  // namespace readertest
