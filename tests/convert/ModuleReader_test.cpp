// Tests of the conversion's reads of the edit-history program's modules: every edit of
// generated histories read as the program's own extraction writes it, the files held while one
// module is read and read again after a release or for another module, the edit names, and
// the program's messages for a module that cannot be read.
#include "convert/ModuleReader.h"

#include "base/ExceptionHandler.h"
#include "tests/convert/FscTestRun.h"
#include "tests/convert/HistoryFixture.h"
#include "tests/convert/TextEdits.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>
#include <vector>

// The file's names apart from those of the other files compiled in one unit with it.
namespace module_reader_test {

namespace {

using fsctest::FscTest;
using fsctest::HistoryFixture;
using fsctest::Lines;
using testsupport::TempDir;

class ModuleReaderTest : public FscTest {
protected:
    // What the program's own run writes for edit spec of module, as the conversion ran it
    // before, or "(failed)" with the program's error texts.
    std::string programExtract(const std::string& module, const std::string& spec) {
        const std::string target = work_.file("out");
        ::unlink(target.c_str());
        ExceptionHandler::instance().clear();
        if (fsctest::runArguments({module, "-e", spec, "-o", target, "-fw", "-p", store_.path(), "-v", "0"}) != 0) {
            return "(failed)" + ::testing::PrintToString(fsctest::errorMessages());
        }
        return TempDir::read(target);
    }

    // The same through ModuleReader::extract.
    std::string read(const std::string& module, const std::string& spec) {
        ExceptionHandler::instance().clear();
        std::string text = "stale";
        const std::string shown = work_.file("out");
        ::unlink(shown.c_str());
        const int status = ModuleReader::extract(String(store_.path().c_str()), String(module.c_str()),
                                                 String(spec.c_str()), shown.c_str(), text);
        EXPECT_EQ(::access(shown.c_str(), F_OK), -1) << "the shown file was written";
        if (status != 0) {
            EXPECT_EQ(text, "");
            return "(failed)" + ::testing::PrintToString(fsctest::errorMessages());
        }
        return text;
    }

    std::vector<std::string> names(const std::string& module) {
        std::vector<std::string> found;
        if (ModuleReader::editNames(String(store_.path().c_str()), String(module.c_str()), found) != 0) {
            found.push_back("(failed)");
        }
        return found;
    }

    void TearDown() override {
        ModuleReader::release();
        FscTest::TearDown();
    }

    TempDir store_;
    TempDir work_;
};

// Histories of several edits, each edit read in turn from the files held, in upper and lower
// case, and across two modules read by turns: byte for byte the program's extraction.
TEST_F(ModuleReaderTest, EveryEditReadsAsTheProgramExtractsIt) {
    std::mt19937 random(155);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        for (const char* module : {"a", "b"}) {
            std::vector<Lines> texts{fsctest::randomLines(random, 40, 8)};
            for (int n = 1; n < 6; ++n) texts.push_back(fsctest::mutated(random, texts.back(), 8));
            const fsctest::ModuleFiles files = fsctest::moduleOf(texts);
            fsctest::writeModule(store_, module, files.history, files.source);
        }
        ModuleReader::release();
        for (int n = 1; n <= 6; ++n) {
            for (const char* module : {"a", "b"}) {
                const std::string spec = std::to_string(n);
                const std::string expected = programExtract(module, spec);
                ASSERT_EQ(expected.rfind("(failed)", 0), std::string::npos) << expected;
                EXPECT_EQ(read(module, spec), expected) << module << " edit " << n;
                EXPECT_TRUE(ModuleReader::holds(String(store_.path().c_str()), String(module)));
            }
        }
    }
}

// The files of a module are read once while it is held: a change on disk shows only after a
// release (or once another module was read), and then as the program meets it.
TEST_F(ModuleReaderTest, HeldFilesStandForTheModuleUntilReleased) {
    const fsctest::ModuleFiles first = fsctest::moduleOf({{"old"}, {"one", "two"}});
    const fsctest::ModuleFiles second = fsctest::moduleOf({{"x"}, {"y"}, {"z", "zz"}});
    fsctest::writeModule(store_, "m", first.history, first.source);
    fsctest::writeModule(store_, "other", second.history, second.source);
    ASSERT_EQ(read("m", "2"), "one\ntwo\n");
    fsctest::writeModule(store_, "m", second.history, second.source);
    EXPECT_EQ(read("m", "1"), "old\n");
    ModuleReader::release();
    EXPECT_FALSE(ModuleReader::holds(String(store_.path().c_str()), String("m")));
    EXPECT_EQ(read("m", "3"), "z\nzz\n");
    fsctest::writeModule(store_, "m", first.history, first.source);
    EXPECT_EQ(read("other", "3"), "z\nzz\n");
    EXPECT_EQ(read("m", "2"), "one\ntwo\n");
}

TEST_F(ModuleReaderTest, AModuleThatCannotBeReadFailsWithTheProgramsMessages) {
    HistoryFixture history;
    history.edit({"B 1", HistoryFixture::id(), "E 1 0 0"});
    history.edit(fsctest::latestEditLines(2), "v2");
    store_.write("bad.e", history.bytes().substr(0, 20));
    store_.write("bad.s", "B 2\ntext\n");
    fsctest::writeModule(store_, "nosource", history.bytes(), "");
    ::unlink(store_.file("nosource.s").c_str());
    fsctest::writeModule(store_, "good", history.bytes(), "B 2\ntext\n");
    struct Case {
        const char* module;
        const char* spec;
    };
    const Case cases[] = {{"missing", "1"}, {"bad", "2"}, {"nosource", "2"}, {"good", "3"}, {"good", "vnone"},
                          {"a/b", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.spec);
        const std::string expected = programExtract(c.module, c.spec);
        ASSERT_EQ(expected.rfind("(failed)", 0), 0u) << expected;
        ModuleReader::release();
        EXPECT_EQ(read(c.module, c.spec), expected);
        // Again with the module's files held from a read before.
        EXPECT_EQ(read(c.module, c.spec), expected);
    }
    EXPECT_EQ(read("good", "v2"), "text\n");
}

// The names of the position table, latest edit first, each once for every edit it names:
// alike from the history file and from the files held.
TEST_F(ModuleReaderTest, EditNamesComeFromTheFilesHeldOrTheHistory) {
    HistoryFixture history;
    history.edit({"B 1", HistoryFixture::id(), "E 1 0 0"}, "v1 first");
    history.edit({"B 2", HistoryFixture::id(), "E 2 0 0"});
    history.edit(fsctest::latestEditLines(3), "v3 v1");
    fsctest::writeModule(store_, "m", history.bytes(), "B 3\ntext\n");
    const std::vector<std::string> expected{"v3", "v1", "v1", "first"};
    EXPECT_EQ(names("m"), expected);
    ASSERT_EQ(read("m", "v3"), "text\n");
    store_.write("m.e", "damaged");
    EXPECT_EQ(names("m"), expected);
    ModuleReader::release();
    EXPECT_EQ(names("m"), std::vector<std::string>{"(failed)"});
    EXPECT_GT(ExceptionHandler::instance().count(), 0);
}

}  // namespace

}  // namespace module_reader_test
