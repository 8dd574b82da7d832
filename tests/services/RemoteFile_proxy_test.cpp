// Tests of a remote file's own operations, which need no serving process: the transfer
// state's open mode, the default file operations and their messages, copyFile, and the
// transfer state gone after every call.
#include "RemoteFileTestSupport.h"
#include "services/RemoteFile_proxy.h"

#include "orb/OBID.h"
#include "tests/support/TempDir.h"

// The file's names apart from those of the other files compiled in one unit with it.
namespace remote_file_proxy_test {

namespace {

using namespace remotefiletest;

// The exception stack is one object shared by the whole process, so it is emptied on both sides of
// a test: the exact counts and number lists below hold only if no earlier message is left on it.
class RemoteFileProxyTest : public ::testing::Test {
protected:
    void SetUp() override { ExceptionHandler::instance().clear(); }
    void TearDown() override { ExceptionHandler::instance().clear(); }

    // The newest message has the highest index, count() - 1. An empty stack gives an empty string,
    // so a missing message shows as a failed comparison and not as an index below zero.
    std::string lastText() {
        const ExceptionHandler& stack = ExceptionHandler::instance();
        return stack.count() == 0 ? std::string() : stack.at(stack.count() - 1).text().chars();
    }

    testsupport::TempDir dir;
    RemoteFile_proxy object;
};

TEST_F(RemoteFileProxyTest, TheOpenModeIsAlwaysBinary) {
    const struct {
        const char* given;
        // A mode without a 'b' gets one at its end, so "r+" becomes "r+b", and one that has it
        // stays as it is, so "wb" does not become "wbb". The empty mode becomes "b" alone.
        const char* used;
    } cases[] = {{"w", "wb"}, {"wb", "wb"}, {"r", "rb"}, {"rb", "rb"}, {"r+", "r+b"}, {"", "b"}};
    for (const auto& c : cases) {
        const RemoteFile_proxy::AbstractFtpState state(PathName("x"), String(c.given));
        EXPECT_STREQ(state.openType.chars(), c.used) << c.given;
    }
}

TEST_F(RemoteFileProxyTest, WithoutATransferTheFileOperationsOpenNothingAndSayNothing) {
    EXPECT_EQ(object.ftpState(), nullptr);
    EXPECT_EQ(object.openForRead(), nullptr);
    EXPECT_EQ(object.openForWrite(), nullptr);
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(RemoteFileProxyTest, ALocalFileThatCannotBeWrittenFailsTheDownloadWith10202) {
    // The directory "missing" is not created, so opening a file in it for writing fails; a plain
    // absent file would simply be created by mode "w".
    const std::string path = dir.file("missing/local");
    EXPECT_EQ(object.downLoad(PathName(path.c_str()), 0, String("w")), -1);
    // The entry -1 lies under the service's own message, which is the newest and therefore the one
    // lastText() returns.
    EXPECT_EQ(stackNumbers(), (std::vector<int>{-1, 10202}));
    EXPECT_EQ(lastText(), "The file '" + path + "' cannot be opened.");
    EXPECT_EQ(object.ftpState(), nullptr);
}

TEST_F(RemoteFileProxyTest, ALocalFileThatCannotBeReadFailsTheUploadWith10201) {
    const std::string path = dir.file("absent");
    EXPECT_EQ(object.upLoad(PathName(path.c_str()), 0, String("r")), -1);
    EXPECT_EQ(stackNumbers(), (std::vector<int>{-1, 10201}));
    EXPECT_EQ(lastText(), "The file '" + path + "' cannot be opened for reading.");
    // The transfer state must be gone after a failed call too, or a later file operation on the
    // same object would find the state of a transfer that has ended.
    EXPECT_EQ(object.ftpState(), nullptr);
}

TEST_F(RemoteFileProxyTest, CloseFileAnswersItsFlag) {
    // The 7 shows that the flag comes back unchanged and is not reduced to 0 or 1.
    for (int flag : {0, 1, 7}) EXPECT_EQ(object.closeFile(std::tmpfile(), flag), flag);
}

TEST_F(RemoteFileProxyTest, CopyFileCopiesEveryByteAcrossBlocks) {
    // The sizes lie around multiples of 512: nothing at all, one byte less than 512, exactly 512,
    // and 1300 = 2 * 512 + 276, which ends in a partial piece.
    for (size_t size : {size_t(0), size_t(511), size_t(512), size_t(1300)}) {
        const std::string bytes = patternOf(size);
        std::FILE* source = fileWith(bytes);
        std::FILE* destination = std::tmpfile();
        EXPECT_EQ(RemoteFile_proxy::copyFile(source, destination), 0) << size;
        EXPECT_EQ(contentsOf(destination), bytes) << size;
        std::fclose(source);
        std::fclose(destination);
    }
    EXPECT_EQ(ExceptionHandler::instance().count(), 0);
}

TEST_F(RemoteFileProxyTest, CopyFileFromASourceWithAReadErrorAnswersMinusOne) {
    // A stream opened with "a" cannot be read, although the file holds four bytes. A failed read
    // returns no bytes just as the end of the file does, so copyFile has to tell the two apart to
    // answer -1 here.
    std::FILE* unreadable = std::fopen(dir.write("source", "data").c_str(), "a");
    ASSERT_NE(unreadable, nullptr);
    std::FILE* destination = std::tmpfile();
    EXPECT_EQ(RemoteFile_proxy::copyFile(unreadable, destination), -1);
    EXPECT_EQ(stackNumbers(), std::vector<int>{-1});
    std::fclose(unreadable);
    std::fclose(destination);
}

TEST_F(RemoteFileProxyTest, CopyFileIntoADestinationThatTakesNothingAnswersMinusOne) {
    std::FILE* source = fileWith(patternOf(100));
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Every write to /dev/full fails for lack of space. Without buffering the failure shows at the
    // write itself; otherwise the 100 bytes could wait in the stream's buffer and fail only when
    // it is flushed.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(RemoteFile_proxy::copyFile(source, full), -1);
    EXPECT_EQ(stackNumbers(), std::vector<int>{-1});
    std::fclose(source);
    std::fclose(full);
}

}  // namespace

}  // namespace remote_file_proxy_test
