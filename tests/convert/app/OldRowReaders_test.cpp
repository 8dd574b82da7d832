// The readers of the 6.1 tables of this conversion, each table run through its TableConverter
// in the order of the passes: every 6.1 row gives exactly its 7.1 row as the stock client reads
// it back, a second row takes nothing over from the first, the creator becomes the user's name
// and "c_updator" stays empty; an empty dump converts no row; a later user row of the same id
// gives the name.
#include "ReaderFixture.h"

#include "convert/app/OldConfig_proxy.h"
#include "convert/app/OldControlledClass_proxy.h"
#include "convert/app/OldCorporateGroup_proxy.h"
#include "convert/app/OldCorporate_proxy.h"
#include "convert/app/OldGroupVersion_proxy.h"
#include "convert/app/OldConfigVersion_proxy.h"
#include "convert/app/OldPhaseVersion_proxy.h"
#include "convert/app/OldPhase_proxy.h"
#include "convert/app/OldProject_proxy.h"
#include "convert/app/OldPropertyItemRef_proxy.h"
#include "convert/app/OldPropertyValue_proxy.h"
#include "convert/app/OldUser_proxy.h"
#include "convert/app/OldWorkItem_proxy.h"
#include "convert/app/ReaderTables.h"
#include "repository/core/ControlledClass_proxy.h"
#include "repository/core/ControlledList_proxy.h"
#include "repository/core/PropertyItemRef_proxy.h"
#include "repository/core/PropertyValue_proxy.h"
#include "repository/core/RoleRight_proxy.h"
#include "repository/core/User_proxy.h"
#include "repository/corporate/CorporateGroup_proxy.h"
#include "repository/corporate/Corporate_proxy.h"
#include "repository/files/FSName.h"
#include "repository/files/GroupVersion_proxy.h"
#include "repository/project/Config_proxy.h"
#include "repository/project/ConfigVersion_proxy.h"
#include "repository/project/PhaseVersion_proxy.h"
#include "repository/project/Phase_proxy.h"
#include "repository/version/WorkItem_proxy.h"

#include <functional>
#include <string>
#include <vector>

namespace readertest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace old_row_readers_test {
namespace {

using dumpwriter::DumpFile;
using dumpwriter::DumpRecord;
using testsupport::DescribedRow;

// Gives the list columns as a plain void(DatabaseObject&) function, the shape that the describe
// pointers of SetUp and ReaderCase take. SetUp uses it for "modell0", whose rows no case dumps:
// they come out of the corporate conversion.
void listColumns(DatabaseObject& row) { ControlledList_proxy::describeColumns(row); }

// One table of the passes: its 7.1 table and class columns, the 6.1 rows of its dump, the
// conversion, and the rows it must leave (computed after the conversion).
struct ReaderCase {
    // Names the table in three places: the dump that is written, the table read back, and the
    // trace of a failure. Its trailing digit has to agree with the table id that convert passes,
    // as in "phase7" and convertTable(7).
    std::string table;
    // Must describe the same class as the second type in convert and the DescribedRow of expected,
    // because the rows are read back and compared through these columns.
    void (*describe)(DatabaseObject&);
    // The rows in dump order. A record's fields carry no names, so the chain of calls has to
    // follow the order and the types in which the 6.1 reader takes them; a swapped pair of equal
    // type would only show up as a wrong column.
    std::vector<DumpRecord> dumped;
    // Hides the two class types of convertTable, which differ from case to case, behind one
    // signature. It returns 0 on success.
    std::function<int()> convert;
    // A function and not a ready list, because some expected values exist only once convert has
    // run: the corporate rows name a model list whose identifier is made during the conversion and
    // has to be queried.
    std::function<std::vector<std::string>()> expected;
};

// Creates the 7.1 tables in advance, so that a single test can run one conversion after another in
// the same database and later readers can rely on what earlier ones stored.
class RowReadersTest : public ReaderTest {
protected:
    // The base set-up has to run before the first createTable. Besides the tables of the cases it
    // creates "modell0" and "roleright0", which have no case of their own; "modell0" receives the
    // model lists that the corporate conversion makes.
    void SetUp() override {
        ReaderTest::SetUp();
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
            {"phase7", &Phase_proxy::describeColumns},
            {"phasev7", &PhaseVersion_proxy::describeColumns},
            {"groupv7", &GroupVersion_proxy::describeColumns},
            {"config7", &Config_proxy::describeColumns},
            {"configv7", &ConfigVersion_proxy::describeColumns},
            {"wrkitem7", &WorkItem_proxy::describeColumns},
            {"propitr7", &PropertyItemRef_proxy::describeColumns},
            {"propval7", &PropertyValue_proxy::describeColumns},
        };
        // Leaves out createTable's third argument, which UserNamesTest sets to false to get a
        // table without a key.
        for (const auto& t : tables) createTable(t.table, t.describe);
    }

    // The model list the corporate conversion made for corporate.
    std::string modelListOf(const OBID& corporate) {
        // Finds the list through its owner, since its identifier is not known before the
        // conversion. The query is meaningful only after the "corporate0" case has been converted,
        // and it expects one list for each corporate.
        return single("SELECT c_id FROM modell0 WHERE c_owner = '" + stored(corporate) + "'");
    }
};

// Runs the cases as one sequence, not as independent tests, because readers use what earlier ones
// left behind. User rows give the creators' names, the project gives a corporate group its
// project, and work items give item properties their new object. In most cases the first row fills
// nearly all fields and the second leaves many nil, zero or empty, so a value carried over from
// the first row would show in the second.
TEST_F(RowReadersTest, EveryReaderGivesItsClassRowAndLeaksNothingIntoTheNext) {
    const OBID nil = OBID::nil();
    // anna and bert get user rows; nobody deliberately gets none, so that the version cases can
    // ask for a creator whose name is unknown.
    const OBID anna = dumpedId("User"), bert = dumpedId("User"), nobody = dumpedId("User");
    const OBID corp = dumpedId("Corporate"), corp2 = dumpedId("Corporate");
    // These corporate lists are dumped without a table id and must be stored unchanged, unlike the
    // file lists of the project below.
    const OBID corpFiles = dumpedId("CustomFileList"), corpLinks = dumpedId("LevelCustomFileLinkList");
    const OBID projects = dumpedId("ProjectList");
    const OBID record1 = dumpedId("ControlledClass"), record2 = dumpedId("ControlledClass");
    const OBID project = dumpedId("Project"), project2 = dumpedId("Project");
    // Dumped without a table id on purpose: the project conversion has to put the project's own
    // table id, 7, into both. The config and phase lists of the next line are dumped the same way
    // but must stay as they are.
    const OBID projectFiles = dumpedId("CustomFileList"), projectLinks = dumpedId("LevelCustomFileLinkList");
    const OBID configs = dumpedId("ConfigList"), phases = dumpedId("PhaseList");
    const OBID group1 = dumpedId("CorporateGroup"), group2 = dumpedId("CorporateGroup");
    // The table id inside the saved group's identifier decides the group's project. 7 is the table
    // id of the first project; 5 belongs to neither project, as the other one has 8.
    const OBID saved1 = dumpedId("SavedGroup", 7), saved2 = dumpedId("SavedGroup", 5);
    const OBID phase1 = dumpedId("Phase", 7), phase2 = dumpedId("Phase", 7), phaseFiles = dumpedId("CustomFileList", 7);
    const OBID before = dumpedId("Phase", 7), after = dumpedId("Phase", 7);
    const OBID phaseVersions = dumpedId("PhaseVersionList", 7), systems = dumpedId("SystemList", 7);
    const OBID phaseV1 = dumpedId("PhaseVersion", 7), phaseV2 = dumpedId("PhaseVersion", 7);
    const OBID phaseBase = dumpedId("PhaseVersion", 7), phaseLinks = dumpedId("LevelCustomFileLinkList", 7);
    const OBID config1 = dumpedId("Config", 7), config2 = dumpedId("Config", 7);
    const OBID configFiles = dumpedId("CustomFileList", 7), configVersions = dumpedId("ConfigVersionList", 7);
    // configV is already named by the phase version and is converted only in the case after it, so
    // a reader has to store such a reference without needing its row.
    const OBID configV = dumpedId("ConfigVersion", 7), systemLinks = dumpedId("PhaseSystemLinkList", 7);
    const OBID configV2 = dumpedId("ConfigVersion", 7), configVFiles = dumpedId("LevelCustomFileLinkList", 7);
    const OBID configPhaseLinks = dumpedId("ConfigPhaseLinkList", 7);
    const OBID grp = dumpedId("Group", 7), grp2 = dumpedId("Group", 7);
    const OBID groupV1 = dumpedId("GroupVersion", 7), groupV2 = dumpedId("GroupVersion", 7);
    const OBID groupBase = dumpedId("GroupVersion", 7);
    const OBID work1 = dumpedId("WorkItem", 7), work2 = dumpedId("WorkItem", 7);
    // These identifiers never appear in an expected row. Each is named by one work item, and the
    // last two cases use them as the object of a reference and of a value, where the work item
    // must take their place.
    const OBID props1 = dumpedId("ItemProperties", 7), props2 = dumpedId("ItemProperties", 7);
    const OBID owner = dumpedId("SystemVersion", 7), item1 = dumpedId("Item", 7), item2 = dumpedId("Item", 7);
    const OBID ref1 = dumpedId("PropertyItemRef", 7), ref2 = dumpedId("PropertyItemRef", 7);
    const OBID value1 = dumpedId("PropertyValue", 7), value2 = dumpedId("PropertyValue", 7);
    const OBID property = dumpedId("PropertyValue", 7), qualifier = dumpedId("Item", 7);
    // fileVersion is an object that is not an item-properties object, so the property readers must
    // leave it as it stands.
    const OBID fileVersion = dumpedId("FileVersion", 7), diagram = dumpedId("Diagram", 7);

    // The order is part of the test: "user0" before the version tables, "project0" before
    // "crpgrp0", and "wrkitem7" before "propitr7" and "propval7". Moving a case ahead of the one
    // it depends on changes its expected rows. The expected functions hold the identifiers by
    // reference, which is sound because they are called before the test's locals go out of scope.
    const std::vector<ReaderCase> cases = {
        {"user0", &User_proxy::describeColumns,
         {DumpRecord().obid(anna).string("anna").obid(corp), DumpRecord().obid(bert).string("bert").obid(nil)},
         [this] { return convertTable<OldUser_proxy, User_proxy>(0); },
         [&] {
             // Columns that are not set here are expected to be empty or zero, so each line checks
             // the full row and not just the named columns. For bert that means an empty
             // "c_corporate", although the row before him had one.
             return std::vector<std::string>{DescribedRow(&User_proxy::describeColumns)
                                                 .set("c_id", stored(anna))
                                                 .set("c_name", "anna")
                                                 .set("c_corporate", stored(corp))
                                                 .line(),
                                             DescribedRow(&User_proxy::describeColumns)
                                                 .set("c_id", stored(bert))
                                                 .set("c_name", "bert")
                                                 .line()};
         }},
        {"controlc0", &ControlledClass_proxy::describeColumns,
         {DumpRecord().obid(record1).integer(1).string("Project").string("Project").shortValue(0x1f).obid(corp),
          DumpRecord().obid(record2).integer(0).string("File").string("project").shortValue(0x1f).obid(nil)},
         [this] { return convertTable<OldControlledClass_proxy, ControlledClass_proxy>(0); },
         [&] {
             // Both rows are dumped with the actions 0x1f, which is 31. The row of class "Project"
             // must come back with 543, that is 31 + 512, so one more bit (0x200) is set; the row
             // of class "File" keeps 31. The name "project" in lower case on the second row does
             // not bring in the extra bit.
             return std::vector<std::string>{DescribedRow(&ControlledClass_proxy::describeColumns)
                                                 .set("c_id", stored(record1))
                                                 .set("c_hasacl", 1)
                                                 .set("c_classid", "Project")
                                                 .set("c_name", "Project")
                                                 .set("c_actions", 543)
                                                 .set("c_level", stored(corp))
                                                 .line(),
                                             DescribedRow(&ControlledClass_proxy::describeColumns)
                                                 .set("c_id", stored(record2))
                                                 .set("c_classid", "File")
                                                 .set("c_name", "project")
                                                 .set("c_actions", 31)
                                                 .line()};
         }},
        {"corporate0", &Corporate_proxy::describeColumns,
         {DumpRecord().obid(corp).integer(1).obid(corpFiles).obid(corpLinks).string("corp1").integer(0).integer(9)
              .string("QZ-6.1.0").string("/srv/repos").obid(projects),
          DumpRecord().obid(corp2).integer(0).obid(nil).obid(nil).string("corp2").integer(0).integer(3)
              .string("").string("").obid(nil)},
         [this] { return convertTable<OldCorporate_proxy, Corporate_proxy>(0); },
         [&] {
             // The release is not copied: both "QZ-6.1.0" and an empty string become "QZ-7.1.1".
             // An empty directory becomes ".", while "/srv/repos" is kept. The model list has no
             // counterpart in the dump, so its identifier is read from "modell0" for each
             // corporate, which also shows that the second corporate did not get the first one's
             // list.
             return std::vector<std::string>{
                 DescribedRow(&Corporate_proxy::describeColumns)
                     .set("c_id", stored(corp))
                     .set("c_hasacl", 1)
                     .set("c_customfl", stored(corpFiles))
                     .set("c_customfvlinkl", stored(corpLinks))
                     .set("c_name", "corp1")
                     .set("c_maxtableid", 9)
                     .set("c_release", "QZ-7.1.1")
                     .set("c_directory", "/srv/repos")
                     .set("c_projectl", stored(projects))
                     .set("c_modell", modelListOf(corp))
                     .line(),
                 DescribedRow(&Corporate_proxy::describeColumns)
                     .set("c_id", stored(corp2))
                     .set("c_name", "corp2")
                     .set("c_maxtableid", 3)
                     .set("c_release", "QZ-7.1.1")
                     .set("c_directory", ".")
                     .set("c_modell", modelListOf(corp2))
                     .line()};
         }},
        {"project0", &Project_proxy::describeColumns,
         {DumpRecord().obid(project).integer(1).obid(projectFiles).obid(projectLinks).obid(corp).integer(7)
              .string("a/b").obid(configs).obid(phases),
          DumpRecord().obid(project2).integer(0).obid(nil).obid(nil).obid(nil).integer(8).string("plain")
              .obid(nil).obid(nil)},
         [this] { return convertTable<OldProject_proxy, Project_proxy>(0); },
         [&] {
             // The slash in "a/b" becomes an underscore. The two custom file lists take on the
             // project's table id 7, but the nil lists of the second project stay nil and do not
             // turn into an identifier that carries only the table id 8. Status 1 and the
             // directory are not in the dump: the conversion sets the first for both rows and
             // derives the second from the project's identifier.
             return std::vector<std::string>{DescribedRow(&Project_proxy::describeColumns)
                                                 .set("c_id", stored(project))
                                                 .set("c_hasacl", 1)
                                                 .set("c_customfl", stored(withExtra(projectFiles, 7)))
                                                 .set("c_customfvlinkl", stored(withExtra(projectLinks, 7)))
                                                 .set("c_corporate", stored(corp))
                                                 .set("c_tableid", 7)
                                                 .set("c_name", "a_b")
                                                 .set("c_configl", stored(configs))
                                                 .set("c_phasel", stored(phases))
                                                 .set("c_status", 1)
                                                 .set("c_directory", onDisk(project))
                                                 .line(),
                                             DescribedRow(&Project_proxy::describeColumns)
                                                 .set("c_id", stored(project2))
                                                 .set("c_tableid", 8)
                                                 .set("c_name", "plain")
                                                 .set("c_status", 1)
                                                 .set("c_directory", onDisk(project2))
                                                 .line()};
         }},
        {"crpgrp0", &CorporateGroup_proxy::describeColumns,
         {DumpRecord().obid(group1).integer(1).obid(corp).obid(saved1).string("grp1"),
          DumpRecord().obid(group2).integer(0).obid(nil).obid(saved2).string("grp2")},
         [this] { return convertTable<OldCorporateGroup_proxy, CorporateGroup_proxy>(0); },
         [&] {
             // "c_project" is not dumped either. The saved group of grp1 carries table id 7, which
             // is that of the project converted in the case before, so the group gets that
             // project. The saved group of grp2 carries 5, for which there is no project; the
             // column stays empty, the conversion still succeeds and no message is raised.
             return std::vector<std::string>{
                 DescribedRow(&CorporateGroup_proxy::describeColumns)
                     .set("c_id", stored(group1))
                     .set("c_hasacl", 1)
                     .set("c_corporate", stored(corp))
                     .set("c_project", stored(project))
                     .set("c_svdgrp", stored(saved1))
                     .set("c_name", "grp1")
                     .line(),
                 DescribedRow(&CorporateGroup_proxy::describeColumns)
                     .set("c_id", stored(group2))
                     .set("c_svdgrp", stored(saved2))
                     .set("c_name", "grp2")
                     .line()};
         }},
        {"phase7", &Phase_proxy::describeColumns,
         {DumpRecord().obid(phase1).integer(1).obid(phaseFiles).obid(project).string("x/y/z").string("a/b")
              .obid(before).obid(after).obid(phaseVersions).obid(systems),
          DumpRecord().obid(phase2).integer(0).obid(nil).obid(nil).string("plain").string("type").obid(nil)
              .obid(nil).obid(nil).obid(nil)},
         [this] { return convertTable<OldPhase_proxy, Phase_proxy>(7); },
         [&] {
             // The slash is replaced differently in the two columns: the name "x/y/z" becomes
             // "x_y_z", but the type "a/b" becomes "a-b". All slashes are replaced, not just the
             // first. The lists were dumped with table id 7 already and are stored unchanged.
             return std::vector<std::string>{
                 DescribedRow(&Phase_proxy::describeColumns)
                     .set("c_id", stored(phase1))
                     .set("c_hasacl", 1)
                     .set("c_customfl", stored(phaseFiles))
                     .set("c_project", stored(project))
                     .set("c_name", "x_y_z")
                     .set("c_type", "a-b")
                     .set("c_previous", stored(before))
                     .set("c_next", stored(after))
                     .set("c_versionl", stored(phaseVersions))
                     .set("c_systeml", stored(systems))
                     .line(),
                 DescribedRow(&Phase_proxy::describeColumns)
                     .set("c_id", stored(phase2))
                     .set("c_name", "plain")
                     .set("c_type", "type")
                     .line()};
         }},
        {"phasev7", &PhaseVersion_proxy::describeColumns,
         {DumpRecord().obid(phaseV1).integer(1).obid(phaseLinks).obid(phase1).obid(phaseBase).string("1.2")
              .shortValue(2).string("frozen").obid(anna).integer(100).integer(200).integer(300).obid(configV)
              .obid(systemLinks),
          DumpRecord().obid(phaseV2).integer(0).obid(nil).obid(phase2).obid(nil).string("1").shortValue(1)
              .string("").obid(nobody).integer(0).integer(0).integer(0).obid(nil).obid(nil)},
         [this] { return convertTable<OldPhaseVersion_proxy, PhaseVersion_proxy>(7); },
         [&] {
             // The creator is dumped as an identifier and stored as a name, which works because
             // the "user0" case ran earlier in this test. The second row's creator, nobody, has no
             // user row and so gives an empty name; it must neither fail nor repeat "anna" from
             // the row before.
             return std::vector<std::string>{
                 DescribedRow(&PhaseVersion_proxy::describeColumns)
                     .set("c_id", stored(phaseV1))
                     .set("c_hasacl", 1)
                     .set("c_customfvlinkl", stored(phaseLinks))
                     .set("c_object", stored(phase1))
                     .set("c_basev", stored(phaseBase))
                     .set("c_versionnr", "1.2")
                     .set("c_status", 2)
                     .set("c_comments", "frozen")
                     .set("c_creator", "anna")
                     .set("c_createtime", 100)
                     .set("c_updatetime", 200)
                     .set("c_freezetime", 300)
                     .set("c_config", stored(configV))
                     .set("c_systemvlinkl", stored(systemLinks))
                     .line(),
                 DescribedRow(&PhaseVersion_proxy::describeColumns)
                     .set("c_id", stored(phaseV2))
                     .set("c_object", stored(phase2))
                     .set("c_versionnr", "1")
                     .set("c_status", 1)
                     .line()};
         }},
        {"configv7", &ConfigVersion_proxy::describeColumns,
         {DumpRecord().obid(configV).integer(1).obid(configVFiles).obid(config1).obid(nil).string("1")
              .shortValue(2).string("released").obid(bert).integer(11).integer(12).integer(13)
              .obid(configPhaseLinks),
          DumpRecord().obid(configV2).integer(0).obid(nil).obid(config1).obid(configV).string("2")
              .shortValue(1).string("").obid(nobody).integer(0).integer(0).integer(0).obid(nil)},
         [this] { return convertTable<OldConfigVersion_proxy, ConfigVersion_proxy>(7); },
         [&] {
             // The same handling of creators as for phase versions, with bert found and nobody
             // left empty. The second version names the first as its base, and "c_basev" has to be
             // empty on the first row and filled on the second, so here a mix-up would show in the
             // other direction too.
             return std::vector<std::string>{
                 DescribedRow(&ConfigVersion_proxy::describeColumns)
                     .set("c_id", stored(configV))
                     .set("c_hasacl", 1)
                     .set("c_customfvlinkl", stored(configVFiles))
                     .set("c_object", stored(config1))
                     .set("c_versionnr", "1")
                     .set("c_status", 2)
                     .set("c_comments", "released")
                     .set("c_creator", "bert")
                     .set("c_createtime", 11)
                     .set("c_updatetime", 12)
                     .set("c_freezetime", 13)
                     .set("c_phasevlinkl", stored(configPhaseLinks))
                     .line(),
                 DescribedRow(&ConfigVersion_proxy::describeColumns)
                     .set("c_id", stored(configV2))
                     .set("c_object", stored(config1))
                     .set("c_basev", stored(configV))
                     .set("c_versionnr", "2")
                     .set("c_status", 1)
                     .line()};
         }},
        {"groupv7", &GroupVersion_proxy::describeColumns,
         {DumpRecord().obid(groupV1).integer(1).obid(grp).obid(groupBase).string("2").shortValue(1)
              .string("working").obid(bert).integer(5).integer(6).integer(7).obid(configV),
          DumpRecord().obid(groupV2).integer(0).obid(grp2).obid(nil).string("3").shortValue(2).string("")
              .obid(nil).integer(8).integer(9).integer(10).obid(nil)},
         [this] { return convertTable<OldGroupVersion_proxy, GroupVersion_proxy>(7); },
         [&] {
             // Here the second creator is nil and not just unknown; the result is the same empty
             // name. The second row has times of its own (8, 9, 10 after 5, 6, 7), which shows
             // that they are read afresh and not merely reset to zero.
             return std::vector<std::string>{
                 DescribedRow(&GroupVersion_proxy::describeColumns)
                     .set("c_id", stored(groupV1))
                     .set("c_hasacl", 1)
                     .set("c_object", stored(grp))
                     .set("c_basev", stored(groupBase))
                     .set("c_versionnr", "2")
                     .set("c_status", 1)
                     .set("c_comments", "working")
                     .set("c_creator", "bert")
                     .set("c_createtime", 5)
                     .set("c_updatetime", 6)
                     .set("c_freezetime", 7)
                     .set("c_config", stored(configV))
                     .line(),
                 DescribedRow(&GroupVersion_proxy::describeColumns)
                     .set("c_id", stored(groupV2))
                     .set("c_object", stored(grp2))
                     .set("c_versionnr", "3")
                     .set("c_status", 2)
                     .set("c_createtime", 8)
                     .set("c_updatetime", 9)
                     .set("c_freezetime", 10)
                     .line()};
         }},
        {"config7", &Config_proxy::describeColumns,
         {DumpRecord().obid(config1).integer(1).obid(configFiles).obid(project).string("r/s/t").obid(configVersions),
          DumpRecord().obid(config2).integer(0).obid(nil).obid(nil).string("plain").obid(nil)},
         [this] { return convertTable<OldConfig_proxy, Config_proxy>(7); },
         [&] {
             // The name follows the same rule as a phase's name: "r/s/t" becomes "r_s_t".
             // "c_project" is the dumped identifier as it is, and the second row, dumped with nil,
             // leaves it empty.
             return std::vector<std::string>{
                 DescribedRow(&Config_proxy::describeColumns)
                     .set("c_id", stored(config1))
                     .set("c_hasacl", 1)
                     .set("c_customfl", stored(configFiles))
                     .set("c_project", stored(project))
                     .set("c_name", "r_s_t")
                     .set("c_versionl", stored(configVersions))
                     .line(),
                 DescribedRow(&Config_proxy::describeColumns)
                     .set("c_id", stored(config2))
                     .set("c_name", "plain")
                     .line()};
         }},
        {"wrkitem7", &WorkItem_proxy::describeColumns,
         {DumpRecord().obid(work1).obid(owner).obid(item1).obid(props1).shortValue(3).shortValue(1).integer(10)
              .integer(20),
          DumpRecord().obid(work2).obid(nil).obid(item2).obid(props2).shortValue(4).shortValue(0).integer(11)
              .integer(21)},
         [this] { return convertTable<OldWorkItem_proxy, WorkItem_proxy>(7); },
         [&] {
             // The dumped item-properties identifiers props1 and props2 have no column in the new
             // row. The reader has to remember which work item named them, and the next two cases
             // check that by what they get as their object.
             return std::vector<std::string>{DescribedRow(&WorkItem_proxy::describeColumns)
                                                 .set("c_id", stored(work1))
                                                 .set("c_owner", stored(owner))
                                                 .set("c_item", stored(item1))
                                                 .set("c_scope", 3)
                                                 .set("c_reused", 1)
                                                 .set("c_createtime", 10)
                                                 .set("c_updatetime", 20)
                                                 .line(),
                                             DescribedRow(&WorkItem_proxy::describeColumns)
                                                 .set("c_id", stored(work2))
                                                 .set("c_item", stored(item2))
                                                 .set("c_scope", 4)
                                                 .set("c_createtime", 11)
                                                 .set("c_updatetime", 21)
                                                 .line()};
         }},
        {"propitr7", &PropertyItemRef_proxy::describeColumns,
         {DumpRecord().obid(ref1).obid(props1).obid(property).obid(item1).integer(1).integer(2).integer(3)
              .string("Class").obid(qualifier),
          DumpRecord().obid(ref2).obid(fileVersion).obid(nil).obid(nil).integer(0).integer(0).integer(0).string("")
              .obid(nil)},
         [this] { return convertTable<OldPropertyItemRef_proxy, PropertyItemRef_proxy>(7); },
         [&] {
             // The first reference was dumped with props1 as its object and must now point to
             // work1, the work item that named it. The second points to a file version, which no
             // work item stands in for, so its object is kept. Its remaining columns fall back to
             // empty and zero after a first row that filled them all.
             return std::vector<std::string>{
                 DescribedRow(&PropertyItemRef_proxy::describeColumns)
                     .set("c_id", stored(ref1))
                     .set("c_object", stored(work1))
                     .set("c_property", stored(property))
                     .set("c_item", stored(item1))
                     .set("c_namebegin", 1)
                     .set("c_namelen", 2)
                     .set("c_scope", 3)
                     .set("c_itype", "Class")
                     .set("c_qual", stored(qualifier))
                     .line(),
                 DescribedRow(&PropertyItemRef_proxy::describeColumns)
                     .set("c_id", stored(ref2))
                     .set("c_object", stored(fileVersion))
                     .line()};
         }},
        {"propval7", &PropertyValue_proxy::describeColumns,
         {DumpRecord().obid(value1).obid(diagram).obid(props2).string("attribAccess").string("public"),
          DumpRecord().obid(value2).obid(nil).obid(fileVersion).string("note").string("a longer text")},
         [this] { return convertTable<OldPropertyValue_proxy, PropertyValue_proxy>(7); },
         [&] {
             // props2 leads to work2, as props1 led to work1 for the reference. The property name
             // "attribAccess" is rewritten to "attrib_access", whereas "note" and both value texts
             // pass unchanged. The second value has a nil diagram and must not keep the diagram of
             // the first.
             return std::vector<std::string>{
                 DescribedRow(&PropertyValue_proxy::describeColumns)
                     .set("c_id", stored(value1))
                     .set("c_diagram", stored(diagram))
                     .set("c_object", stored(work2))
                     .set("c_name", "attrib_access")
                     .set("c_value", "public")
                     .line(),
                 DescribedRow(&PropertyValue_proxy::describeColumns)
                     .set("c_id", stored(value2))
                     .set("c_object", stored(fileVersion))
                     .set("c_name", "note")
                     .set("c_value", "a longer text")
                     .line()};
         }},
    };

    // Write, convert and compare have to finish for one table before the next starts, since a
    // later conversion may need the rows and the remembered identifiers of an earlier one.
    for (const ReaderCase& c : cases) {
        // Adds the table's name to a failure inside the loop, which would otherwise point to the
        // same line for all cases.
        SCOPED_TRACE(c.table);
        // A new dump for each case, so that no record of the table before gets into it.
        DumpFile dump;
        for (const DumpRecord& record : c.dumped) dump.record(record);
        writeDump(c.table, dump);
        // An assertion and not an expectation: after a failed conversion the cases that build on
        // it would only report follow-up errors. The raised messages are printed to tell why it
        // failed.
        ASSERT_EQ(c.convert(), 0) << raisedText();
        // Compares the whole list, so a missing, additional or reordered row fails as well as a
        // wrong column. expected may be called only here, after convert.
        EXPECT_EQ(rows(c.table, c.describe), c.expected());
    }
    // Nothing but the rows: no message was left for the driver.
    EXPECT_TRUE(raised().empty()) << raisedText();
    // The version rows' updators stay empty.
    EXPECT_EQ(single("SELECT COUNT(*) FROM phasev7 WHERE c_updator = ''"), "2");
    // Comparing the count with the two dumped rows also catches a NULL: in SQL, NULL = '' is not
    // true, so such a row would not be counted.
    EXPECT_EQ(single("SELECT COUNT(*) FROM groupv7 WHERE c_updator = ''"), "2");
    EXPECT_EQ(single("SELECT COUNT(*) FROM configv7 WHERE c_updator = ''"), "2");
}

// Checks a table without records by its side effects. The corporate reader is a good choice for
// that, because one call of it would leave rows in tables other than its own.
TEST_F(RowReadersTest, AnEmptyDumpConvertsNoRowAndCallsNoReader) {
    // Taken after SetUp and before the conversion, so that objects the fixture itself created do
    // not count.
    const unsigned created = createdObjectLevels().count();
    // The dump is written, but holds no record; this is not the case of an absent dump.
    writeDump("corporate0", DumpFile());
    // The extra parentheses around the call are needed because the macro would otherwise split its
    // argument at the comma between the template arguments.
    ASSERT_EQ((convertTable<OldCorporate_proxy, Corporate_proxy>(0)), 0) << raisedText();
    EXPECT_EQ(single("SELECT COUNT(*) FROM corporate0"), "0");
    // The corporate reader would have made a model list and two class records.
    EXPECT_EQ(single("SELECT COUNT(*) FROM modell0"), "0");
    // Class records go into the same table that the "controlc0" case of the big test converts;
    // here that table has no dump, so a row could only come from the corporate reader.
    EXPECT_EQ(single("SELECT COUNT(*) FROM controlc0"), "0");
    // Catches a reader that ran without storing anything: the objects it created would raise the
    // count even with all three tables empty.
    EXPECT_EQ(createdObjectLevels().count(), created);
}

// Derives from ReaderTest directly, not from RowReadersTest, whose SetUp would already have
// created "user0" with its default key.
class UserNamesTest : public ReaderTest {};

// Shows that the names used for creators and the stored rows follow different rules: the lookup
// keeps one name for an identifier, the last one read, while the table keeps each row.
TEST_F(UserNamesTest, TheLaterRowOfOneIdGivesTheName) {
    // A table without a key, so that both rows are inserted.
    createTable("user0", &User_proxy::describeColumns, false);
    const OBID user = dumpedId("User");
    // A second user whose row lies between the two rows of the first, to show that the later name
    // replaces only the one with the same identifier.
    const OBID other = dumpedId("User");
    DumpFile dump;
    // The order of the three records is what the test is about: "first" and "second" belong to the
    // same user, and swapping them would swap the expected name.
    dump.record(DumpRecord().obid(user).string("first").obid(OBID::nil()));
    dump.record(DumpRecord().obid(other).string("other").obid(OBID::nil()));
    dump.record(DumpRecord().obid(user).string("second").obid(OBID::nil()));
    writeDump("user0", dump);
    ASSERT_EQ((convertTable<OldUser_proxy, User_proxy>(0)), 0) << raisedText();
    // The lookup is static and is filled by the conversion just run, so it can be asked only
    // afterwards. It takes the identifier in the form that runId gives, not the dumped one.
    EXPECT_EQ(OldUser_proxy::userName(runId(user)), String("second"));
    EXPECT_EQ(OldUser_proxy::userName(runId(other)), String("other"));
    // The name is found whatever table id the asking identifier carries.
    EXPECT_EQ(OldUser_proxy::userName(withExtra(runId(user), 12)), String("second"));
    // All three rows are in the table, in dump order: the later row did not overwrite or remove
    // the earlier one.
    EXPECT_EQ(query("SELECT c_name FROM user0 ORDER BY rowid"), (std::vector<std::string>{"first", "other", "second"}));
}

// Needs no fixture, since it converts nothing and reads no table; a lookup that finds nothing has
// to work without either.
TEST(UserName, IsEmptyForNilAndUnknownIds) {
    // Nil is the ordinary case of a version without a creator, as in the second row of "groupv7".
    EXPECT_EQ(OldUser_proxy::userName(OBID::nil()), String());
    // An identifier just made, for which this test converted no user row. The answer is an empty
    // string, which is what lets a version row with an unknown creator be converted without an
    // error.
    EXPECT_EQ(OldUser_proxy::userName(dumpedId("User")), String());
}

}  // namespace
}  // namespace old_row_readers_test
}  // namespace readertest
