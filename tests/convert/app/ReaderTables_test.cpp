// The readers' look-up tables and 6.1 layouts: keys found whatever extra word they carry, a
// second setting replacing the value but not the stored key, absent keys answering nil, one
// table per name for the whole run; and the 6.1 column lists in dump order with their kinds.
#include "convert/app/OldConfigVersion_proxy.h"
#include "convert/app/OldConfig_proxy.h"
#include "convert/app/OldControlledClass_proxy.h"
#include "convert/app/OldCorporateGroup_proxy.h"
#include "convert/app/OldCorporate_proxy.h"
#include "convert/app/OldCustomFileList_proxy.h"
#include "convert/app/OldCustomFileVersionList_proxy.h"
#include "convert/app/OldCustomFileVersion_proxy.h"
#include "convert/app/OldCustomFile_proxy.h"
#include "convert/app/OldFileVersion_proxy.h"
#include "convert/app/OldGroupVersion_proxy.h"
#include "convert/app/OldLevelCustomFileLinkList_proxy.h"
#include "convert/app/OldLevelCustomFileLink_proxy.h"
#include "convert/app/OldPhaseVersion_proxy.h"
#include "convert/app/OldPhase_proxy.h"
#include "convert/app/OldProject_proxy.h"
#include "convert/app/OldPropertyItemRef_proxy.h"
#include "convert/app/OldPropertyValue_proxy.h"
#include "convert/app/OldRoleRight_proxy.h"
#include "convert/app/OldSavedGroupVersion_proxy.h"
#include "convert/app/OldSystemVersion_proxy.h"
#include "convert/app/OldUser_proxy.h"
#include "convert/app/OldVersion_proxy.h"
#include "convert/app/OldWorkItem_proxy.h"
#include "convert/app/ReaderTables.h"
#include "database/DatabaseObject.h"
#include "tests/repository/corporate/RowLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace reader_tables_test {

namespace {

using corporatetest::layout;

// Each call yields a new identifier, even for the same class name and extra word. The look-up
// tables keep their entries for the whole test program, so fresh identifiers are what keep one
// test's entries from answering another test's look-ups.
OBID newId(const char* className, uint32_t extra = 0) { return OBID::create(String(className), 1, extra); }

// Works on a copy, so the identifier passed in keeps its own extra word. The result differs from
// it in that word alone, which makes it the probe for whether a table ignores the word when
// matching.
OBID withExtra(const OBID& id, uint32_t extra) {
    OBID moved = id;
    moved.extra = extra;
    return moved;
}

// The entry is stored once under a key with extra word 4 and then looked up with 0 and 9. Both
// probes must reach it, because the same object can be named with different extra words.
TEST(ReaderTables, KeysAreFoundWhateverTheirExtraWord) {
    const OBID props = newId("ItemProperties", 4), workItem = newId("WorkItem", 4);
    workItemsByProps().set(props, workItem);
    EXPECT_EQ(workItemsByProps().find(withExtra(props, 0)), workItem);
    // The answer is the stored value, untouched by the probe: asking with extra word 9 still
    // returns the work item with its own 4.
    EXPECT_EQ(workItemsByProps().find(withExtra(props, 9)).extra, 4u);
    // The counterpart of the two look-ups above: this key has the same class name and the same
    // extra word 4 but is a newly created identifier, so it must miss. Ignoring the extra word
    // must not make distinct objects of one class equal. A miss is answered with the nil
    // identifier.
    EXPECT_TRUE(workItemsByProps().find(newId("ItemProperties", 4)).isNil());
    // Another class name is another object.
    OBID renamed = props;
    renamed.className = "WorkItem";
    EXPECT_TRUE(workItemsByProps().find(renamed).isNil());
    // The other tables hold identifiers the same way.
    const OBID file = newId("CustomFile", 4), level = newId("Project", 0);
    customFileLevels().insert(file, level);
    // Stored with extra word 4 and asked for with 7. Here the entry goes in through insert and
    // comes out through lookedUpId, where the table above used set and find.
    EXPECT_EQ(lookedUpId(customFileLevels(), withExtra(file, 7)), level);
}

TEST(ReaderTables, ASecondSettingReplacesTheValueAndKeepsTheFirstKey) {
    const OBID moved = newId("CustomFile", 0);
    // The table is shared by the whole run and may already hold entries of other tests, so the
    // test measures growth from this count and not an absolute size.
    const unsigned count = movedObjectIds().count();
    movedObjectIds().insert(moved, withExtra(moved, 3));
    // Same object as the line before, now with extra word 8 in both key and value. The key matches
    // the one already stored with 0, so this must update that entry and not add another.
    movedObjectIds().insert(withExtra(moved, 8), withExtra(moved, 8));
    EXPECT_EQ(movedObjectIds().count(), count + 1);
    // Fetches the stored pair itself, since a plain look-up would give the value but not show
    // which of the two keys was kept.
    const ValueAssoc<OBID, OBID>* entry = movedObjectIds().entry(moved);
    // Stops the test here when there is no entry, because the next lines dereference the pointer.
    ASSERT_NE(entry, nullptr);
    // The two insertions used keys with extra words 0 and 8 and values with 3 and 8. Afterwards
    // the key still has 0, from the first, while the value has 8, from the second.
    EXPECT_EQ(entry->key.extra, 0u);
    EXPECT_EQ(entry->value.extra, 8u);
}

TEST(ReaderTables, EachNameIsOneTableForTheWholeRun) {
    // Compares addresses, not contents: two calls must hand out the same object, or what one
    // reader records would be lost to the next.
    EXPECT_EQ(&userNames(), &userNames());
    EXPECT_EQ(&convertedProjects(), &convertedProjects());
    // Held as untyped addresses so that they fit one array. The loops below compare each unordered
    // pair once, six in all, so two names sharing one table would be caught.
    const void* tables[] = {&createdObjectLevels(), &customFileLevels(), &movedObjectIds(), &workItemsByProps()};
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) EXPECT_NE(tables[i], tables[j]);
    }
    const OBID level = newId("Project");
    customFileLevels().insert(newId("CustomFile"), level);
    EXPECT_TRUE(lookedUpId(createdObjectLevels(), level).isNil());
}

// Gives the shared version columns a case of their own, besides their appearance inside the
// layouts of the version tables.
void versionOnly(DatabaseObject& row) { OldVersion_proxy::describe(row); }

// Each case compares the complete list of "name kind" texts, so a missing, extra, swapped or
// differently typed column fails it. Order matters because the fields of a dump record follow one
// another without column names.
TEST(OldLayouts, TheDumpOrderAndKindsOfEveryReader) {
    // Kinds: 1 identifier, 5 text (also version and directory texts), 6 long text, 10 short,
    // 11 int, 12 long (also dates).
    const std::vector<std::string> version = {"c_object 1",   "c_basev 1",      "c_versionnr 5",  "c_status 10",
                                              "c_comments 5", "c_creator 1",    "c_createtime 12", "c_updatetime 12",
                                              "c_freezetime 12"};
    // The expected columns of three list tables: customfl, customfvl and lvlcflinkl.
    const std::vector<std::string> list = {"c_id 1", "c_hasacl 11", "c_owner 1", "c_hasncacl 11"};
    // Builds a layout with the version columns in the middle. For groupv that is 2 leading
    // columns, the 9 of version and 1 trailing, 12 in all; customfv passes an empty tail and ends
    // after 11. The saved group version is spelled out in full instead, since it has fewer version
    // columns and its c_versionnr is of kind 11, not 5.
    auto with = [](std::vector<std::string> head, const std::vector<std::string>& middle,
                   const std::vector<std::string>& tail) {
        // head is a by-value parameter, so extending it leaves the caller's list alone. Its end is
        // asked for afresh in each insertion, as an insertion can invalidate earlier iterators.
        head.insert(head.end(), middle.begin(), middle.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The reader text serves only to label a failure; the describe function is what gets checked.
    const struct {
        const char* reader;
        void (*describe)(DatabaseObject&);
        std::vector<std::string> columns;
    } cases[] = {
        {"version", &versionOnly, version},
        {"user", &OldUser_proxy::describe, {"c_id 1", "c_name 5", "c_corporate 1"}},
        {"controlc",
         &OldControlledClass_proxy::describe,
         {"c_id 1", "c_hasacl 11", "c_classid 5", "c_name 5", "c_actions 10", "c_level 1"}},
        {"corporate",
         &OldCorporate_proxy::describe,
         {"c_id 1", "c_hasacl 11", "c_customfl 1", "c_customfvlinkl 1", "c_name 5", "c_tableid 12",
          "c_maxtableid 12", "c_release 5", "c_directory 5", "c_projectl 1"}},
        {"project",
         &OldProject_proxy::describe,
         {"c_id 1", "c_hasacl 11", "c_customfl 1", "c_customfvlinkl 1", "c_corporate 1", "c_tableid 12", "c_name 5",
          "c_configl 1", "c_phasel 1"}},
        {"crpgrp",
         &OldCorporateGroup_proxy::describe,
         {"c_id 1", "c_hasacl 11", "c_corporate 1", "c_svdgrp 1", "c_name 5"}},
        {"config",
         &OldConfig_proxy::describe,
         {"c_id 1", "c_hasacl 11", "c_customfl 1", "c_project 1", "c_name 5", "c_versionl 1"}},
        {"phase",
         &OldPhase_proxy::describe,
         {"c_id 1", "c_hasacl 11", "c_customfl 1", "c_project 1", "c_name 5", "c_type 5", "c_previous 1", "c_next 1",
          "c_versionl 1", "c_systeml 1"}},
        {"phasev",
         &OldPhaseVersion_proxy::describe,
         with({"c_id 1", "c_hasacl 11", "c_customfvlinkl 1"}, version, {"c_config 1", "c_systemvlinkl 1"})},
        {"configv",
         &OldConfigVersion_proxy::describe,
         with({"c_id 1", "c_hasacl 11", "c_customfvlinkl 1"}, version, {"c_phasevlinkl 1"})},
        {"groupv", &OldGroupVersion_proxy::describe, with({"c_id 1", "c_hasacl 11"}, version, {"c_config 1"})},
        {"wrkitem",
         &OldWorkItem_proxy::describe,
         {"c_id 1", "c_owner 1", "c_item 1", "c_props 1", "c_scope 10", "c_reused 10", "c_createtime 12",
          "c_updatetime 12"}},
        {"propitr",
         &OldPropertyItemRef_proxy::describe,
         {"c_id 1", "c_object 1", "c_property 1", "c_item 1", "c_namebegin 11", "c_namelen 11", "c_scope 11",
          "c_itype 5", "c_qual 1"}},
        {"propval",
         &OldPropertyValue_proxy::describe,
         {"c_id 1", "c_diagram 1", "c_object 1", "c_name 5", "c_value 6"}},
        {"systemv",
         &OldSystemVersion_proxy::describe,
         with({"c_id 1", "c_hasacl 11", "c_customfvlinkl 1"}, version,
              {"c_config 1", "c_sysfilinkl 1", "c_sysfirefl 1", "c_extlinkl 1", "c_sysgrlinkl 1", "c_syscplinkl 1",
               "c_proprefl 1", "c_iscope 10"})},
        {"filev",
         &OldFileVersion_proxy::describe,
         with({"c_id 1", "c_hasacl 11"}, version, {"c_config 1", "c_incorporate 10", "c_iscope 10"})},
        {"svdgrpv",
         &OldSavedGroupVersion_proxy::describe,
         {"c_id 1", "c_hasacl 11", "c_object 1", "c_versionnr 11", "c_comments 5", "c_creator 1", "c_createtime 12",
          "c_crpgrpv 1"}},
        {"customf",
         &OldCustomFile_proxy::describe,
         {"c_id 1", "c_hasacl 11", "c_level 1", "c_name 5", "c_type 5", "c_versionl 1"}},
        {"customfl", &OldCustomFileList_proxy::describe, list},
        {"customfv", &OldCustomFileVersion_proxy::describe, with({"c_id 1", "c_hasacl 11"}, version, {})},
        {"customfvl", &OldCustomFileVersionList_proxy::describe, list},
        {"lvlcflink",
         &OldLevelCustomFileLink_proxy::describe,
         {"c_id 1", "c_hasacl 11", "c_levelv 1", "c_customf 1", "c_customfv 1"}},
        {"lvlcflinkl", &OldLevelCustomFileLinkList_proxy::describe, list},
        {"roleright",
         &OldRoleRight_proxy::describe,
         {"c_id 1", "c_object 1", "c_role 1", "c_type 11", "c_allowed 11", "c_prohibited 11"}},
    };
    // A non-fatal check, so one run reports every layout that differs, each under its label.
    for (const auto& c : cases) EXPECT_EQ(layout(c.describe), c.columns) << c.reader;
}

}  // namespace

}  // namespace reader_tables_test
