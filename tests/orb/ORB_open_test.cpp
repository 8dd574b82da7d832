// Opening the ORB: command-line settings taken out of the argument vector up to "--", the
// saved arguments, the ORB log named after the program, a second open doing nothing, a
// failing administration leaving the ORB closed, and closing.
#include "orb/ORB_open.h"

#include "base/ExceptionHandler.h"
#include "orb/BOA.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_log.h"
#include "orb/WProcess.h"
#include "ConfigurationScope.h"
#include "LogFlagsKept.h"
#include "OrbTestWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace orb_open_test {

namespace {

using orbtest::ConfigurationScope;

// A broker identifier in the text form.
constexpr char kBrokerId[] = "Broker:UfwAAAQAAAAAAAAABAAEAAQAAAAAA";

// A writable argument vector with a null pointer after the last argument.
class Arguments {
public:
    Arguments(std::initializer_list<const char*> texts) {
        for (const char* text : texts) storage_.emplace_back(text, text + std::strlen(text) + 1);
        for (auto& text : storage_) pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
        argc = static_cast<int>(storage_.size());
    }
    char** argv() { return pointers_.data(); }
    // The arguments argc now covers.
    std::vector<std::string> kept() const {
        return std::vector<std::string>(pointers_.begin(), pointers_.begin() + argc);
    }
    bool terminated() const { return pointers_[argc] == nullptr; }

    int argc;

private:
    std::vector<std::vector<char>> storage_;
    std::vector<char*> pointers_;
};

using Texts = std::vector<std::string>;

class CommandLineTest : public ::testing::Test {
protected:
    ConfigurationScope configuration;
};

TEST_F(CommandLineTest, SettingsAreAppliedAndTakenOut) {
    Arguments args{"program", "+ZQ_orb_timeout", "-ZQ_verbose_exceptions=1", "a", "b"};
    EXPECT_EQ(applyCommandLine(args.argc, args.argv()), 0);
    EXPECT_EQ(args.argc, 3);
    EXPECT_EQ(args.kept(), (Texts{"program", "a", "b"}));
    EXPECT_TRUE(args.terminated());
    EXPECT_EQ(configuration.value("ZQ_orb_timeout"), String("1"));
    EXPECT_EQ(configuration.value("ZQ_verbose_exceptions"), String("1"));
    EXPECT_EQ(configuration.mode("ZQ_orb_timeout"), ZQVar::PW);
    EXPECT_EQ(configuration.mode("ZQ_verbose_exceptions"), ZQVar::PW);
}

TEST_F(CommandLineTest, DoubleDashStopsTheScanAndStays) {
    Arguments args{"program", "--", "+ZQ_x"};
    applyCommandLine(args.argc, args.argv());
    EXPECT_EQ(args.kept(), (Texts{"program", "--", "+ZQ_x"}));
    EXPECT_EQ(configuration.value("ZQ_x"), String("<unset>"));
    EXPECT_EQ(configuration.environment().count(), 0);
}

TEST_F(CommandLineTest, SettingsBeforeTheDoubleDashAreTakenTheRestMovesDown) {
    Arguments args{"program", "-ZQ_a", "x", "--", "-ZQ_b", "y"};
    applyCommandLine(args.argc, args.argv());
    EXPECT_EQ(args.kept(), (Texts{"program", "x", "--", "-ZQ_b", "y"}));
    EXPECT_TRUE(args.terminated());
    EXPECT_EQ(configuration.value("ZQ_a"), String("0"));
    EXPECT_EQ(configuration.value("ZQ_b"), String("<unset>"));
}

TEST_F(CommandLineTest, EachFormSetsItsValue) {
    struct Case {
        const char* argument;
        const char* variable;
        const char* value;
    };
    const Case cases[] = {
        {"+ZQ_on", "ZQ_on", "1"},
        {"-ZQ_off", "ZQ_off", "0"},
        {"-ZQ_text=hello world", "ZQ_text", "hello world"},
        {"-ZQ_empty=", "ZQ_empty", ""},
        {"-ZQ_twice=a=b", "ZQ_twice", "a=b"},
        {"-ZQ_Mixed_Case=v", "ZQ_mixed_case", "v"},
        // After '+' the whole rest is the name, '=' included.
        {"+ZQ_plus=2", "ZQ_plus=2", "1"},
    };
    for (const Case& c : cases) {
        ConfigurationScope own;
        Arguments args{"program", c.argument};
        applyCommandLine(args.argc, args.argv());
        EXPECT_EQ(args.argc, 1) << c.argument;
        EXPECT_EQ(own.value(c.variable), String(c.value)) << c.argument;
    }
}

TEST_F(CommandLineTest, ArgumentsThatOnlyLookLikeSettingsStay) {
    Arguments args{"+ZQ_program", "+ZQ", "-ZQ", "-zq_x", "+zq_y", "ZQ_z=1", "--ZQ_w", "-"};
    applyCommandLine(args.argc, args.argv());
    EXPECT_EQ(args.kept(), (Texts{"+ZQ_program", "+ZQ", "-ZQ", "-zq_x", "+zq_y", "ZQ_z=1",
                                  "--ZQ_w", "-"}));
    EXPECT_EQ(configuration.environment().count(), 0);
}

// What the log stream (where the error stack prints) receives while applying args.
std::string logOfApplying(Arguments& args) {
    std::ostringstream log;
    std::streambuf* const saved = std::clog.rdbuf(log.rdbuf());
    applyCommandLine(args.argc, args.argv());
    std::clog.rdbuf(saved);
    return log.str();
}

// A mistyped setting is still set, but warned about at once; the warning leaves the error stack
// as it was, so a password prompt after it (which fails on any message) still works.
TEST_F(CommandLineTest, ASettingNoProgramReadsIsWarnedAboutAtOnce) {
    ExceptionHandler& stack = ExceptionHandler::instance();
    stack.clear();
    Arguments mistyped{"program", "-ZQ_orb_timout=5", "+ZQ_Brokerprot", "x"};
    const std::string log = logOfApplying(mistyped);
    EXPECT_EQ(stack.count(), 0);
    EXPECT_NE(log.find("WARNING [120097]"), std::string::npos) << log;
    EXPECT_NE(log.find("ZQ_orb_timout"), std::string::npos) << log;
    EXPECT_NE(log.find("ZQ_Brokerprot"), std::string::npos) << log;
    EXPECT_EQ(configuration.value("ZQ_orb_timout"), String("5"));
    EXPECT_EQ(mistyped.kept(), (Texts{"program", "x"}));

    Arguments known{"program", "-ZQ_ORB_TIMEOUT=5", "+ZQ_verbose_exceptions", "-ZQ_font__editor=x"};
    EXPECT_EQ(logOfApplying(known), "");
}

TEST_F(CommandLineTest, ASettingOverridesAProgramValueButNotAProtectedOne) {
    configuration.environment().setVar("ZQ_pw", "old", ZQVar::PW, false);
    configuration.environment().setVar("ZQ_ro", "old", ZQVar::RO, false);
    configuration.environment().setVar("ZQ_po", "old", ZQVar::PO, false);
    Arguments args{"program", "-ZQ_pw=new", "-ZQ_ro=new", "+ZQ_po"};
    applyCommandLine(args.argc, args.argv());
    EXPECT_EQ(args.argc, 1);
    EXPECT_EQ(configuration.value("ZQ_pw"), String("new"));
    EXPECT_EQ(configuration.value("ZQ_ro"), String("old"));
    EXPECT_EQ(configuration.value("ZQ_po"), String("old"));
}

class OpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORB_close();
        ExceptionHandler::instance().clear();
        configuration.put(ORB_admin::kBrokerIdKey, kBrokerId);
        ORB_admin::instance()->setRemoteSeam(&remote);
    }
    void TearDown() override {
        ORB_close();
        ExceptionHandler::instance().clear();
    }

    ConfigurationScope configuration;
    orbtest::FakeRemote remote;
};

class QuietProcess : public Process {
public:
    void exited(int) override {}
};

// The process watcher wakes the scheduler when a child ends; closing the ORB deletes the
// scheduler, so the watcher must be gone first (the sanitizer sees a late wake-up).
TEST_F(OpenTest, ClosingStopsTheProcessWatcherBeforeTheScheduler) {
    Arguments args{"server"};
    ASSERT_EQ(ORB_open(args.argc, args.argv()), 0);
    QuietProcess child;
    ASSERT_EQ(child.start(PathName("/bin/sh"), String("sh -c \"sleep 0.2\"")), 0);
    BOA::watchProcess(&child);
    ORB_close();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(ORB_isOpen(), 0);
    ASSERT_EQ(ORB_open(args.argc, args.argv()), 0);
}

TEST_F(OpenTest, OpeningSavesTheArgumentsAndTakesTheSettingsOut) {
    Arguments args{"/usr/local/bin/convert.bin", "-ZQ_orb_timeout=1500", "repo"};
    ASSERT_EQ(ORB_open(args.argc, args.argv()), 0);
    EXPECT_EQ(ORB_isOpen(), 1);
    EXPECT_EQ(args.kept(), (Texts{"/usr/local/bin/convert.bin", "repo"}));
    EXPECT_EQ(configuration.value("ZQ_orb_timeout"), String("1500"));

    ASSERT_EQ(ORB_argc(), 3);
    char** saved = ORB_argv();
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved[0], "/usr/local/bin/convert.bin");
    EXPECT_STREQ(saved[1], "-ZQ_orb_timeout=1500");  // as received, before the '=' was cut
    EXPECT_STREQ(saved[2], "repo");
    EXPECT_EQ(saved[3], nullptr);
    EXPECT_NE(saved[0], args.argv()[0]);  // copies
}

// A password's copy is overwritten through the caller's own argument, found again after the
// settings moved the arguments down; the other copies, and a text that is no argument, stay.
TEST_F(OpenTest, HidingAnArgumentOverwritesOnlyItsSavedCopy) {
    Arguments args{"stratmig", "-ZQ_orb_timeout=1500", "-P", "secret", "secret", "repo"};
    ASSERT_EQ(ORB_open(args.argc, args.argv()), 0);
    ASSERT_EQ(args.kept(), (Texts{"stratmig", "-P", "secret", "secret", "repo"}));
    char notAnArgument[] = "repo";
    ORB_hideArgument(notAnArgument, '*');
    ORB_hideArgument(args.argv()[2], '*');
    ASSERT_EQ(ORB_argc(), 6);
    const Texts saved(ORB_argv(), ORB_argv() + ORB_argc());
    EXPECT_EQ(saved, (Texts{"stratmig", "-ZQ_orb_timeout=1500", "-P", "******", "secret", "repo"}));
    EXPECT_EQ(args.kept(), (Texts{"stratmig", "-P", "secret", "secret", "repo"}));  // the caller's own stay
}

TEST_F(OpenTest, OpeningBindsTheBrokerAndNamesTheLogAfterTheProgramFile) {
    Arguments args{"C:\\tools\\stratmig.exe"};
    ASSERT_EQ(ORB_open(args.argc, args.argv()), 0);
    EXPECT_FALSE(ORB_admin::instance()->broker().isNull());
    ASSERT_EQ(remote.kinds.size(), 1u);
    EXPECT_EQ(remote.kinds[0], ORB_RemoteSeam::kBroker);
    EXPECT_EQ(ORB_logFlags(), kLogStderr | kLogLongForm);
    testing::internal::CaptureStderr();
    ORB_log(kLogInfo, "%n\n");
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("@4@stratmig.exe|stratmig.exe\n"), std::string::npos) << logged;
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(OpenTest, ASecondOpenDoesNothing) {
    Arguments first{"program", "a"};
    ASSERT_EQ(ORB_open(first.argc, first.argv()), 0);
    ORB_admin* admin = ORB_admin::existing();
    Arguments second{"other", "+ZQ_x", "b"};
    EXPECT_EQ(ORB_open(second.argc, second.argv()), 0);
    EXPECT_EQ(second.kept(), (Texts{"other", "+ZQ_x", "b"}));
    EXPECT_EQ(configuration.value("ZQ_x"), String("<unset>"));
    EXPECT_EQ(ORB_argc(), 2);
    EXPECT_STREQ(ORB_argv()[0], "program");
    EXPECT_EQ(ORB_admin::existing(), admin);
}

TEST_F(OpenTest, ABrokerIdentifierThatDoesNotParseLeavesTheORBClosed) {
    configuration.put(ORB_admin::kBrokerIdKey, "not an identifier");
    Arguments args{"program"};
    EXPECT_EQ(ORB_open(args.argc, args.argv()), -1);
    EXPECT_EQ(ORB_isOpen(), 0);
    EXPECT_EQ(ORB_argc(), 0);
    EXPECT_EQ(ORB_argv(), nullptr);
    ExceptionHandler& errors = ExceptionHandler::instance();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).number(), 120019);
    EXPECT_EQ(errors.at(0).severity(), FATAL);
    // Once the setting is mended the ORB opens.
    errors.clear();
    configuration.put(ORB_admin::kBrokerIdKey, kBrokerId);
    ORB_admin::instance()->setRemoteSeam(&remote);
    Arguments again{"program", "x"};
    EXPECT_EQ(ORB_open(again.argc, again.argv()), 0);
    EXPECT_EQ(ORB_isOpen(), 1);
    EXPECT_EQ(ORB_argc(), 2);
}

TEST_F(OpenTest, ClosingDeletesTheAdministrationAndTheSavedArguments) {
    Arguments args{"program", "a"};
    ASSERT_EQ(ORB_open(args.argc, args.argv()), 0);
    ORB_close();
    EXPECT_EQ(ORB_isOpen(), 0);
    EXPECT_EQ(ORB_argc(), 0);
    EXPECT_EQ(ORB_argv(), nullptr);
    EXPECT_EQ(ORB_admin::existing(), nullptr);
    // The ORB opens again afterwards.
    ORB_admin::instance()->setRemoteSeam(&remote);
    Arguments again{"program2"};
    EXPECT_EQ(ORB_open(again.argc, again.argv()), 0);
    EXPECT_STREQ(ORB_argv()[0], "program2");
}

}  // namespace

}  // namespace orb_open_test
