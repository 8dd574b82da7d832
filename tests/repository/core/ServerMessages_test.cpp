// Tests of the server messages: the verbose flag, read once per process, as a table of
// configurations (each case runs in a process of its own, since the flag is never read
// again), the plain and verbose forms of numbered and literal errors, and FullName.
#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/ZQEnvironment.h"
#include "repository/core/FullName.h"
#include "repository/core/ServerMessages.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace server_messages_test {

namespace {

constexpr char kVariable[] = "ZQ_verbose_exceptions";
constexpr char kArgument[] = "Persistent object Sample:0123";
constexpr char kLiteral[] = "ConfigVersion not supplied for %1.";

struct Pushed {
    int number;
    std::string text;
};

// Raises 112173 as the persistent rows do (module persistprx, line 236) with one argument;
// answers the pushed message.
Pushed raiseNotFound() {
    Message& message = raiseServerError(112173, "persistprx", 236);
    message << kArgument;
    return {message.number(), message.text().chars()};
}

Pushed raiseLiteral() {
    Message& message = raiseServerErrorText(kLiteral, "cfgmodule", 17);
    message << "model A";
    return {message.number(), message.text().chars()};
}

std::string catalogueText(const char* argument) {
    Message plain(ERROR, 112173);
    plain << argument;
    return plain.text().chars();
}

std::string verbose(const char* module, int line, const std::string& text) {
    return "file \"" + std::string(module) + "\", line " + std::to_string(line) + ": " + text;
}

// In a process of its own: sets the variable (unless value is null), raises both kinds and
// checks them against the expected form; when setAfter is given, the variable is set to it
// after the first raise, and a second raise must keep the first form. Exits 0 when all hold,
// else reports on standard error and exits 1.
[[noreturn]] void runCase(const char* value, bool expectVerbose, const char* setAfter) {
    unsetenv(kVariable);
    if (value != nullptr) ZQUBEnvironment::instance()->set(kVariable, value, ZQVar::PW);
    std::string failures;
    auto check = [&](const Pushed& pushed, int number, const std::string& text) {
        if (pushed.number != number || pushed.text != text) {
            failures += "got " + std::to_string(pushed.number) + " '" + pushed.text + "', expected " +
                        std::to_string(number) + " '" + text + "'\n";
        }
    };
    const std::string plainNotFound = catalogueText(kArgument);
    const std::string plainLiteral = "ConfigVersion not supplied for model A.";
    for (int round = 0; round < (setAfter != nullptr ? 2 : 1); ++round) {
        check(raiseNotFound(), 112173,
              expectVerbose ? verbose("persistprx", 236, plainNotFound) : plainNotFound);
        check(raiseLiteral(), expectVerbose ? kVerboseLiteralNumber : 0,
              expectVerbose ? verbose("cfgmodule", 17, plainLiteral) : plainLiteral);
        if (verboseExceptions() != (expectVerbose ? 1 : 0)) failures += "wrong flag\n";
        if (setAfter != nullptr) ZQUBEnvironment::instance()->set(kVariable, setAfter, ZQVar::PW);
    }
    if (ExceptionHandler::instance().count() != (setAfter != nullptr ? 4 : 2)) failures += "wrong stack size\n";
    std::cerr << failures << std::flush;
    _exit(failures.empty() ? 0 : 1);
}

TEST(ServerMessagesTest, TheVerboseFormNeedsTheVariableToBeExactly1WhenFirstRead) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        const char* value;  // null: unset
        bool verbose;
        const char* setAfter;
    };
    const Case cases[] = {
        {"unset", nullptr, false, nullptr},
        {"1", "1", true, nullptr},
        {"2", "2", false, nullptr},
        {"yes", "yes", false, nullptr},
        {"empty", "", false, nullptr},
        {"0", "0", false, nullptr},
        {"set to 1 after the first raise", nullptr, false, "1"},
        {"set to 0 after the first raise", "1", true, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(runCase(c.value, c.verbose, c.setAfter), testing::ExitedWithCode(0), "");
    }
}

// The fields of the text stay fields of the verbose form, with their own numbers.
TEST(ServerMessagesTest, VerboseMessagesKeepTheFieldsOfTheTextInTheirOrder) {
    ExceptionHandler::instance().clear();
    Message& message = verboseServerMessage(112092, "key '%2' of %1", "srvmod", 5);
    message << "first" << "second";
    EXPECT_EQ(message.number(), 112092);
    EXPECT_EQ(message.severity(), ERROR);
    EXPECT_EQ(std::string(message.text().chars()), "file \"srvmod\", line 5: key 'second' of first");
    ASSERT_EQ(ExceptionHandler::instance().count(), 1);
    EXPECT_EQ(&ExceptionHandler::instance().at(0), &message);
    ExceptionHandler::instance().clear();
}

TEST(FullNameTest, IsAMessageOfSeverityMessageWhoseCopiesKeepTheArguments) {
    ExceptionHandler::instance().clear();
    FullName name(112173);
    name << "the object";
    EXPECT_EQ(name.severity(), MESSAGE);
    EXPECT_EQ(name.number(), 112173);
    EXPECT_EQ(std::string(name.text().chars()), catalogueText("the object"));

    const FullName copy(name);
    EXPECT_EQ(copy.severity(), MESSAGE);
    EXPECT_EQ(copy.text(), name.text());
    FullName assigned("literal %1");
    EXPECT_EQ(assigned.number(), 0);
    assigned = copy;
    EXPECT_EQ(assigned.number(), 112173);
    EXPECT_EQ(assigned.text(), name.text());
    assigned = *&assigned;
    EXPECT_EQ(assigned.text(), name.text());

    Message* clone = name.clone();
    EXPECT_EQ(typeid(*clone), typeid(Message)) << "a clone is a plain message";
    EXPECT_EQ(clone->text(), name.text());
    delete clone;
    EXPECT_EQ(ExceptionHandler::instance().count(), 0) << "a FullName is never pushed";
}

}  // namespace

}  // namespace server_messages_test
