// Tests of the message catalogue: loading a module once, the first of duplicate numbers,
// malformed records, missing files and files no descriptor is left for (the exact messages
// left on the stack, in order), a malformed file of the reader's own module, and the
// directory setting.
#include "base/ExceptionHandler.h"
#include "base/MessageCatalogue.h"
#include "base/ProgramHome.h"
#include "base/ZQEnvironment.h"
#include "tests/base/EnvironmentGuard.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace catalogue_loading_test {

namespace {

using Lines = std::vector<std::string>;

const char* const readerCatalogue =
    "6 | field %1 line %2 column %3\n"
    "7 | more fields\n"
    "8 | empty field\n"
    "10 | not a number\n";

class CatalogueLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.write("message.11", readerCatalogue);
        setMessageCatalogueDirectory(String(dir_.path().c_str()));
        stack().clear();
    }
    void TearDown() override {
        stack().clear();
        setMessageCatalogueDirectory(String());
    }

    static ExceptionHandler& stack() { return ExceptionHandler::instance(); }
    // The stack as printed, oldest first, one entry per message.
    static Lines stackLines() {
        Lines lines;
        for (int i = 0; i < stack().count(); ++i) {
            const Message& m = stack().at(i);
            lines.push_back(std::string(severityName(m.severity())) + " " + std::to_string(m.number()) +
                            ": " + m.text().chars());
        }
        return lines;
    }
    std::string path(const char* name) const { return dir_.file(name); }

    testsupport::TempDir dir_;
};

TEST_F(CatalogueLoadingTest, EntryTextBecomesTheTemplate) {
    dir_.write("message.110", "# comment\n 17 | Message % of %2\\|%1 \\#\\!\\\\ 100%%.  \n");
    Message m(ERROR, 110017);
    m << "a" << "b";
    EXPECT_STREQ(m.text().chars(), "Message a of b|a #!\\ 100%.");
    EXPECT_TRUE(stackLines().empty());
}

TEST_F(CatalogueLoadingTest, ModuleIsReadOnce) {
    dir_.write("message.110", "1 | one\n2 | two\n");
    EXPECT_STREQ(Message(ERROR, 110001).text().chars(), "one");
    std::remove(path("message.110").c_str());
    EXPECT_STREQ(Message(ERROR, 110002).text().chars(), "two");
    EXPECT_TRUE(stackLines().empty());
}

TEST_F(CatalogueLoadingTest, MissingEntryLeaves1005BelowTheMessage) {
    dir_.write("message.110", "1 | one\n");
    stack().add(ERROR, 110017);
    EXPECT_EQ(stackLines(), (Lines{"ERROR 1005: Message 17 not found in module 110.",
                                   "ERROR 110017: (Message not available)"}));
}

TEST_F(CatalogueLoadingTest, DuplicateNumberKeepsTheFirstAndWarns) {
    dir_.write("message.110", "5 | first\n\n5 | second\n6 | six\n");
    stack().add(ERROR, 110005);
    const std::string file = path("message.110");
    EXPECT_EQ(stackLines(), (Lines{"WARNING 1003: Duplicate message number at line 3.",
                                   "WARNING 1001: Error while reading message file '" + file + "'.",
                                   "ERROR 110005: first"}));
    EXPECT_EQ(MessageModule::getModule(110)->status(), 0);
    EXPECT_STREQ(Message(ERROR, 110006).text().chars(), "six");
}

TEST_F(CatalogueLoadingTest, MalformedRecordFailsTheModule) {
    dir_.write("message.111", "1 | fine\nx | not a number\n");
    stack().add(ERROR, 111001);
    const std::string file = path("message.111");
    EXPECT_EQ(stackLines(), (Lines{"ERROR 11006: field 1 line 2 column 0",
                                   "ERROR 11010: not a number",
                                   "ERROR 1002: Syntax error at line 2, field 1.",
                                   "ERROR 1001: Error while reading message file '" + file + "'.",
                                   "ERROR 1004: Module 111 not initialized.",
                                   "ERROR 111001: (Message not available)"}));
    EXPECT_EQ(MessageModule::getModule(111)->status(), -1);
}

TEST_F(CatalogueLoadingTest, RecordWithoutTextFails) {
    dir_.write("message.111", "1\n");
    Message m(ERROR, 111001);
    const std::string file = path("message.111");
    EXPECT_EQ(stackLines(), (Lines{"ERROR 11006: field 2 line 1 column 1",
                                   "ERROR 11008: empty field",
                                   "ERROR 1002: Syntax error at line 1, field 2.",
                                   "ERROR 1001: Error while reading message file '" + file + "'.",
                                   "ERROR 1004: Module 111 not initialized."}));
}

TEST_F(CatalogueLoadingTest, MissingFileReportsOnceThenOnly1004) {
    Message first(ERROR, 112001);
    const std::string file = path("message.112");
    EXPECT_EQ(stackLines(), (Lines{std::string("SYSERR ") + std::to_string(ENOENT) + ": " + std::strerror(ENOENT),
                                   "ERROR 1001: Error while reading message file '" + file + "'.",
                                   "ERROR 1004: Module 112 not initialized."}));
    EXPECT_STREQ(first.text().chars(), "(Message not available)");
    stack().clear();
    dir_.write("message.112", "1 | now present\n");
    stack().add(WARNING, 112001);
    EXPECT_EQ(stackLines(), (Lines{"ERROR 1004: Module 112 not initialized.",
                                   "WARNING 112001: (Message not available)"}));
}

// Where not even the catalogue directory exists, no home holds the catalogue: the message says
// what to set instead of only that it is not available.
// A file that cannot be opened because no descriptor is left says so, with the limit, in
// place of 1001, and the message's text tells why it is missing.
TEST_F(CatalogueLoadingTest, AFileThatNoDescriptorIsLeftForSaysSo) {
    dir_.write("message.112", "1 | present\n");
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> taken;
    for (int fd; (fd = dup(STDERR_FILENO)) >= 0;) taken.push_back(fd);
    const int exhausted = errno;
    const Message first(ERROR, 112001);
    for (const int fd : taken) close(fd);
    ASSERT_EQ(exhausted, EMFILE);
    const std::string file = path("message.112");
    EXPECT_EQ(stackLines(), (Lines{std::string("SYSERR ") + std::to_string(EMFILE) + ": " + std::strerror(EMFILE),
                                   "ERROR 1006: The message file '" + file + "' cannot be opened: the process has no "
                                   "file descriptor left (its limit of open files, " + std::to_string(limit.rlim_cur) +
                                   ", is used up; raise it with ulimit -n).",
                                   "ERROR 1004: Module 112 not initialized."}));
    EXPECT_STREQ(first.text().chars(),
                 "(Message not available: no file descriptor was left to read the message catalogue)");
}

TEST_F(CatalogueLoadingTest, WithoutACatalogueDirectoryTheMessageSaysToSetTheHome) {
    setMessageCatalogueDirectory(String(path("nowhere").c_str()));
    const Message missing(ERROR, 112001);
    EXPECT_STREQ(missing.text().chars(), ProgramHome::noCatalogueText());
    EXPECT_NE(std::string(missing.text().chars()).find("ZQ_HOME must name the installation home"), std::string::npos);
    // The built-in module needs no directory.
    EXPECT_STREQ(Message(ERROR, 1004).text().chars(), "Module % not initialized.");
}

TEST_F(CatalogueLoadingTest, MalformedFileOfTheReadersOwnModuleEnds) {
    dir_.write("message.11", "x | bad\n");
    Message m(ERROR, 11008);
    const std::string file = path("message.11");
    EXPECT_EQ(stackLines(), (Lines{"ERROR 1004: Module 11 not initialized.",
                                   "ERROR 11006: (Message not available)",
                                   "ERROR 1004: Module 11 not initialized.",
                                   "ERROR 11010: (Message not available)",
                                   "ERROR 1002: Syntax error at line 1, field 1.",
                                   "ERROR 1001: Error while reading message file '" + file + "'.",
                                   "ERROR 1004: Module 11 not initialized."}));
    EXPECT_STREQ(m.text().chars(), "(Message not available)");
}

TEST_F(CatalogueLoadingTest, BuiltInModuleNeedsNoFile) {
    setMessageCatalogueDirectory(String(path("nowhere").c_str()));
    EXPECT_STREQ(Message(ERROR, 1002).text().chars(), "Syntax error at line %, field %.");
    EXPECT_TRUE(stackLines().empty());
    EXPECT_EQ(MessageModule::getModule(1)->status(), 0);
}

TEST_F(CatalogueLoadingTest, DirectorySettingAndDefault) {
    EXPECT_STREQ(messageCatalogueFile(110).chars(), path("message.110").c_str());
    setMessageCatalogueDirectory(String());
    const char* home = std::getenv("ZQ_HOME");
    const std::string expected =
        std::string(home && *home ? home : "/opt/orvane-vantrel") + "/etc/message/message.7";
    EXPECT_STREQ(messageCatalogueFile(7).chars(), expected.c_str());
}

// ZQ_HOME may carry a mode like any process variable; the catalogue directory is the home
// without it, so a module found nowhere else is read from there and 1001 names a real path.
TEST_F(CatalogueLoadingTest, DefaultDirectoryLeavesTheModeOfZqHomeOut) {
    // The process's settings are loaded from the installation's home before the home changes:
    // a catalogue's file name looks at them, and loaded here they would be this test's home's
    // for every later test (the scrambler's key among them).
    ZQUBEnvironment::instance();
    testsupport::TempDir home;
    std::filesystem::create_directories(home.file("etc/message"));
    home.write("etc/message/message.977", "1 | from the home\n");
    testsupport::EnvironmentGuard environment;
    environment.set("ZQ_HOME", home.path() + ";PW");
    setMessageCatalogueDirectory(String());
    EXPECT_STREQ(messageCatalogueDirectory().chars(), (home.path() + "/etc/message").c_str());
    EXPECT_STREQ(messageCatalogueFile(977).chars(),
                 (home.path() + "/etc/message/message.977").c_str());
    EXPECT_STREQ(Message(ERROR, 977001).text().chars(), "from the home");
    EXPECT_TRUE(stackLines().empty());
}

TEST_F(CatalogueLoadingTest, ChangingTheDirectoryReloads) {
    dir_.write("message.110", "1 | old\n");
    EXPECT_STREQ(Message(ERROR, 110001).text().chars(), "old");
    testsupport::TempDir other;
    other.write("message.110", "1 | new\n");
    setMessageCatalogueDirectory(String(other.path().c_str()));
    EXPECT_STREQ(Message(ERROR, 110001).text().chars(), "new");
}

}  // namespace

}  // namespace catalogue_loading_test
