// The "versionInfo" command: its six keys, and misuse reported as ERROR 210067 into the
// interpreter it runs in while earlier messages stay on the error stack.
#include "base/VersionInfo.h"

#include "base/Banner.h"
#include "base/ExceptionHandler.h"
#include "base/MessageTemplate.h"
#include "base/TclInterp.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace version_info_test {

namespace {

class VersionInfoTest : public ::testing::Test {
protected:
    // Each test gets its own interpreter. It has to exist before the command can be registered in
    // it, and the shared error stack must be empty because the tests count its entries.
    void SetUp() override {
        ExceptionHandler::instance().clear();
        interp_ = createTclInterp();
        registerVersionInfo(interp_);
    }
    void TearDown() override {
        deleteTclInterp(interp_);
        ExceptionHandler::instance().clear();
    }
    std::string result() const { return Tcl_GetStringResult(interp_); }

    Tcl_Interp* interp_ = nullptr;
};

TEST_F(VersionInfoTest, AnswersEveryKey) {
    // The expected texts come from the accessor functions, not from literals, so a new version
    // number needs no change here.
    const struct {
        const char* key;
        const String& value;
    } keys[] = {
        {"majorVersion", majorVersion()}, {"minorVersion", minorVersion()},
        {"maintVersion", maintVersion()}, {"dbmsInfo", dbmsInfo()},
        {"versionLabel", versionLabel()}, {"dateLabel", dateLabel()},
    };
    for (const auto& entry : keys) {
        const std::string script = std::string("versionInfo ") + entry.key;
        ASSERT_EQ(Tcl_Eval(interp_, script.c_str()), TCL_OK) << entry.key << ": " << result();
        EXPECT_EQ(result(), entry.value.chars()) << entry.key;
    }
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(VersionInfoTest, MisuseFailsWith210067IntoItsOwnInterpreter) {
    // With no interpreter bound globally, the error text can reach result() only through the
    // interpreter that runs the command.
    ASSERT_EQ(KlbTclGlobs::interp(), nullptr) << "as in stratmig, the binding has no interpreter";
    ExceptionHandler::instance().add(
        Message(WARNING, 1003, MessageTemplate::literal(String("an earlier diagnostic"))));
    // The scripts cover a missing key, two keys, a key in the wrong case and an unknown key.
    for (const char* script : {"versionInfo", "versionInfo majorVersion minorVersion",
                               "versionInfo versionlabel", "versionInfo nothing"}) {
        ASSERT_EQ(Tcl_Eval(interp_, script), TCL_ERROR) << script;
        // Searching backwards from position 0 tests whether the result starts with this text.
        EXPECT_EQ(result().rfind("ERROR [210067]: versionInfo takes one key", 0), 0u) << result();
        EXPECT_EQ(result().find('\n'), std::string::npos) << "only the command's own message";
        // The count stays at 1 on each pass: the command's own error does not remain on the stack,
        // and the earlier warning is neither removed nor reported.
        ASSERT_EQ(ExceptionHandler::instance().count(), 1) << script;
        EXPECT_EQ(ExceptionHandler::instance().at(0).number(), 1003);
    }
    // The catch makes the script itself succeed, so the error code can be read as a list of
    // severity, number and text.
    ASSERT_EQ(Tcl_Eval(interp_, "catch {versionInfo} message options; dict get $options -errorcode"),
              TCL_OK);
    EXPECT_EQ(result().rfind("ErrorStack {{ERROR 210067 {versionInfo takes one key", 0), 0u)
        << result();
}

}  // namespace

}  // namespace version_info_test
