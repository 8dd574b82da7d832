// The corporate and project readers beyond their rows: the model lists and class records each
// corporate row creates, the role rights the final pass adds for them (the role found by
// levelRole, or none), a failed creation failing the corporate row, the projects recorded once,
// and the corporate group's look-up of its project with its failure.
#include "ReaderFixture.h"

#include "convert/app/OldCorporateGroup_proxy.h"
#include "convert/app/OldCorporate_proxy.h"
#include "convert/app/OldProject_proxy.h"
#include "convert/app/ReaderTables.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/project/Project_proxy.h"

#include <algorithm>
#include <string>
#include <vector>

namespace readertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace old_corporate_proxy_test {
namespace {

using dumpwriter::DumpFile;
using dumpwriter::DumpRecord;

void listColumns(DatabaseObject& row) { ControlledList_proxy::describeColumns(row); }

std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

class CorporateReaderTest : public ReaderTest {
protected:
    // A stored right of type 1 allowing allowed on object for role, as a converted role-right
    // table holds it.
    void storeRight(const OBID& object, const OBID& role, int type, int allowed) {
        DatabaseObject row;
        RoleRight_proxy::describeColumns(row);
        row.set("c_id", OBID::create("RoleRight", kRunImplemId, 0));
        row.set("c_object", object);
        row.set("c_role", role);
        row.set("c_type", type);
        row.set("c_allowed", allowed);
        row.set("c_prohibited", 0);
        insertRow("roleright0", row);
    }

    // The role-right step as the final pass runs it: after its last table, whose end
    // committed the pass's transaction without keeping it open. Its answer.
    int addRightsInFinalPass() {
        run("COMMIT WORK");
        int result = -1;
        {
            DbTransaction pass(theDatabase());
            EXPECT_EQ(pass.commit(0), 0) << raisedText();
            result = addLevelRoleRights();
            if (pass.commit(0) != 0) result = -1;
        }
        return result;
    }

    // The identifier's class name, implementation id and extra word.
    static std::string identity(const std::string& text) {
        OBID id;
        if (id.fromString(String(text.c_str())) != 0) return "<no identifier: " + text + ">";
        return std::string(id.className.chars()) + " " + std::to_string(id.implemId) + " " + std::to_string(id.extra);
    }
};

TEST_F(CorporateReaderTest, TwoCorporatesGiveTwoModelListsFourRecordsAndSixRightsForTheLevelsRole) {
    const struct {
        const char* table;
        void (*describe)(DatabaseObject&);
    } tables[] = {{"corporate0", &Corporate_proxy::describeColumns},
                  {"modell0", &listColumns},
                  {"controlc0", &ControlledClass_proxy::describeColumns},
                  {"roleright0", &RoleRight_proxy::describeColumns}};
    for (const auto& t : tables) createTable(t.table, t.describe);
    const OBID withRole = dumpedId("Corporate"), withoutRole = dumpedId("Corporate");
    const OBID role = OBID::create("Role", kRunImplemId, 0), other = OBID::create("Role", kRunImplemId, 0);
    // The owner's right on the first corporate; rights of another type or mask, or on another
    // object, do not count.
    storeRight(runId(withRole), role, 1, 1);
    storeRight(runId(withRole), other, 2, 1);
    storeRight(runId(withRole), other, 1, 3);
    storeRight(runId(withoutRole), other, 2, 1);
    writeDump("corporate0", DumpFile().record(corporateRow(withRole, "one")).record(corporateRow(withoutRole, "two")));
    ASSERT_EQ((convertTable<OldCorporate_proxy, Corporate_proxy>(0)), 0) << raisedText();

    const std::string one = stored(withRole), two = stored(withoutRole);
    EXPECT_EQ(query("SELECT c_hasacl, c_owner, c_hasncacl FROM modell0 ORDER BY rowid"),
              (std::vector<std::string>{"1|" + one + "|0", "1|" + two + "|0"}));
    EXPECT_EQ(query("SELECT c_hasacl, c_classid, c_name, c_actions, c_level FROM controlc0 ORDER BY rowid"),
              (std::vector<std::string>{"1|Model|Model|543|" + one, "1|ModelList|ModelList|121|" + one,
                                        "1|Model|Model|543|" + two, "1|ModelList|ModelList|121|" + two}));
    // Each corporate row names its own model list.
    EXPECT_EQ(single("SELECT COUNT(*) FROM corporate0 c, modell0 m WHERE c.c_modell = m.c_id AND m.c_owner = c.c_id"),
              "2");
    // New identifiers of their classes, this run's implementation id, corporate tables.
    for (const std::string& id : query("SELECT c_id FROM modell0")) {
        EXPECT_EQ(identity(id), "ModelList " + std::to_string(kRunImplemId) + " 0");
    }
    for (const std::string& id : query("SELECT c_id FROM controlc0")) {
        EXPECT_EQ(identity(id), "ControlledClass " + std::to_string(kRunImplemId) + " 0");
    }

    ASSERT_EQ(addRightsInFinalPass(), 0) << raisedText();
    const std::string created =
        "(SELECT c_id, c_owner AS level FROM modell0 UNION ALL SELECT c_id, c_level FROM controlc0) o";
    EXPECT_EQ(sorted(query("SELECT o.level, r.c_role, r.c_type, r.c_allowed, r.c_prohibited, COUNT(*) FROM "
                           "roleright0 r, " + created + " WHERE r.c_object = o.c_id GROUP BY 1, 2, 3, 4, 5")),
              sorted({one + "|" + stored(role) + "|1|1|0|3", two + "|0|1|1|0|3"}));
    for (const std::string& id : query("SELECT r.c_id FROM roleright0 r, " + created + " WHERE r.c_object = o.c_id")) {
        EXPECT_EQ(identity(id), "RoleRight " + std::to_string(kRunImplemId) + " 0");
    }
}

TEST_F(CorporateReaderTest, TheLevelsRoleIsTheLastMatchingRightsRole) {
    createTable("roleright0", &RoleRight_proxy::describeColumns);
    const OBID level = OBID::create("Corporate", kRunImplemId, 0), bare = OBID::create("Corporate", kRunImplemId, 0);
    const OBID first = OBID::create("Role", kRunImplemId, 0), last = OBID::create("Role", kRunImplemId, 0);
    const OBID other = OBID::create("Role", kRunImplemId, 0);
    storeRight(level, first, 1, 1);
    storeRight(level, other, 2, 1);
    storeRight(level, last, 1, 1);
    storeRight(bare, other, 1, 0x11);
    EXPECT_EQ(levelRole(Corporate(level)), last);
    EXPECT_TRUE(levelRole(Corporate(bare)).isNil());
    EXPECT_TRUE(levelRole(Corporate()).isNil());
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(CorporateReaderTest, AFailedCreationFailsTheCorporateRow) {
    // One table the creations write is missing each time.
    const struct {
        const char* present;
        void (*describe)(DatabaseObject&);
    } cases[] = {{"modell0", &listColumns}, {"controlc0", &ControlledClass_proxy::describeColumns}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.present);
        ExceptionHandler::instance().clear();
        createTable("corporate0", &Corporate_proxy::describeColumns);
        createTable(c.present, c.describe);
        writeDump("corporate0", DumpFile().record(corporateRow(dumpedId("Corporate"), "one")));
        EXPECT_EQ((convertTable<OldCorporate_proxy, Corporate_proxy>(0)), -1);
        const std::vector<int> numbers = raisedNumbers();
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(numbers.back(), 195024) << raisedText();
        EXPECT_EQ(single("SELECT COUNT(*) FROM corporate0"), "0");
        run("DROP TABLE corporate0");
        run(std::string("DROP TABLE ") + c.present);
    }
}

TEST_F(CorporateReaderTest, ARoleRightThatCannotBeStoredFailsTheStep) {
    createTable("corporate0", &Corporate_proxy::describeColumns);
    createTable("modell0", &listColumns);
    createTable("controlc0", &ControlledClass_proxy::describeColumns);
    writeDump("corporate0", DumpFile().record(corporateRow(dumpedId("Corporate"), "one")));
    ASSERT_EQ((convertTable<OldCorporate_proxy, Corporate_proxy>(0)), 0) << raisedText();
    // No "roleright0": neither the role nor the right can be had.
    EXPECT_EQ(addRightsInFinalPass(), -1);
    EXPECT_FALSE(raised().empty());
}

class ProjectReaderTest : public ReaderTest {};

TEST_F(ProjectReaderTest, AProjectReadTwiceIsRecordedOnce) {
    createTable("project0", &Project_proxy::describeColumns, false);
    const OBID project = dumpedId("Project");
    const unsigned known = convertedProjects().count();
    writeDump("project0", DumpFile().record(projectRow(project, "p", 3)).record(projectRow(project, "p", 3)));
    ASSERT_EQ((convertTable<OldProject_proxy, Project_proxy>(0)), 0) << raisedText();
    EXPECT_EQ(single("SELECT COUNT(*) FROM project0"), "2");
    EXPECT_EQ(convertedProjects().count(), known + 1);
    EXPECT_TRUE(convertedProjects().contains(runId(project)));
    // Known whatever table id the asking identifier carries.
    EXPECT_TRUE(convertedProjects().contains(withExtra(runId(project), 3)));
}

class GroupReaderTest : public ReaderTest {};

TEST_F(GroupReaderTest, ASavedGroupOfTheCorporateTablesFindsTheProjectOfTableIdZero) {
    createTable("project0", &Project_proxy::describeColumns);
    createTable("crpgrp0", &CorporateGroup_proxy::describeColumns);
    // No project has table id 0 yet: no project.
    const OBID before = dumpedId("CorporateGroup"), after = dumpedId("CorporateGroup");
    writeDump("crpgrp0", DumpFile().record(groupRow(before, dumpedId("SavedGroup", 0))));
    ASSERT_EQ((convertTable<OldCorporateGroup_proxy, CorporateGroup_proxy>(0)), 0) << raisedText();

    const OBID project = dumpedId("Project");
    writeDump("project0", DumpFile().record(projectRow(project, "zero", 0)).record(projectRow(dumpedId("Project"), "n", 4)));
    ASSERT_EQ((convertTable<OldProject_proxy, Project_proxy>(0)), 0) << raisedText();
    writeDump("crpgrp0", DumpFile().record(groupRow(after, dumpedId("SavedGroup", 0))));
    ASSERT_EQ((convertTable<OldCorporateGroup_proxy, CorporateGroup_proxy>(0)), 0) << raisedText();

    EXPECT_EQ(query("SELECT c_id, c_project FROM crpgrp0 ORDER BY rowid"),
              (std::vector<std::string>{stored(before) + "|0", stored(after) + "|" + stored(project)}));
    EXPECT_TRUE(raised().empty()) << raisedText();
}

TEST_F(GroupReaderTest, AFailingProjectLookUpFailsTheRowWith112163) {
    // No "project0" to look in.
    createTable("crpgrp0", &CorporateGroup_proxy::describeColumns);
    writeDump("crpgrp0", DumpFile().record(groupRow(dumpedId("CorporateGroup"), dumpedId("SavedGroup", 2))));
    EXPECT_EQ((convertTable<OldCorporateGroup_proxy, CorporateGroup_proxy>(0)), -1);
    const std::vector<Raised> messages = raised();
    ASSERT_GE(messages.size(), 2u) << raisedText();
    EXPECT_EQ(messages[messages.size() - 2].number, 112163);
    EXPECT_EQ(messages[messages.size() - 2].severity, ERROR);
    EXPECT_NE(messages[messages.size() - 2].text.find("project0"), std::string::npos) << raisedText();
    EXPECT_EQ(messages.back().number, 195024);
    EXPECT_EQ(single("SELECT COUNT(*) FROM crpgrp0"), "0");
}

}  // namespace
}  // namespace old_corporate_proxy_test
}  // namespace readertest
