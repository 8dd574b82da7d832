// SQL templates: finding and reading template files (comments, CRLF, a last line without a
// line end), configuration and caller variables, expansion failures, the commands "invoke",
// "log", "versionInfo", "sqlQuote" and "sqlName", runTemplate over a recording engine, and
// the installation's connection hooks.
#include "database/DatabaseTemplate.h"

#include "base/Banner.h"
#include "base/ExceptionHandler.h"
#include "base/Location.h"
#include "base/MessageTemplate.h"
#include "base/PathName.h"
#include "base/QZList.h"
#include "base/ZQEnvironment.h"
#include "base/ZQ_PathName.h"
#include "database/Database.h"
#include "tests/base/EnvironmentGuard.h"
#include "tests/database/RecordingEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace database_template_test {

namespace {

using testdb::RecordingEngine;
using Texts = std::vector<std::string>;

// The message stack is shared by all tests in the program, so the fixture clears it before and
// after each one; otherwise a leftover message would upset the exact counts and lists compared
// below.
ExceptionHandler& stack() {
    return ExceptionHandler::instance();
}

// The stack, oldest first, as "number:text".
Texts entries() {
    return testdb::stackEntries();
}

// Puts a list holding this one root in place of the search list, so that a look-up finds a test's
// own templates and not those of the installation.
void useHomeRoot(const std::string& root) {
    QZList<Location> roots;
    roots.append(new Location(String(root.c_str())));
    ZQ_PathName::setSearchList(roots);
}

// An empty ZQ_HOME counts as unset. In that case STRATMIG_SOURCE_DIR must be set, because a
// std::string cannot be built from a null pointer.
std::string installationHome() {
    const char* home = std::getenv("ZQ_HOME");
    if (home != nullptr && *home != '\0') return home;
    return std::string(std::getenv("STRATMIG_SOURCE_DIR")) + "/home";
}

// Captures the log stream while it lives.
class LogCapture {
public:
    // The members are initialised in the order of their declaration, so text_ exists before its
    // buffer is handed to std::clog. The call to rdbuf returns the previous buffer, which saved_
    // keeps for the destructor.
    LogCapture() : saved_(std::clog.rdbuf(text_.rdbuf())) {}
    // This body runs before text_ is destroyed, so std::clog never points at a dead buffer.
    // Captures that overlap must end in reverse order, or an older one would be put back too late.
    ~LogCapture() { std::clog.rdbuf(saved_); }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* saved_;
};

// Fixture for tests that write their own templates under dir_, expand or run them, and then
// compare the text, the message stack and the statements recorded by the engine.
class DatabaseTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before a test builds a Database, which gets its handler while it is being
        // constructed.
        RecordingEngine::install();
        RecordingEngine::instance().reset();
        stack().clear();
    }
    void TearDown() override {
        Database::setConnected(nullptr);
        // dir_ is a member and is removed only after TearDown, so the search list stops naming the
        // temporary directory while that directory still exists.
        useHomeRoot(installationHome());
        stack().clear();
    }

    // Writes the files (names relative to the temporary directory) and makes the directory
    // the only home root. Every file must be written before the first look-up.
    void install(const std::map<std::string, std::string>& files) {
        for (const auto& [name, bytes] : files) {
            // Names may hold subdirectories, so the parent is made first. A name such as
            // "templates/dir.dbt/inside" thereby turns dir.dbt itself into a directory, which the
            // test of an unreadable template relies on.
            std::filesystem::create_directories(std::filesystem::path(dir_.file(name)).parent_path());
            dir_.write(name, bytes);
        }
        useHomeRoot(dir_.path());
    }

    // Expands the template name, answering the text or "<failed>".
    std::string expanded(const char* name, const std::map<std::string, std::string>& variables = {}) {
        // Each call builds a new template object, so no variable carries over from an earlier
        // call. On failure the messages stay on the stack for the caller to look at.
        DatabaseTemplate script{String(name), String("dbt")};
        for (const auto& [variable, value] : variables) {
            script.setVariable(variable.c_str(), String(value.c_str()));
        }
        if (script.expand() != 0) return "<failed>";
        return script.text().chars();
    }

    testsupport::TempDir dir_;
};

// ---- reading ----

TEST_F(DatabaseTemplateTest, JoinsLinesDropsCommentsAndReadsALastLineWithoutLineEnd) {
    // Each kept line is followed by one blank, while comment lines and empty lines add nothing,
    // not even a blank. The last line has no line end here and still gets its blank, hence the
    // blank after "VALUES (1);".
    install({{"templates/three.dbt", "CREATE TABLE a (x int);\n# a comment\n\nINSERT INTO a VALUES (1);"},
             {"templates/ended.dbt", "first;\n#note\nsecond\n"}});
    DatabaseTemplate three{String("three"), String("dbt")};
    EXPECT_EQ(three.loaded(), 1);
    EXPECT_STREQ(three.fileName().chars(), "three.dbt");
    EXPECT_STREQ(three.text().chars(), "CREATE TABLE a (x int); INSERT INTO a VALUES (1); ");
    DatabaseTemplate ended{String("ended"), String("dbt")};
    EXPECT_STREQ(ended.text().chars(), "first; second ");
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(DatabaseTemplateTest, CrlfTemplateReadsLikeAnLfTemplate) {
    // The carriage return is dropped with the line end, so the line holding only "\r" counts as
    // empty. The last line, "c\r", has no line feed and still loses its carriage return, giving "c
    // ".
    install({{"templates/crlf.dbt", "a;\r\n# comment\r\n\r\nb;\r\nc\r"}});
    DatabaseTemplate crlf{String("crlf"), String("dbt")};
    EXPECT_STREQ(crlf.text().chars(), "a; b; c ");
}

// A text with nothing to substitute expands to itself; a backslash or a '~' anywhere goes
// through the expansion's rules.
TEST_F(DatabaseTemplateTest, ATextExpandsByTheRulesWhetherOrNotItHasSubstitutions) {
    // Read these through the C++ escapes: the second file holds \~v, where the backslash keeps the
    // '~' as plain text and disappears, and the third holds two backslashes, which become one. A
    // backslash before n stays as it is, and so does a '~' followed by a letter; only ~$v is
    // replaced.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SELECT 'a b' FROM t;\nINSERT INTO t VALUES (1);", "SELECT 'a b' FROM t; INSERT INTO t VALUES (1); "},
        {"SELECT '\\~v';", "SELECT '~v'; "},
        {"SELECT '\\\\';", "SELECT '\\'; "},
        {"SELECT '\\n';", "SELECT '\\n'; "},
        {"SELECT 'a~b';", "SELECT 'a~b'; "},
        {"SELECT '~$v';", "SELECT '7'; "},
    };
    std::map<std::string, std::string> files;
    // All cases are written in one go, as t0.dbt to t5.dbt, because the files have to exist before
    // the first look-up.
    for (size_t i = 0; i < cases.size(); ++i) files["templates/t" + std::to_string(i) + ".dbt"] = cases[i].first;
    install(files);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(expanded(("t" + std::to_string(i)).c_str(), {{"v", "7"}}), cases[i].second) << cases[i].first;
    }
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(DatabaseTemplateTest, CommentOnlyTemplateRunsNoStatement) {
    // Nothing is left after the comments and empty lines are dropped, so the script is empty;
    // running it counts as success and the engine receives no statement.
    install({{"templates/empty.dbt", "# nothing\n\n#  at all\n"}});
    Database db;
    EXPECT_EQ(runTemplate(db, "empty", "dbt", String("x")), 0);
    EXPECT_TRUE(RecordingEngine::instance().sent.empty());
}

TEST_F(DatabaseTemplateTest, MissingTemplateFailsWith110027) {
    // Even with no files the call matters, since it switches the search to an empty root. The
    // look-up happens in the constructor, so the message is on the stack before expand is ever
    // called.
    install({});
    DatabaseTemplate missing{String("nosuch"), String("dbt")};
    EXPECT_EQ(missing.loaded(), 0);
    EXPECT_STREQ(missing.text().chars(), "");
    EXPECT_EQ(entries(), Texts{"110027:The database template 'nosuch.dbt' was not found in any "
                               "templates directory."});
}

TEST_F(DatabaseTemplateTest, UnreadableTemplateFailsWithTheSystemErrorAnd10201) {
    // Writing a file below templates/dir.dbt makes dir.dbt a directory: the look-up finds the
    // name, but it cannot be read as a file. The system's error comes first on the stack, then
    // 10201 with the full path.
    install({{"templates/dir.dbt/inside", "x"}});
    DatabaseTemplate unreadable{String("dir"), String("dbt")};
    EXPECT_EQ(unreadable.loaded(), 0);
    ASSERT_EQ(stack().count(), 2);
    EXPECT_EQ(stack().at(0).severity(), SYSERR);
    EXPECT_EQ(stack().at(1).number(), 10201);
    EXPECT_EQ(std::string(stack().at(1).text().chars()),
              "The file '" + dir_.file("templates/dir.dbt") + "' cannot be opened for reading.");
}

TEST_F(DatabaseTemplateTest, TemplateFromAPathKeepsNameAndExtensionEmpty) {
    install({{"scripts/direct.sql", "DIRECT ~$v"}});
    // A PathName is opened as given, without a search through the templates directories. For that
    // reason fileName() answers the whole path here, where a template found by name answers just
    // "three.dbt".
    DatabaseTemplate direct{PathName(dir_.file("scripts/direct.sql").c_str())};
    EXPECT_EQ(direct.loaded(), 1);
    EXPECT_STREQ(direct.name().chars(), "");
    EXPECT_STREQ(direct.extension().chars(), "");
    EXPECT_EQ(std::string(direct.fileName().chars()), dir_.file("scripts/direct.sql"));
    direct.setVariable("v", 3);
    ASSERT_EQ(direct.expand(), 0);
    EXPECT_STREQ(direct.text().chars(), "DIRECT 3 ");
}

// ---- variables and expansion ----

TEST_F(DatabaseTemplateTest, EveryConfigurationVariableIsATemplateVariable) {
    install({{"templates/config.dbt", "~$ZQ_home"}});
    // The expected value is read from the environment at run time because it differs between
    // installations. The second expansion shows that a variable set by the caller hides the
    // configuration variable of the same name.
    const ZQVar* home = ZQUBEnvironment::instance()->getVar(String("ZQ_home"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(expanded("config"), std::string(home->value().chars()) + " ");
    EXPECT_EQ(expanded("config", {{"ZQ_home", "the caller's"}}), "the caller's ");
}

TEST_F(DatabaseTemplateTest, LaterSetWinsAndNumbersAreDecimal) {
    install({{"templates/vars.dbt", "~$n ~$s"}});
    DatabaseTemplate vars{String("vars"), String("dbt")};
    // Numbers are stored as decimal text, so -42 appears as "-42". Setting s again replaces its
    // first value, and asking for a name that was not set answers a null pointer.
    vars.setVariable("n", -42);
    vars.setVariable("s", String("first"));
    vars.setVariable("s", String("second"));
    ASSERT_EQ(vars.expand(), 0);
    EXPECT_EQ(vars.expanded(), 1);
    EXPECT_STREQ(vars.text().chars(), "-42 second ");
    EXPECT_STREQ(vars.variable("s")->chars(), "second");
    EXPECT_EQ(vars.variable("absent"), nullptr);
}

TEST_F(DatabaseTemplateTest, FailedExpansionPushes210048And110030AndKeepsTheText) {
    install({{"templates/bad.dbt", "x ~$nosuch"}});
    DatabaseTemplate bad{String("bad"), String("dbt")};
    // A failed expansion leaves the text as it was loaded, with ~$nosuch still in it and
    // expanded() at 0. The interpreter's error is pushed before 110030, which names the template.
    EXPECT_EQ(bad.expand(), -1);
    EXPECT_EQ(bad.expanded(), 0);
    EXPECT_STREQ(bad.text().chars(), "x ~$nosuch ");
    EXPECT_EQ(entries(), (Texts{"210048:Tcl error: can't read \"nosuch\": no such variable",
                                "110030:The database template 'bad.dbt' failed: it could not be expanded, or one of its statements failed."}));
}

// ---- invoke ----

TEST_F(DatabaseTemplateTest, InvokeExpandsAnotherTemplateWithTheOutermostVariables) {
    // The invoked text brings its own closing blank: inner.dbt gives "x db1 ", then come " post"
    // and the outer line's blank, so two blanks stand before "post". The name is given without
    // extension and may hold a subdirectory, as in sub/deep.
    install({{"templates/outer.dbt", "pre ~[invoke inner] post"},
             {"templates/inner.dbt", "x ~$databaseName"},
             {"templates/sub/deep.dbt", "deep ~$databaseName"},
             {"templates/nested.dbt", "~[invoke sub/deep]"}});
    EXPECT_EQ(expanded("outer", {{"databaseName", "db1"}}), "pre x db1  post ");
    EXPECT_EQ(expanded("nested", {{"databaseName", "db2"}}), "deep db2  ");
}

TEST_F(DatabaseTemplateTest, InvokedTemplatesShareTheInterpreter) {
    // The invocation stands first on the line, so shared exists when ~$shared is read. The set
    // command answers 7 and setter.dbt adds its blank, giving "7 "; the second 7 and the outer
    // blank make "7 7 ".
    install({{"templates/reader.dbt", "~[invoke setter]~$shared"},
             {"templates/setter.dbt", "~[set shared 7]"}});
    EXPECT_EQ(expanded("reader"), "7 7 ");
}

TEST_F(DatabaseTemplateTest, InvokeOfAMissingTemplateKeepsEarlierMessages) {
    install({{"templates/outer.dbt", "~[invoke nosuch]"}});
    // The message put here first must survive. The look-up's own 110027 does not stay as an entry
    // of its own: its text becomes the text of the Tcl error, so three entries remain, not four.
    stack().add(Message(WARNING, 1003, MessageTemplate::literal(String("earlier"))));
    EXPECT_EQ(expanded("outer"), "<failed>");
    EXPECT_EQ(entries(),
              (Texts{"1003:earlier",
                     "210048:Tcl error: ERROR [110027]: The database template 'nosuch.dbt' was not "
                     "found in any templates directory.",
                     "110030:The database template 'outer.dbt' failed: it could not be expanded, or one of its statements failed."}));
}

TEST_F(DatabaseTemplateTest, InvokeWithAnExtensionLooksForItTwice) {
    // The extension is appended to the name even when the name already ends in it, so inner.dbt is
    // not found although the file exists.
    install({{"templates/outer.dbt", "~[invoke inner.dbt]"}, {"templates/inner.dbt", "x"}});
    EXPECT_EQ(expanded("outer"), "<failed>");
    ASSERT_EQ(stack().count(), 2);
    EXPECT_NE(std::string(stack().at(0).text().chars()).find("'inner.dbt.dbt' was not found"),
              std::string::npos);
}

TEST_F(DatabaseTemplateTest, InvokeNeedsExactlyOneArgument) {
    install({{"templates/none.dbt", "~[invoke]"}, {"templates/two.dbt", "~[invoke a b]"}});
    for (const char* name : {"none", "two"}) {
        // expanded() does not clear the stack, so without this the second round would also see the
        // messages of the first.
        stack().clear();
        EXPECT_EQ(expanded(name), "<failed>");
        EXPECT_EQ(entries(), (Texts{"210048:Tcl error: wrong # args, should be: invoke <template>",
                                    "110030:The database template '" + std::string(name) +
                                        ".dbt' failed: it could not be expanded, or one of its statements failed."}));
    }
}

TEST_F(DatabaseTemplateTest, NestedFailureEndsWithTheInvokedLine) {
    // Here the invoked template exists and fails while being expanded, so it leaves its own pair
    // of messages. The outer pair follows, and its Tcl text repeats the inner error with a line
    // naming bad.dbt, which lets the chain be read from the inside out.
    install({{"templates/outer.dbt", "a ~[invoke bad] b"}, {"templates/bad.dbt", "~$nosuch"}});
    EXPECT_EQ(expanded("outer"), "<failed>");
    EXPECT_EQ(entries(),
              (Texts{"210048:Tcl error: can't read \"nosuch\": no such variable",
                     "110030:The database template 'bad.dbt' failed: it could not be expanded, or one of its statements failed.",
                     "210048:Tcl error: can't read \"nosuch\": no such variable\n"
                     "invoked template 'bad.dbt' failed",
                     "110030:The database template 'outer.dbt' failed: it could not be expanded, or one of its statements failed."}));
}

TEST_F(DatabaseTemplateTest, BreakInsideAnInvokedTemplateFailsIt) {
    // In Tcl, break ends a script with a completion code other than the one for errors. It must
    // still count as a failure of brk.dbt and must not pass out of the invocation unnoticed.
    install({{"templates/outer.dbt", "~[invoke brk]"}, {"templates/brk.dbt", "a ~[break] b"}});
    EXPECT_EQ(expanded("outer"), "<failed>");
    EXPECT_EQ(stack().at(1).number(), 110030);
    EXPECT_STREQ(stack().at(1).text().chars(), "The database template 'brk.dbt' failed: it could not be expanded, or one of its statements failed.");
}

TEST_F(DatabaseTemplateTest, InvokeOfAnAbsoluteOrHomePath) {
    // Absolute and home paths are taken as they stand, with neither a templates directory nor an
    // extension added, so scripts/abs and mine are found. The ~other case expects that the machine
    // has no user of that name.
    install({{"templates/absolute.dbt", "~[invoke " + dir_.file("scripts/abs") + "]"},
             {"templates/home.dbt", "~[invoke ~/mine]"},
             {"templates/other.dbt", "~[invoke ~other/mine]"},
             {"scripts/abs", "ABS ~$databaseName"},
             {"mine", "MINE"}});
    testsupport::EnvironmentGuard environment;
    // The interpreter resolves ~/mine through HOME, so HOME has to name the temporary directory
    // before the expansion.
    environment.set("HOME", dir_.path());
    EXPECT_EQ(expanded("absolute", {{"databaseName", "d"}}), "ABS d  ");
    EXPECT_EQ(expanded("home"), "MINE  ");
    EXPECT_EQ(expanded("other"), "<failed>");
    EXPECT_STREQ(stack().at(0).text().chars(), "Tcl error: user \"other\" doesn't exist");
}

// ---- log ----

TEST_F(DatabaseTemplateTest, LogWithoutAConnectedDatabaseWritesNothing) {
    // The log command answers an empty text whether or not it writes, so only the blanks around it
    // are left: "a ", then " b" and the closing blank.
    install({{"templates/logger.dbt", "a ~[log hello] b"}});
    LogCapture log;
    EXPECT_EQ(expanded("logger"), "a  b ");
    EXPECT_EQ(log.text(), "");
}

TEST_F(DatabaseTemplateTest, LogWhileConnectedWritesAMessageNamingTheOutermostTemplate) {
    // The braces make "hello world" one argument. Each log call yields nothing, so the two blanks
    // expected are the line ends of quiet.dbt and logger.dbt. Both log lines name logger.dbt,
    // although the second message comes from quiet.dbt.
    install({{"templates/logger.dbt", "~[log {hello world}]~[invoke quiet]"},
             {"templates/quiet.dbt", "~[log inside]"}});
    Database db;
    Database::setConnected(&db);
    LogCapture log;
    EXPECT_EQ(expanded("logger"), "  ");
    EXPECT_EQ(log.text(), "(DBMS): [000000]: logger.dbt: hello world\n"
                          "(DBMS): [000000]: logger.dbt: inside\n");
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(DatabaseTemplateTest, LogNeedsExactlyOneArgument) {
    install({{"templates/logger.dbt", "~[log]"}});
    EXPECT_EQ(expanded("logger"), "<failed>");
    EXPECT_STREQ(stack().at(0).text().chars(), "Tcl error: wrong # args, should be: log <msg>");
}

// ---- versionInfo and quoting ----

TEST_F(DatabaseTemplateTest, VersionInfoInATemplate) {
    // The key is case-sensitive: versionLabel is answered and VersionLabel is refused.
    install({{"templates/version.dbt", "~[versionInfo versionLabel]"},
             {"templates/misuse.dbt", "~[versionInfo VersionLabel]"}});
    EXPECT_EQ(expanded("version"), std::string(versionLabel().chars()) + " ");
    stack().add(Message(WARNING, 1003, MessageTemplate::literal(String("earlier"))));
    EXPECT_EQ(expanded("misuse"), "<failed>");
    ASSERT_EQ(stack().count(), 3);
    EXPECT_STREQ(stack().at(0).text().chars(), "earlier");
    // rfind with position 0 asks whether the text starts with this prefix; the rest of the message
    // is left open.
    EXPECT_EQ(std::string(stack().at(1).text().chars())
                  .rfind("Tcl error: ERROR [210067]: versionInfo takes one key", 0),
              0u)
        << "the failure's text reached the template's interpreter";
}

TEST_F(DatabaseTemplateTest, OutsideTextsAreQuotedAndASemicolonIsRefused) {
    // For o'brien"s, sqlQuote doubles the single quote and leaves the double one, and sqlName does
    // the reverse. Quoting could not protect a semicolon, because a script is cut at each one even
    // inside quotes, so such a value is refused.
    install({{"templates/quoted.dbt", "~[sqlQuote $databaseName] ~[sqlName $databaseName]"}});
    EXPECT_EQ(expanded("quoted", {{"databaseName", "o'brien\"s"}}), "'o''brien\"s' \"o'brien\"\"s\" ");
    EXPECT_EQ(expanded("quoted", {{"databaseName", "x'; DROP TABLE corporate0; --"}}), "<failed>");
    EXPECT_STREQ(stack().at(0).text().chars(),
                 "Tcl error: a text holding ';' cannot be written into a template's SQL");
}

// ---- runTemplate ----

TEST_F(DatabaseTemplateTest, RunTemplateSetsDatabaseNameAndTableNameAndRunsEachStatement) {
    install({{"templates/table.dbt",
              "CREATE TABLE ~$tableName (x int);\nINSERT INTO ~$tableName VALUES (~[sqlQuote $databaseName]);\n"}});
    Database db;
    // The last argument is set as both databaseName and tableName, so t_1 appears as a bare name
    // and as a quoted value. The semicolons only separate the statements and are not sent.
    EXPECT_EQ(runTemplate(db, "table", "dbt", String("t_1")), 0);
    EXPECT_EQ(RecordingEngine::instance().texts(),
              (Texts{"CREATE TABLE t_1 (x int) ", "INSERT INTO t_1 VALUES ('t_1') "}))
        << "a literal statement reaches the engine with a blank after its text";
}

TEST_F(DatabaseTemplateTest, DatabaseMemberRunsTheTemplateOnItself) {
    install({{"templates/table.dbt", "DELETE FROM ~$tableName;"}});
    Database db;
    EXPECT_EQ(db.runTemplate(String("table"), String("dbt"), String("t_9")), 0);
    EXPECT_EQ(RecordingEngine::instance().texts(), Texts{"DELETE FROM t_9 "});
}

TEST_F(DatabaseTemplateTest, RunTemplateStopsAtTheFirstFailingStatement) {
    install({{"templates/table.dbt", "CREATE TABLE a (x int);\nCREATE TABLE b (x int);"}});
    // The failing statement counts as sent, the one after it does not. The result is -1 and not
    // the engine's -110.
    RecordingEngine::instance().failWhenTextStartsWith("CREATE TABLE a", -110, "Table exists");
    Database db;
    EXPECT_EQ(runTemplate(db, "table", "dbt", String("t")), -1);
    EXPECT_EQ(RecordingEngine::instance().texts(), Texts{"CREATE TABLE a (x int) "});
}

TEST_F(DatabaseTemplateTest, RunTemplateFailsWithStatusMinusOneWhenMissingOrNotExpanded) {
    install({{"templates/bad.dbt", "~[error nope]"}});
    Database db;
    EXPECT_EQ(runTemplate(db, "nosuch", "dbt", String("t")), -1);
    EXPECT_EQ(db.status(), -1);
    EXPECT_EQ(stack().at(stack().count() - 1).number(), 110027);
    // Sets the status back so that the -1 checked below can only come from the second call.
    db.setStatus(0);
    EXPECT_EQ(runTemplate(db, "bad", "dbt", String("t")), -1);
    EXPECT_EQ(db.status(), -1);
    EXPECT_EQ(stack().at(stack().count() - 1).number(), 110030);
    EXPECT_TRUE(RecordingEngine::instance().sent.empty());
}

// ---- the installation's hooks ----

TEST_F(DatabaseTemplateTest, InstallationConnectionHooksLoadAndExpandToNothing) {
    useHomeRoot(installationHome());
    for (const char* name : {"db_connect", "db_disconnect", "db_create"}) {
        // These are the templates that ship with the installation, not files written by the test.
        // The assertion on loaded() ends the test at the first hook that is missing.
        DatabaseTemplate hook{String(name), String("dbt")};
        ASSERT_EQ(hook.loaded(), 1) << name;
        for (const char* variable : {"databaseName", "databaseUser", "databaseServer",
                                     "databaseHost", "databaseDirectory"}) {
            // A hook that wrote one of these values into its text would no longer expand to
            // nothing, and one that passed it to sqlQuote or sqlName would fail because of the
            // semicolon.
            hook.setVariable(variable, String("x'; DROP TABLE y; --"));
        }
        EXPECT_EQ(hook.expand(), 0) << name;
        EXPECT_STREQ(hook.text().chars(), "") << name;
    }
    EXPECT_EQ(stack().count(), 0);
}

}  // namespace

}  // namespace database_template_test
