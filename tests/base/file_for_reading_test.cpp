// Tests of FileForReading on real files: a regular file (also through a symbolic link) opens,
// with its size, and is read through the descriptor handed over; every other kind is refused
// at once, without a wait (a FIFO without a writer among them), with its kind's name and error
// number, and reported as the program set it; a path that cannot be opened gives the open's
// error and no report.
#include "base/ExceptionHandler.h"
#include "base/FileForReading.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// The file's names apart from those of the other files compiled in one unit with it.
namespace file_for_reading_test {

namespace {

using testsupport::SpecialCase;
using testsupport::SpecialFile;
using testsupport::TempDir;

ExceptionHandler& stack() { return ExceptionHandler::instance(); }

std::string textAt(int index) {
    const String text = stack().at(index).text();
    return std::string(text.chars(), text.length());
}

class FileForReadingTest : public ::testing::Test {
protected:
    void SetUp() override { stack().clear(); }
    void TearDown() override { stack().clear(); }

    TempDir dir_;
};

TEST_F(FileForReadingTest, ARegularFileOpensWithItsSizeAndIsReadThroughTheDescriptorHandedOver) {
    const std::string path = dir_.write("plain", "some bytes\n");
    ASSERT_EQ(::symlink(path.c_str(), dir_.file("link").c_str()), 0);
    for (const std::string& name : {path, dir_.file("link")}) {
        SCOPED_TRACE(name);
        int descriptor = -1;
        {
            FileForReading file(name.c_str());
            ASSERT_TRUE(file.isOpen());
            EXPECT_EQ(file.size(), 11);
            EXPECT_EQ(file.error(), 0);
            EXPECT_EQ(file.refusedKind(), nullptr);
            descriptor = file.release();
            EXPECT_FALSE(file.isOpen());
        }
        char bytes[32] = {};
        EXPECT_EQ(::read(descriptor, bytes, sizeof bytes), 11) << "the descriptor was closed";
        EXPECT_EQ(std::string(bytes), "some bytes\n");
        EXPECT_NE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
        ::close(descriptor);
    }
    EXPECT_EQ(stack().count(), 0);
}

TEST_F(FileForReadingTest, EveryOtherKindIsRefusedAtOnceWithItsKindAndReportedAsTheProgramSaid) {
    for (const int report : {0, testsupport::kRefusalMessage}) {
        FileForReading::reportRefusalsWith(report);
        for (const SpecialCase& c : testsupport::specialCases()) {
            SCOPED_TRACE(std::string(c.name) + ", report " + std::to_string(report));
            stack().clear();
            const SpecialFile special(c.kind, dir_.file("special"));
            ASSERT_TRUE(special.made());
            bool open = true;
            int error = 0;
            int errnoAfter = 0;
            std::string kind;
            const bool inTime = testsupport::returnsWithin(
                [&] {
                    FileForReading file(special.path().c_str());
                    errnoAfter = errno;
                    open = file.isOpen();
                    error = file.error();
                    kind = file.refusedKind() ? file.refusedKind() : "(none)";
                },
                testsupport::kRefusalPatience, special.path());
            EXPECT_TRUE(inTime) << "the open waited";
            EXPECT_FALSE(open);
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(errnoAfter, c.error);
            EXPECT_EQ(kind, c.name);
            if (report == 0) {
                EXPECT_EQ(stack().count(), 0);
                continue;
            }
            ASSERT_EQ(stack().count(), 1);
            EXPECT_EQ(stack().at(0).number(), testsupport::kRefusalMessage);
            EXPECT_EQ(stack().at(0).severity(), ERROR);
            EXPECT_NE(textAt(0).find("'" + special.path() + "' is a " + c.name + ","), std::string::npos)
                << textAt(0);
        }
    }
}

TEST_F(FileForReadingTest, APathThatCannotBeOpenedGivesTheOpensErrorAndNoReport) {
    FileForReading::reportRefusalsWith(testsupport::kRefusalMessage);
    FileForReading missing(dir_.file("missing").c_str());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_EQ(missing.refusedKind(), nullptr);
    EXPECT_EQ(missing.release(), -1);
    const std::string file = dir_.write("file", "x");
    FileForReading below((file + "/below").c_str());
    EXPECT_EQ(below.error(), ENOTDIR);
    EXPECT_EQ(stack().count(), 0);
}

}  // namespace

}  // namespace file_for_reading_test
