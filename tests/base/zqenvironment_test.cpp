// The configuration: sources and their precedence under the modes, the line grammar,
// per-tool look-ups, sets that reach the process environment, reload and save. Every test
// runs over real files in a temporary directory with the "ZQ_" process variables cleared.
#include "base/ZQEnvironment.h"

#include "base/Environ.h"
#include "base/KeyNames.h"
#include "base/ZQHost.h"
#include "tests/base/EnvironmentGuard.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace zqenvironment_test {

namespace {

using ProcessVariables = std::vector<std::pair<const char*, const char*>>;

class ZQEnvironmentTest : public ::testing::Test {
protected:
    // Starts from a known environment. The two spellings of the user file variable do not begin
    // with "ZQ_" and need their own lines. ZQ_HOME stays unset until a test calls useTestHome, and
    // etc is created here so that writeInstallation has a directory to write into.
    void SetUp() override {
        guard.unsetAllBeginning("ZQ_");
        guard.unset("ZORQUELUSERENV");
        guard.set("ZorquelUserEnv", userFile());
        std::filesystem::create_directories(home() + "/etc");
    }

    std::string home() const { return dir.file("home"); }
    // Only a path: the file does not exist until writeUser is called or a save creates it.
    std::string userFile() const { return dir.file("user.txt"); }
    std::string installationFile() const { return home() + "/etc/zqenv.zqenv"; }

    void useTestHome() { guard.set("ZQ_HOME", home()); }
    void writeInstallation(const std::string& text) const { dir.write("home/etc/zqenv.zqenv", text); }
    void writeUser(const std::string& text) const { dir.write("user.txt", text); }

    // Declared before the guard and therefore destroyed after it: the directory is still there
    // while the guard is being destroyed.
    testsupport::TempDir dir;
    testsupport::EnvironmentGuard guard;
};

// ---- the merged result of the sources ----

struct LoadCase {
    // Becomes part of the test name, so it must be unique within the suite and hold only letters,
    // digits and underscores.
    const char* title;
    ProcessVariables process;  // set before loading; ZQ_HOME names the test home
    const char* installation;  // null: no installation file
    const char* user;          // null: no per-user file
    const char* name;          // the variable looked up
    const char* value;         // null: the variable must be absent
    // Compared only when a value is expected; rows with a null value carry RW as a filler.
    int mode;
};

class LoadTest : public ZQEnvironmentTest, public ::testing::WithParamInterface<LoadCase> {};

// Puts the sources of one row in place, loads a fresh environment and checks the one variable the
// row names. The sources must be written before reload, which is when they are read.
TEST_P(LoadTest, MergedTableHoldsTheExpectedVariable) {
    const LoadCase& c = GetParam();
    useTestHome();
    for (const auto& [name, value] : c.process) guard.set(name, value);
    if (c.installation != nullptr) writeInstallation(c.installation);
    if (c.user != nullptr) writeUser(c.user);

    ZQUBEnvironment environment;
    environment.reload();
    const ZQVar* var = environment.getVar(c.name);

    if (c.value == nullptr) {
        // The streamed text is evaluated only when the expectation fails, that is when var is not
        // null, so the dereference does no harm on the passing path.
        EXPECT_EQ(var, nullptr) << var->value();
        return;
    }
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->value(), c.value);
    EXPECT_EQ(var->mode(), c.mode) << ZQVar::modeText(var->mode());
    // Loading leaves the flag at 0, whatever the source; a set by the program raises it.
    EXPECT_EQ(var->modified(), 0);
}

// A line whose first 511 characters end just before "ZQ_b=1": the rest is a line of its own.
const std::string kLongLine = "ZQ_a=" + std::string(506, 'x') + "ZQ_b=1\n";

constexpr int RW = ZQVar::RW;
constexpr int RO = ZQVar::RO;
constexpr int PW = ZQVar::PW;
constexpr int PO = ZQVar::PO;

// The first rows cover the defaults and the line grammar, the later ones precedence. With ZQ_DBMS
// set to "sqlany;PW", an installation line does not replace it, nor does a user line marked RW or
// RO, but a user line marked PW or PO does. An RO value holds against whatever is read after it:
// "env;RO" in the process stays over "file;PW" in the installation file. Without a mode the
// trailing blanks of a value go; before ";RO" they stay.
INSTANTIATE_TEST_SUITE_P(
    Sources, LoadTest,
    ::testing::Values(
        LoadCase{"builtInDefault", {}, nullptr, nullptr, "ZQ_orb_timeout", "60000", RW},
        LoadCase{"builtInPerTool", {}, nullptr, nullptr, "ZQ_max_missed_heartbeats__server", "12", RW},
        LoadCase{"graphicalToolKeysHaveNoDefault", {}, nullptr, nullptr, "ZQ_zoom", nullptr, RW},
        LoadCase{"installationOverDefault", {}, "ZQ_orb_timeout=5\n", nullptr, "ZQ_orb_timeout", "5", RW},
        LoadCase{"roKeepsBlanksBeforeTheMode", {}, "ZQ_dbms=sqlany  ;RO\n", nullptr, "ZQ_dbms", "sqlany  ", RO},
        LoadCase{"noModeDropsTrailingBlanks", {}, "ZQ_dbms=sqlany \t \n", nullptr, "ZQ_dbms", "sqlany", RW},
        LoadCase{"blanksAndTabsAroundTheParts", {}, "  ZQ_dbms\t=\t sqlany; PW\n", nullptr, "ZQ_dbms", "sqlany", PW},
        LoadCase{"emptyValue", {}, "ZQ_dbms=\n", nullptr, "ZQ_dbms", "", RW},
        LoadCase{"noEqualsIsIgnored", {}, "ZQ_dbms sqlany\n", nullptr, "ZQ_dbms", nullptr, RW},
        LoadCase{"leadingEqualsIsIgnored", {}, "=ZQ_dbms=x\n", nullptr, "ZQ_dbms", nullptr, RW},
        LoadCase{"hashComment", {}, "#ZQ_dbms=x\n", nullptr, "ZQ_dbms", nullptr, RW},
        LoadCase{"percentComment", {}, "%ZQ_dbms=x\n", nullptr, "ZQ_dbms", nullptr, RW},
        LoadCase{"blankBeforeHashIsRejected", {}, " #ZQ_dbms=x\n", nullptr, "ZQ_dbms", nullptr, RW},
        LoadCase{"lowerCasePrefixIsNotStored", {}, "zq_dbms=x\n", nullptr, "zq_dbms", nullptr, RW},
        LoadCase{"upperCaseNameIsNormalised", {}, "ZQ_DBMS=x\n", nullptr, "ZQ_dbms", "x", RW},
        LoadCase{"unknownModeIsRW", {}, "ZQ_dbms=x;ZZ\n", nullptr, "ZQ_dbms", "x", RW},
        LoadCase{"lowerCaseModeIsRW", {}, "ZQ_dbms=x;ro\n", nullptr, "ZQ_dbms", "x", RW},
        LoadCase{"crlfLine", {}, "ZQ_dbms=x\r\n", nullptr, "ZQ_dbms", "x", RW},
        LoadCase{"crlfLineWithMode", {}, "ZQ_dbms=x;RO\r\n", nullptr, "ZQ_dbms", "x", RO},
        LoadCase{"byteAbove127EndsTheName", {}, "ZQ_db\xe9=x\n", nullptr, "ZQ_db", nullptr, RW},
        LoadCase{"laterLineWins", {}, "ZQ_dbms=a\nZQ_dbms=b\n", nullptr, "ZQ_dbms", "b", RW},
        LoadCase{"roLineHolds", {}, "ZQ_dbms=a;RO\nZQ_dbms=b;PW\n", nullptr, "ZQ_dbms", "a", RO},
        LoadCase{"pieceAfter511CharactersIsALine", {},
                 kLongLine.c_str(),
                 nullptr, "ZQ_b", "1", RW},
        LoadCase{"userOverInstallation", {}, "ZQ_dbms=a\n", "ZQ_dbms=b\n", "ZQ_dbms", "b", RW},
        LoadCase{"pwProcessVariableOverInstallationRW", {{"ZQ_DBMS", "sqlany;PW"}}, "ZQ_dbms=oracle\n", nullptr, "ZQ_dbms", "sqlany", PW},
        LoadCase{"pwProcessVariableOverInstallationRO", {{"ZQ_DBMS", "sqlany;PW"}}, "ZQ_dbms=oracle;RO\n", nullptr, "ZQ_dbms", "sqlany", PW},
        LoadCase{"pwProcessVariableOverUserRW", {{"ZQ_DBMS", "sqlany;PW"}}, nullptr, "ZQ_dbms=oracle\n", "ZQ_dbms", "sqlany", PW},
        LoadCase{"pwProcessVariableOverUserRO", {{"ZQ_DBMS", "sqlany;PW"}}, nullptr, "ZQ_dbms=oracle;RO\n", "ZQ_dbms", "sqlany", PW},
        LoadCase{"userPWOverPwProcessVariable", {{"ZQ_DBMS", "sqlany;PW"}}, nullptr, "ZQ_dbms=oracle;PW\n", "ZQ_dbms", "oracle", PW},
        LoadCase{"userPOOverPwProcessVariable", {{"ZQ_DBMS", "sqlany;PW"}}, nullptr, "ZQ_dbms=oracle;PO\n", "ZQ_dbms", "oracle", PO},
        LoadCase{"userPOOverPwBase", {}, "ZQ_dbms=base;PW\n", "ZQ_dbms=user;PO\n", "ZQ_dbms", "user", PO},
        LoadCase{"pwBaseOverUserRW", {}, "ZQ_dbms=base;PW\n", "ZQ_dbms=user;RW\n", "ZQ_dbms", "base", PW},
        LoadCase{"roProcessVariableHolds", {{"ZQ_DBMS", "env;RO"}}, "ZQ_dbms=file;PW\n", nullptr, "ZQ_dbms", "env", RO},
        LoadCase{"processVariableInMixedCase", {{"ZQ_DbMs", "x"}}, nullptr, nullptr, "ZQ_dbms", "x", RW},
        LoadCase{"processVariableWithLowerCasePrefix", {{"zq_dbms", "x"}}, nullptr, nullptr, "ZQ_dbms", nullptr, RW}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.title; });

// SetUp has cleared ZQ_HOME and no file is written, so nothing but the default can supply the
// home.
TEST_F(ZQEnvironmentTest, WithoutSourcesTheHomeIsTheBuiltInDefault) {
    ZQUBEnvironment environment;
    environment.reload();
    const ZQVar* home = environment.getVar("ZQ_home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->value(), "/opt/orvane-vantrel");
    EXPECT_EQ(home->mode(), ZQVar::RW);
    EXPECT_EQ(ZQBaseEnvPart::defaultHome(), std::string("/opt/orvane-vantrel"));
}

TEST_F(ZQEnvironmentTest, TheProcessVariableNamesTheHome) {
    useTestHome();
    writeInstallation("ZQ_dbms=from-home\n");
    ZQUBEnvironment environment;
    // The user file is absent here; one file that opens is enough for a result of 0.
    EXPECT_EQ(environment.reload(), 0);
    EXPECT_EQ(environment.getVar("ZQ_home")->value(), home().c_str());
    EXPECT_EQ(environment.getVar("ZQ_dbms")->value(), "from-home");
}

TEST_F(ZQEnvironmentTest, AHomeFromTheUserFileLocatesTheInstallationFile) {
    writeInstallation("ZQ_dbms=from-home\n");
    // ZQ_HOME is not set in this test. The installation file can be found only if the user file's
    // ZQ_home is known before the installation path is formed.
    writeUser("ZQ_home=" + home() + "\n");
    ZQUBEnvironment environment;
    environment.reload();
    ASSERT_NE(environment.getVar("ZQ_dbms"), nullptr);
    EXPECT_EQ(environment.getVar("ZQ_dbms")->value(), "from-home");
}

TEST_F(ZQEnvironmentTest, ALongLineIsReadInPiecesOf511Characters) {
    useTestHome();
    // The first piece holds "ZQ_a=" (5 characters) and 506 of the x's, 511 in all. The other 94
    // form a second line, which has no equals sign and is ignored.
    writeInstallation("ZQ_a=" + std::string(600, 'x') + "\n");
    ZQUBEnvironment environment;
    environment.reload();
    ASSERT_NE(environment.getVar("ZQ_a"), nullptr);
    EXPECT_EQ(environment.getVar("ZQ_a")->value(), std::string(506, 'x').c_str());
}

// ---- names and tools ----

TEST_F(ZQEnvironmentTest, NamesAfterTheExactPrefixMatchInAnyCase) {
    useTestHome();
    ZQUBEnvironment environment;
    environment.reload();
    const ZQVar* home = environment.getVar("ZQ_home");
    ASSERT_NE(home, nullptr);
    // Compares pointers: the spellings reach the same stored variable, not merely one of equal
    // value.
    EXPECT_EQ(environment.getVar("ZQ_HOME"), home);
    EXPECT_EQ(environment.getVar("ZQ_HoMe"), home);
    // The prefix itself must be written "ZQ_" exactly; only the part after it is free in case.
    EXPECT_EQ(environment.getVar("zq_home"), nullptr);
    EXPECT_EQ(environment.getVar("Zq_home"), nullptr);
}

TEST_F(ZQEnvironmentTest, ToolLookUpsTryTheToolVariantFirst) {
    ZQUBEnvironment environment;
    environment.reload();
    // A tool look-up tries name, two underscores and tool first, then the plain name. The server
    // has a variant of its own with 300; the broker, an unlisted tool and an empty tool name fall
    // back to the general 60.
    struct {
        const char* tool;
        const char* expected;
    } cases[] = {{"server", "300"}, {"broker", "60"}, {"editor", "60"}, {"", "60"}};
    for (const auto& c : cases) {
        const ZQVar* var = environment.getVar("ZQ_heartbeat_interval", c.tool);
        ASSERT_NE(var, nullptr) << c.tool;
        EXPECT_EQ(var->value(), c.expected) << c.tool;
    }
    // Neither the server's variant nor the plain variable exists, so the fallback ends in null.
    EXPECT_EQ(environment.getVar("ZQ_dbms", "server"), nullptr);
}

TEST_F(ZQEnvironmentTest, KeyNamesAreInTheirNormalForm) {
    std::set<std::string> distinct;
    for (const char* key : ZQKey::all) {
        // Variables are stored under normalised names, so a key constant must come through
        // normalise unchanged to match the stored spelling.
        EXPECT_EQ(ZQEnvironment::normalise(key), key);
        distinct.insert(key);
    }
    // Two equal keys would collapse into one entry of the set and make it smaller than the list.
    EXPECT_EQ(distinct.size(), ZQKey::all.size());
}

// ---- sets ----

TEST_F(ZQEnvironmentTest, ASetOfAnROVariableIsRefused) {
    useTestHome();
    writeInstallation("ZQ_dbms=sqlany  ;RO\n");
    ZQUBEnvironment environment;
    environment.reload();

    // Even the PW mode does not override RO. The refusal leaves value, mode flag and process
    // environment as they were, which the next three lines check.
    EXPECT_EQ(environment.set("ZQ_dbms", "oracle", ZQVar::PW), -1);
    EXPECT_EQ(environment.getVar("ZQ_dbms")->value(), "sqlany  ");
    EXPECT_EQ(environment.getVar("ZQ_dbms")->modified(), 0);
    EXPECT_EQ(std::getenv("ZQ_DBMS"), nullptr);
}

TEST_F(ZQEnvironmentTest, ASetReplacesAPWVariableAndReachesTheProcessEnvironment) {
    // Loaded as PW from the process environment, yet the program's own set below may replace it;
    // an RO value would be refused.
    guard.set("ZQ_DBMS", "first;PW");
    ZQUBEnvironment environment;
    environment.reload();

    // The mixed-case name is normalised to ZQ_dbms in the table and written in capitals, ZQ_DBMS,
    // to the process environment.
    EXPECT_EQ(environment.set("ZQ_Dbms", "sqlany", ZQVar::PW), 0);
    const ZQVar* var = environment.getVar("ZQ_dbms");
    EXPECT_EQ(var->value(), "sqlany");
    EXPECT_EQ(var->modified(), 1);
    // The set is recorded in the user part as well as in the merged table.
    EXPECT_EQ(environment.userPart().getVar("ZQ_dbms")->value(), "sqlany");
    ASSERT_NE(std::getenv("ZQ_DBMS"), nullptr);
    // The mode travels with the value after a semicolon, so a process that loads this variable
    // gets PW back and not the default RW.
    EXPECT_STREQ(std::getenv("ZQ_DBMS"), "sqlany;PW");

    ZQUBEnvironment child;  // what a child process inheriting the environment reads
    child.reload();
    EXPECT_EQ(child.getVar("ZQ_dbms")->value(), "sqlany");
    EXPECT_EQ(child.getVar("ZQ_dbms")->mode(), ZQVar::PW);
}

TEST_F(ZQEnvironmentTest, SetIntAndToolSetsNameTheirVariables) {
    ZQUBEnvironment environment;
    environment.reload();
    EXPECT_EQ(environment.setInt("ZQ_orb_report", -3, ZQVar::RW), 0);
    EXPECT_EQ(environment.getVar("ZQ_orb_report")->value(), "-3");
    // Stores a variable of its own, ZQ_orb_report__broker. The general value stays at -3, and that
    // is what the server's look-up below still finds.
    EXPECT_EQ(environment.setIntForTool("ZQ_orb_report", "broker", 7, ZQVar::RW), 0);
    EXPECT_EQ(environment.setForTool("ZQ_protocol", "lockcallback", "tcp", ZQVar::PW), 0);

    EXPECT_EQ(environment.getVar("ZQ_orb_report", "broker")->value(), "7");
    EXPECT_EQ(environment.getVar("ZQ_orb_report", "server")->value(), "-3");
    EXPECT_EQ(environment.getVar("ZQ_protocol__lockcallback")->value(), "tcp");
    // The tool suffix is put in capitals together with the name.
    EXPECT_STREQ(std::getenv("ZQ_PROTOCOL__LOCKCALLBACK"), "tcp;PW");
}

TEST_F(ZQEnvironmentTest, SetVarFollowsTheModeTable) {
    // The existing mode and the restricted flag decide: RW gives way in both cases, PW only when
    // restricted is false, RO and PO in neither. The mode of the new value plays no part here; it
    // is RO in each row.
    struct {
        int existing;
        bool restricted;
        bool accepted;
    } cases[] = {
        {RW, true, true},   {RW, false, true},  {RO, true, false}, {RO, false, false},
        {PW, true, false},  {PW, false, true},  {PO, true, false}, {PO, false, false},
    };
    for (const auto& c : cases) {
        // A fresh table for each row, so that the outcome of one cannot affect the next. The file
        // is not created and not read; the table only needs a name.
        ZQFileEnvironment table(PathName(dir.file("none.txt").c_str()));
        // With no variable of that name yet, even a restricted set is accepted, whatever mode it
        // brings.
        ASSERT_NE(table.setVar("ZQ_x", "old", c.existing, true), nullptr);
        ZQVar* result = table.setVar("ZQ_x", "new", ZQVar::RO, c.restricted);
        EXPECT_EQ(result != nullptr, c.accepted) << c.existing << " " << c.restricted;
        EXPECT_EQ(table.getVar("ZQ_x")->value(), c.accepted ? "new" : "old");
        // Value and mode change together or not at all.
        EXPECT_EQ(table.getVar("ZQ_x")->mode(), c.accepted ? ZQVar::RO : c.existing);
    }
}

TEST_F(ZQEnvironmentTest, LinesWithoutThePrefixAreNotStored) {
    ZQFileEnvironment table(PathName(dir.file("none.txt").c_str()));
    // The prefix alone leaves an empty name and is refused like a name with a foreign prefix.
    EXPECT_EQ(table.setFromLine("ZQ_=x", true), nullptr);
    EXPECT_EQ(table.setFromLine("PATH=/bin", true), nullptr);
    EXPECT_EQ(table.count(), 0u);
}

// ---- reload ----

struct ReloadCase {
    const char* title;
    bool installation;
    bool user;
    int expected;
};

class ReloadTest : public ZQEnvironmentTest, public ::testing::WithParamInterface<ReloadCase> {};

// Tries the four combinations of present and absent files. A result of -1 tells only that no file
// opened: the built-in defaults and process variables are loaded all the same, as the tests
// without files show.
TEST_P(ReloadTest, FailsOnlyWhenNeitherFileOpens) {
    useTestHome();
    if (GetParam().installation) writeInstallation("ZQ_dbms=x\n");
    if (GetParam().user) writeUser("ZQ_dbms=y\n");
    ZQUBEnvironment environment;
    EXPECT_EQ(environment.reload(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ReloadTest,
                         ::testing::Values(ReloadCase{"both", true, true, 0},
                                           ReloadCase{"installationOnly", true, false, 0},
                                           ReloadCase{"userOnly", false, true, 0},
                                           ReloadCase{"neither", false, false, -1}),
                         [](const ::testing::TestParamInfo<ReloadCase>& info) {
                             return info.param.title;
                         });

TEST_F(ZQEnvironmentTest, ReloadDropsUnsavedSetsButNotTheProcessEnvironment) {
    useTestHome();
    writeInstallation("ZQ_dbms=file\n");
    ZQUBEnvironment environment;
    environment.reload();
    ASSERT_EQ(environment.set("ZQ_masterserver", "m1", ZQVar::RW), 0);
    ASSERT_EQ(environment.set("ZQ_dbms", "set", ZQVar::RW), 0);
    // The sets above also wrote these process variables, and reload reads the process environment
    // as a source. Left in place, they would bring back the values that the test expects to be
    // gone.
    guard.unset("ZQ_MASTERSERVER");
    guard.unset("ZQ_DBMS");

    EXPECT_EQ(environment.reload(), 0);
    EXPECT_EQ(environment.getVar("ZQ_masterserver"), nullptr);
    // The installation file supplies the value again, with the modified flag back at 0.
    EXPECT_EQ(environment.getVar("ZQ_dbms")->value(), "file");
    EXPECT_EQ(environment.getVar("ZQ_dbms")->modified(), 0);
}

TEST_F(ZQEnvironmentTest, TheProjectHomeHoldsAnInstallationFile) {
    const char* source = std::getenv("STRATMIG_SOURCE_DIR");
    // The test needs the project's own home directory, which it can find only through this
    // variable.
    if (source == nullptr) GTEST_SKIP() << "run through CTest";
    guard.set("ZQ_HOME", std::string(source) + "/home");
    ZQUBEnvironment environment;
    EXPECT_EQ(environment.reload(), 0);  // the user file is absent
    ASSERT_NE(environment.getVar("ZQ_imphost"), nullptr);
    EXPECT_EQ(environment.getVar("ZQ_imphost")->value(), "localhost");
}

// ---- save ----

TEST_F(ZQEnvironmentTest, SaveWritesTheSetVariablesIntoTheUserFileInNameOrder) {
    useTestHome();
    writeInstallation("ZQ_dbms=installation\n");
    writeUser("ZQ_zeta=z;RO\nZQ_keep=file;PW\n# a comment\nZQ_alpha=a\n");
    ZQUBEnvironment environment;
    environment.reload();
    ASSERT_EQ(environment.set("ZQ_mid", "m", ZQVar::PW), 0);
    // Accepted in memory, since the program may replace a PW value, but the PW line in the user
    // file holds against this RW value when the save merges the two.
    ASSERT_EQ(environment.set("ZQ_keep", "program", ZQVar::RW), 0);

    // The file is rewritten, not appended to: the names come out sorted, the comment line is gone
    // and each mode has become RW. ZQ_dbms stays out because it came from the installation file
    // and was not set by the program.
    EXPECT_EQ(environment.save(), 0);
    EXPECT_EQ(testsupport::TempDir::read(userFile()),
              "ZQ_alpha=a;RW\nZQ_keep=file;RW\nZQ_mid=m;RW\nZQ_zeta=z;RW\n");
}

TEST_F(ZQEnvironmentTest, SaveWithoutAUserFileWritesOnlyTheSetVariables) {
    ZQUBEnvironment environment;
    environment.reload();
    // The only variable to be set; the defaults in the merged table must not leak into the saved
    // file.
    ASSERT_EQ(environment.setInt("ZQ_orb_report", 30, ZQVar::RW), 0);
    // The user file does not exist yet, so the save creates it.
    EXPECT_EQ(environment.save(), 0);
    EXPECT_EQ(testsupport::TempDir::read(userFile()), "ZQ_orb_report=30;RW\n");
}

TEST_F(ZQEnvironmentTest, SaveFailsWhenTheUserFileCannotBeWritten) {
    // Replaces the path given in SetUp by one whose directories do not exist. The save does not
    // create them and reports -1, while the set before it still succeeds.
    guard.set("ZorquelUserEnv", dir.file("missing/dir/user.txt"));
    ZQUBEnvironment environment;
    environment.reload();
    ASSERT_EQ(environment.set("ZQ_dbms", "x", ZQVar::RW), 0);
    EXPECT_EQ(environment.save(), -1);
}

// ---- files and tables ----

TEST_F(ZQEnvironmentTest, ReadFileOfAMissingFileFails) {
    ZQFileEnvironment table(PathName(dir.file("absent.txt").c_str()));
    // A single table reports its own missing file, unlike the combined environment, where the
    // other file can make up for it.
    EXPECT_EQ(table.reload(), -1);
    EXPECT_EQ(table.count(), 0u);
}

TEST_F(ZQEnvironmentTest, WriteFileWritesEveryVariableAsRW) {
    ZQFileEnvironment table(PathName(dir.file("none.txt").c_str()));
    table.setVar("ZQ_b", "2", ZQVar::PO, true);
    // Normalised to ZQ_b_, a different variable from ZQ_b, which sorts before it as the shorter of
    // the two.
    table.setVar("ZQ_B_", "3", ZQVar::RO, true);
    // The trailing blank is written out before ";RW", and a value followed by a mode keeps its
    // blanks when the line is read.
    table.setVar("ZQ_a", "1 ", ZQVar::PW, true);
    PathName out(dir.file("out.txt").c_str());
    EXPECT_EQ(table.writeFile(out), 0);
    EXPECT_EQ(testsupport::TempDir::read(out.fullName()), "ZQ_a=1 ;RW\nZQ_b=2;RW\nZQ_b_=3;RW\n");
}

TEST_F(ZQEnvironmentTest, CopiesOwnTheirVariablesAndTheIteratorVisitsEachOnce) {
    ZQFileEnvironment table(PathName(dir.file("none.txt").c_str()));
    for (const char* name : {"ZQ_one", "ZQ_two", "ZQ_three", "ZQ_four", "ZQ_five"}) {
        table.setVar(name, name, ZQVar::RW, true);
    }
    ZQFileEnvironment copy(table);
    // Changing the copy must leave the original's value alone, so the variables have to be
    // duplicated and not shared; the comparison of pointers below checks the same for an untouched
    // one.
    copy.setVar("ZQ_one", "changed", ZQVar::RW, true);

    EXPECT_EQ(table.getVar("ZQ_one")->value(), "ZQ_one");
    EXPECT_NE(copy.getVar("ZQ_two"), table.getVar("ZQ_two"));
    std::set<std::string> seen;
    ZQEnvIter walk(copy);
    for (const ZQVar* var = walk.first(); var != nullptr; var = walk.next()) {
        // insert reports false for a name seen before, which catches a variable visited twice; the
        // count after the loop catches one left out. The order of the visit is not checked.
        EXPECT_TRUE(seen.insert(var->name().chars()).second) << var->name();
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(walk.current(), nullptr);
}

// ---- the per-user file ----

TEST_F(ZQEnvironmentTest, TheUserFileIsNamedByTheProcessVariable) {
    EXPECT_STREQ(ZQUserEnvPart::userFile().fullName(), userFile().c_str());
    guard.unset("ZorquelUserEnv");
    // With the mixed-case spelling gone, the spelling in capitals is used in its place.
    guard.set("ZORQUELUSERENV", dir.file("upper.txt"));
    EXPECT_STREQ(ZQUserEnvPart::userFile().fullName(), dir.file("upper.txt").c_str());
}

TEST_F(ZQEnvironmentTest, WithoutTheProcessVariableTheUserFileIsInTheHomeDirectory) {
    // SetUp has already cleared the spelling in capitals, so neither variable is left and the
    // default path applies.
    guard.unset("ZorquelUserEnv");
    std::string expected = std::string(ZQ_Host::homeDirectory()) + "/ZorquelUserEnv.txt";
    EXPECT_STREQ(ZQUserEnvPart::userFile().fullName(), expected.c_str());
}

// ---- the global instance ----

TEST_F(ZQEnvironmentTest, TheInstanceIsLoadedOnFirstUseAndAppliesTheLocale) {
    // These must be in place before the first call of instance, which loads the environment and
    // copies them to LC_CTYPE and LC_COLLATE. The second names a locale that cannot be set, to
    // show that the failure leaves the collation as it was.
    guard.set("ZQ_LC_CTYPE", "C.UTF-8");
    guard.set("ZQ_LC_COLLATE", "xx_NOWHERE.none");
    guard.unset("LC_CTYPE");
    guard.unset("LC_COLLATE");
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    std::string collateBefore = std::setlocale(LC_COLLATE, nullptr);
    // Takes the current instance out without destroying it, so that the next call of instance has
    // to build a new one.
    ZQUBEnvironment* previous = ZQUBEnvironment::setInstance(nullptr);

    ZQUBEnvironment* global = ZQUBEnvironment::instance();
    EXPECT_EQ(ZQUBEnvironment::instance(), global);
    EXPECT_EQ(global->getVar("ZQ_orb_timeout")->value(), "60000");
    EXPECT_STREQ(std::getenv("LC_CTYPE"), "C.UTF-8");
    // The process variable is written even though the locale itself cannot be applied.
    EXPECT_STREQ(std::getenv("LC_COLLATE"), "xx_NOWHERE.none");
    std::string ctype = std::setlocale(LC_CTYPE, nullptr);
    std::string collate = std::setlocale(LC_COLLATE, nullptr);

    // setInstance hands back the instance it replaces, and the caller then owns it, hence the
    // delete.
    EXPECT_EQ(ZQUBEnvironment::setInstance(previous), global);
    delete global;
    // The locale belongs to the whole process. It is reset before the last checks, which therefore
    // use the copies taken above.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(ctype, "C.UTF-8");
    EXPECT_EQ(collate, collateBefore);  // the host has no such locale
}

}  // namespace

}  // namespace zqenvironment_test
