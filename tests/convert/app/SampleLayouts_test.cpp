// The 6.1 layouts of the sample repository's dumps (support/SampleLayouts.h) against the program:
// the passes' 84 tables each have one, 23 of them converted; every table restored as it is has
// the layout of its 7.1 class's column list, and every reader of the program reads its table
// with the sample's 6.1 layout. Rows are encoded in column order and refused for an unknown
// column or a value of the wrong kind.
#include "support/SampleLayouts.h"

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
#include "convert/app/OldWorkItem_proxy.h"
#include "database/DatabaseObject.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyReferenceStore_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/Role_proxy.h"
#include "repository/core/UserRoleLink_proxy.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/CorporateGroupVersion_proxy.h"
#include "repository/corporate/CustomFile_proxy.h"
#include "repository/version/LevelCustomFileLink_proxy.h"
#include "repository/diagram/Cell_proxy.h"
#include "repository/diagram/CompItemRef_proxy.h"
#include "repository/diagram/CompLabel_proxy.h"
#include "repository/diagram/ConnectedNode_proxy.h"
#include "repository/diagram/Connector_proxy.h"
#include "repository/diagram/Node_proxy.h"
#include "repository/diagram/Row_proxy.h"
#include "repository/diagram/Segment_proxy.h"
#include "repository/files/FilePropertyReference_proxy.h"
#include "repository/files/File_proxy.h"
#include "repository/files/GroupFileLink_proxy.h"
#include "repository/files/GroupFileSelector_proxy.h"
#include "repository/files/GroupFilter_proxy.h"
#include "repository/files/GroupGroupLink_proxy.h"
#include "repository/files/GroupItemSelector_proxy.h"
#include "repository/files/Group_proxy.h"
#include "repository/files/ItemPropertyReference_proxy.h"
#include "repository/files/Item_proxy.h"
#include "repository/project/ConfigPhaseLink_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/PhaseSystemLink_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/project/System_proxy.h"
#include "repository/version/ExternalLink_proxy.h"
#include "repository/version/SavedGroupFileLink_proxy.h"
#include "repository/version/SavedGroup_proxy.h"
#include "repository/version/SystemCorporateLink_proxy.h"
#include "repository/version/SystemFileLink_proxy.h"
#include "repository/version/SystemFileReference_proxy.h"
#include "repository/version/SystemGroupLink_proxy.h"
#include "support/DumpWriter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace sample_layouts_test {

namespace {

using sample::ColumnType;
using sample::layoutOf;

using Describe = void (*)(DatabaseObject&);

// A layout as "name/type" words.
std::vector<std::string> wordsOf(const sample::TableLayout& layout) {
    // The words keep the layout's column order, so comparing two such lists also finds columns
    // that are swapped, missing or surplus, not just renamed ones.
    std::vector<std::string> words;
    for (const sample::Column& column : layout.columns)
        words.push_back(std::string(column.name) + "/" + std::to_string(static_cast<int>(column.type)));
    return words;
}
// Takes a column list from the program: describe fills an empty DatabaseObject, whose fields are
// then read back by index, so no dump is needed. The type goes in as its number, as in the
// overload for a layout. The two lists therefore agree only while sample::ColumnType and the
// program's field types number their kinds alike.
std::vector<std::string> wordsOf(Describe describe) {
    DatabaseObject row;
    describe(row);
    std::vector<std::string> words;
    for (int i = 0; i < row.count(); ++i)
        words.push_back(std::string(row.field(i).name()) + "/" + std::to_string(static_cast<int>(row.field(i).type())));
    return words;
}

// Gives the controlled list's columns a function of the Describe signature, so that the list
// tables of kRestored can point to one description. A change to that column list shows up at each
// table that names listColumns.
void listColumns(DatabaseObject& row) { ControlledList_proxy::describeColumns(row); }

// Pairs a base table name with the program's function that describes its columns. The name carries
// no table number, so "propval" stands for both propval0.tbl and propval1.tbl, and it must be one
// that layoutOf knows.
struct ProgramLayout {
    const char* table;
    Describe describe;
};

// The 7.1 column list of every table restored as it is; the list tables (a configuration
// version's phase links among them) share the controlled list's.
const ProgramLayout kRestored[] = {
    {"crpgrpv", &CorporateGroupVersion_proxy::describeColumns},
    {"projectl", &listColumns},
    {"role", &Role_proxy::describeColumns},
    {"usrolink", &UserRoleLink_proxy::describeColumns},
    {"cell", &Cell_proxy::describeColumns},
    {"compitr", &CompItemRef_proxy::describeColumns},
    {"configl", &listColumns},
    {"configvl", &listColumns},
    {"cnfphlink", &ConfigPhaseLink_proxy::describeColumns},
    {"cnfphlinkl", &listColumns},
    {"cono", &ConnectedNode_proxy::describeColumns},
    {"conn", &Connector_proxy::describeColumns},
    {"controlc", &ControlledClass_proxy::describeColumns},
    {"customfl", &listColumns},
    {"customfvl", &listColumns},
    {"extlink", &ExternalLink_proxy::describeColumns},
    {"extlinkl", &listColumns},
    {"sysfiref", &SystemFileReference_proxy::describeColumns},
    {"sysfirefl", &listColumns},
    {"syscplink", &SystemCorporateLink_proxy::describeColumns},
    {"syscplinkl", &listColumns},
    {"file", &File_proxy::describeColumns},
    {"filel", &listColumns},
    {"filevl", &listColumns},
    {"group", &Group_proxy::describeColumns},
    {"groupl", &listColumns},
    {"groupvl", &listColumns},
    {"grpitsel", &GroupItemSelector_proxy::describeColumns},
    {"grpfisel", &GroupFileSelector_proxy::describeColumns},
    {"grpfilink", &GroupFileLink_proxy::describeColumns},
    {"grpfilter", &GroupFilter_proxy::describeColumns},
    {"grpgrlink", &GroupGroupLink_proxy::describeColumns},
    {"label", &CompLabel_proxy::describeColumns},
    {"lvlcflink", &LevelCustomFileLink_proxy::describeColumns},
    {"lvlcflinkl", &listColumns},
    {"node", &Node_proxy::describeColumns},
    {"phasel", &listColumns},
    {"phasevl", &listColumns},
    {"phsyslink", &PhaseSystemLink_proxy::describeColumns},
    {"phsyslinkl", &listColumns},
    {"roleright", &RoleRight_proxy::describeColumns},
    {"row", &Row_proxy::describeColumns},
    {"segment", &Segment_proxy::describeColumns},
    {"sgrfilink", &SavedGroupFileLink_proxy::describeColumns},
    {"svdgrp", &SavedGroup_proxy::describeColumns},
    {"sysfilink", &SystemFileLink_proxy::describeColumns},
    {"sysfilinkl", &listColumns},
    {"sysgrlink", &SystemGroupLink_proxy::describeColumns},
    {"sysgrlinkl", &listColumns},
    {"system", &System_proxy::describeColumns},
    {"systeml", &listColumns},
    {"systemvl", &listColumns},
    {"item", &Item_proxy::describeColumns},
    {"proprefl", &listColumns},
    {"fipropref", &FilePropertyReference_proxy::describeColumns},
    {"itpropref", &ItemPropertyReference_proxy::describeColumns},
    {"proprefst", &PropertyReferenceStore_proxy::describeColumns},
    // Converted tables whose 6.1 layout is their 7.1 column list.
    {"user", &User_proxy::describeColumns},
    {"config", &Config_proxy::describeColumns},
    {"phase", &Phase_proxy::describeColumns},
    {"propitr", &PropertyItemRef_proxy::describeColumns},
    {"propval", &PropertyValue_proxy::describeColumns},
    {"customf", &CustomFile_proxy::describeColumns},
};

// The 6.1 layouts of the readers the program has.
const ProgramLayout kReaders[] = {
    {"user", &OldUser_proxy::describe},
    {"controlc", &OldControlledClass_proxy::describe},
    {"corporate", &OldCorporate_proxy::describe},
    {"project", &OldProject_proxy::describe},
    {"crpgrp", &OldCorporateGroup_proxy::describe},
    {"config", &OldConfig_proxy::describe},
    {"phase", &OldPhase_proxy::describe},
    {"phasev", &OldPhaseVersion_proxy::describe},
    {"groupv", &OldGroupVersion_proxy::describe},
    {"wrkitem", &OldWorkItem_proxy::describe},
    {"propitr", &OldPropertyItemRef_proxy::describe},
    {"propval", &OldPropertyValue_proxy::describe},
    {"configv", &OldConfigVersion_proxy::describe},
    {"customf", &OldCustomFile_proxy::describe},
    {"customfl", &OldCustomFileList_proxy::describe},
    {"customfv", &OldCustomFileVersion_proxy::describe},
    {"customfvl", &OldCustomFileVersionList_proxy::describe},
    {"lvlcflink", &OldLevelCustomFileLink_proxy::describe},
    {"lvlcflinkl", &OldLevelCustomFileLinkList_proxy::describe},
    {"roleright", &OldRoleRight_proxy::describe},
    {"systemv", &OldSystemVersion_proxy::describe},
    {"filev", &OldFileVersion_proxy::describe},
    {"svdgrpv", &OldSavedGroupVersion_proxy::describe},
};

// Holds the tables of the two kinds of pass against the layouts in both directions: a table
// without a layout stops the test at its name, and a layout without a table makes the two sizes
// differ. The 84 tables are 17 and 67 counted separately; a name found in both lists, such as
// propval, is one entry of the merged set, which is therefore smaller than 84.
TEST(SampleLayouts, ThePassesTablesHaveOneLayoutEachAndTwentyThreeAreConverted) {
    EXPECT_EQ(sample::corporateTables().size(), 17u);
    EXPECT_EQ(sample::projectTables().size(), 67u);
    // begin() and end() come from two calls, so corporateTables() must hand out the same container
    // each time; the same goes for projectTables() below.
    std::set<std::string> names(sample::corporateTables().begin(), sample::corporateTables().end());
    names.insert(sample::projectTables().begin(), sample::projectTables().end());
    std::set<std::string> converted;
    for (const std::string& name : names) {
        ASSERT_NE(layoutOf(name), nullptr) << name;
        // The identifier leads each row. The encoding test further down counts on this when it
        // expects a nil identifier as the first value of a row that never set c_id.
        EXPECT_EQ(layoutOf(name)->columns.front().name, std::string("c_id")) << name;
        if (layoutOf(name)->converted) converted.insert(name);
    }
    EXPECT_EQ(names.size(), sample::allLayouts().size());
    // Comparing whole sets reports a table wrongly marked as converted as well as one whose mark
    // is lost. These 23 names are also the ones kReaders has a reader for, so the two lists have
    // to change together.
    EXPECT_EQ(converted,
              (std::set<std::string>{"user", "controlc", "corporate", "project", "crpgrp", "customfl", "customfvl",
                                     "lvlcflink", "lvlcflinkl", "roleright", "propval", "customf", "customfv",
                                     "phase", "phasev", "groupv", "config", "configv", "systemv", "filev", "svdgrpv",
                                     "wrkitem", "propitr"}));
    // An unknown name gives null instead of some default layout, so a caller that is not sure of
    // the name has to test the result.
    EXPECT_EQ(layoutOf("model"), nullptr);
}

// Compares name, type and order of the columns for each row of kRestored, then checks that
// kRestored itself is complete. Without the second step, an unconverted table added to the layouts
// but forgotten in kRestored would go unnoticed.
TEST(SampleLayouts, EveryTableRestoredAsItIsHasItsClassColumns) {
    std::set<std::string> checked;
    for (const ProgramLayout& table : kRestored) {
        ASSERT_NE(layoutOf(table.table), nullptr) << table.table;
        EXPECT_EQ(wordsOf(*layoutOf(table.table)), wordsOf(table.describe)) << table.table;
        checked.insert(table.table);
    }
    // Every table that 7.1 does not convert, or converts from its own layout, is among them.
    for (const sample::TableLayout& layout : sample::allLayouts()) {
        // Works in one direction: an unconverted layout must have been compared above, while a
        // converted one, such as corporate, may be absent from kRestored because its old columns
        // need not match a 7.1 class.
        if (!layout.converted) {
            EXPECT_EQ(checked.count(layout.baseName), 1u) << layout.baseName;
        }
    }
}

// A reader states the old columns it expects, and the sample's layout has to agree in name, type
// and order, or the sample would write rows that the reader takes apart at the wrong places. A
// table in both lists, such as user, is thereby tied to its reader and to its 7.1 class at once.
TEST(SampleLayouts, EveryReaderOfTheProgramReadsTheSampleLayout) {
    for (const ProgramLayout& reader : kReaders)
        EXPECT_EQ(wordsOf(*layoutOf(reader.table)), wordsOf(reader.describe)) << reader.table;
}

// Checks the bytes of a record: the columns decide the order, a column set twice keeps its last
// value, and an unset column gets the empty value of its type. Here c_corporate is set before
// c_name and c_id not at all, yet the record holds a nil identifier, then "alice", then the
// corporate's identifier.
TEST(SampleLayouts, ARowIsEncodedInColumnOrderWithTheEmptyValuesOfItsType) {
    const OBID corporate = OBID::create("Corporate", 0x00050001u, 0);
    sample::Row row;
    row.set("c_corporate", corporate).set("c_name", "first").set("c_name", "alice");
    dumpwriter::DumpRecord record;
    std::string error;
    ASSERT_TRUE(layoutOf("user")->encode(row, record, error)) << error;
    EXPECT_EQ(record.data(), dumpwriter::DumpRecord().obid(OBID::nil()).string("alice").obid(corporate).data());

    // The same with floats: of node's seven columns just two are set. The record gets a nil c_id,
    // the diagram's identifier, an empty text, 10.5 for c_x and 0 for the three floats after it.
    // The double 10.5 is exact as a float, so the bytes can be compared without a tolerance.
    sample::Row numbers;
    numbers.set("c_x", 10.5).set("c_diagram", corporate);
    dumpwriter::DumpRecord node;
    ASSERT_TRUE(layoutOf("node")->encode(numbers, node, error)) << error;
    EXPECT_EQ(node.data(), dumpwriter::DumpRecord()
                               .obid(OBID::nil())
                               .obid(corporate)
                               .string("")
                               .floatValue(10.5f)
                               .floatValue(0)
                               .floatValue(0)
                               .floatValue(0)
                               .data());
}

// Each case sets a single column, so the refusal can come from that cell alone. The message is
// compared as a whole, which fixes its wording and the table name in front of it.
struct RefusedRow {
    const char* what;
    const char* column;
    // Built from a text, an integer or a floating-point number in the case table; that kind is
    // what encode holds against the column's type.
    sample::Value value;
    const char* error;
};

// encode must return false and name the table and the column, so that a mistake in the sample's
// row data is reported. If c_nmae were passed over in silence, the user would be written with an
// empty name.
TEST(SampleLayouts, AnUnknownColumnOrAValueOfAnotherKindIsRefusedByName) {
    const RefusedRow cases[] = {
        {"unknown column", "c_nmae", "alice", "user: no column c_nmae"},
        {"number for a text", "c_name", 3, "user: a value of another kind for c_name"},
        {"text for an identifier", "c_corporate", "corp", "user: a value of another kind for c_corporate"},
        {"float for a number", "c_id", 1.5, "user: a value of another kind for c_id"},
    };
    for (const RefusedRow& c : cases) {
        sample::Row row;
        // Setting the cell does not fail yet: the row is not told its table, so an unknown column
        // or a wrong kind comes to light when a layout encodes it.
        row.set(c.column, c.value);
        dumpwriter::DumpRecord record;
        std::string error;
        EXPECT_FALSE(layoutOf("user")->encode(row, record, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

}  // namespace

}  // namespace sample_layouts_test
