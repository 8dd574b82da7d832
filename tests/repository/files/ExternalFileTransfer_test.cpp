// Remote-file transfers of external file versions over 127.0.0.1: the version is opened as a
// file request opens it (the process's remote-file service, inside the request), the transfer
// listener hands the test's connection to the serving handler, and the test runs the client's
// side of the block protocol between passes of the ORB's reactor. What the version does when
// the handler closes its file is seen on disk and in its row.
#include "tests/repository/files/ExternalFileVersionFixture.h"
#include "tests/services/RemoteFileTestSupport.h"

#include "orb/BOA.h"
#include "orb/FileAccept.h"
#include "orb/ORB_Scheduler.h"
#include "orb/Timer_Queue.h"
#include "services/Registration.h"
#include "services/RemoteFileService.h"
#include "services/TransparentFilter.h"

#include <functional>
#include <string>
#include <vector>

namespace fileversiontest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace external_file_transfer_test {
namespace {

using remotefiletest::kLoopback;
using remotefiletest::kPatienceMs;

class ExternalFileTransferTest : public ExternalFileVersionTest {
protected:
    void SetUp() override {
        ExternalFileVersionTest::SetUp();
        // The service reaches the versions as remote files, a class of the services library.
        services_registerClasses();
        ORB_admin::instance()->fillRegistry();
        previousSeam_ = RemoteFileSeam::install(&service);
    }
    void TearDown() override {
        if (client.getHandle() >= 0) client.close();
        // Handlers still registered go while the versions are whole.
        BOA::scheduler()->close();
        RemoteFileSeam::install(previousSeam_);
        ExternalFileVersionTest::TearDown();
    }

    // Opens version for direction as a file request does, through the service; null when the
    // version refuses.
    std::FILE* openAsRequested(const ExternalFileVersion& version, int direction) {
        return service.open(handleId(version), direction);
    }
    // Puts the transfer listener in front of the opened file, connects the test's end to it
    // and serves until the listener has handed the connection to the handler.
    void connect(const ExternalFileVersion& version, std::FILE* opened, int direction) {
        ASSERT_NE(opened, nullptr) << raisedText();
        auto* listener = new FileTransferListener(handleId(version), opened, direction, 0);
        ASSERT_EQ(listener->open(INET_Addr(0, kLoopback), INET_Addr(0, kLoopback), TimeValue(30, 0)), 0);
        INET_Addr bound;
        ASSERT_EQ(listener->getLocalAddr(bound), 0);
        const int handle = listener->getHandle();
        ASSERT_EQ(client.connect(INET_Addr(bound.port(), kLoopback)), 0);
        serveUntil([&] { return BOA::scheduler()->findHandler(handle, Event_Handler::kReadMask, nullptr) != 0; });
    }
    // Runs the reactor in short passes until done answers true or the patience is used up.
    static void serveUntil(const std::function<bool()>& done) {
        const TimeValue deadline = Timer_Queue::currentTime() + TimeValue(kPatienceMs / 1000, 0);
        while (!done() && Timer_Queue::currentTime() < deadline) {
            TimeValue step(0, 20000);
            BOA::scheduler()->handleEvents(step);
        }
    }
    // Serves until the handler has closed the data connection.
    bool serveUntilClosedByServer() {
        bool gone = false;
        serveUntil([&] { return (gone = remotefiletest::closedByPeer(client, 0)); });
        return gone;
    }

    // Sends bytes as the client of an upload does, a block and then the acknowledgement; the
    // filter's last state.
    int upload(const std::string& bytes) {
        std::FILE* source = remotefiletest::fileWith(bytes);
        TransparentFilter sender(source, client);
        int state = RFFilter::kMore;
        for (int blocks = 0; state == RFFilter::kMore && blocks < 100; ++blocks) {
            sender.send();
            serveUntil([&] { return remotefiletest::readable(client, 0); });
            unsigned count = 0;
            state = sender.readHeader(count);
        }
        std::fclose(source);
        return state;
    }
    // Receives what a download sends, acknowledging every block; the bytes.
    std::string download(int& state) {
        std::FILE* target = std::tmpfile();
        TransparentFilter receiver(target, client);
        state = RFFilter::kMore;
        for (int blocks = 0; state == RFFilter::kMore && blocks < 100; ++blocks) {
            serveUntil([&] { return remotefiletest::readable(client, 0); });
            receiver.receive();
            state = receiver.writeHeader(0);
        }
        const std::string bytes = remotefiletest::contentsOf(target);
        std::fclose(target);
        return bytes;
    }

    RemoteFileService service;
    SOCK_Stream client;

private:
    RemoteFileSeam* previousSeam_ = nullptr;
};

TEST_F(ExternalFileTransferTest, AnUploadReplacesTheWorkingFileByteForByteAndMarksTheVersion) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalBinary));
    writeFile(working(version), "old contents\n");
    clearUpdateTime(version);
    const std::set<std::string> before = uploads();
    // Every byte value, across three blocks, the last one short.
    const std::string bytes = remotefiletest::patternOf(1300);
    connect(version, openAsRequested(version, RemoteFileSeam::kServerReads), RemoteFileSeam::kServerReads);
    // The handler closes the file as soon as it acknowledged the last block.
    EXPECT_EQ(upload(bytes), RFFilter::kDone);
    EXPECT_EQ(readFile(working(version)), bytes);
    EXPECT_NE(updateTime(version), "0\n");
    EXPECT_EQ(uploads(), before);
}

TEST_F(ExternalFileTransferTest, ADownloadSendsTheWorkingFileAndChangesNothing) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalBinary));
    const std::string bytes = remotefiletest::patternOf(1024);
    writeFile(working(version), bytes);
    clearUpdateTime(version);
    connect(version, openAsRequested(version, RemoteFileSeam::kServerWrites), RemoteFileSeam::kServerWrites);
    int state = -1;
    EXPECT_EQ(download(state), bytes);
    EXPECT_EQ(state, RFFilter::kDone);
    EXPECT_TRUE(serveUntilClosedByServer());
    EXPECT_EQ(readFile(working(version)), bytes);
    EXPECT_EQ(updateTime(version), "0\n");
}

TEST_F(ExternalFileTransferTest, ADeactivatedVersionOpensNoDownload) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    ASSERT_EQ(deactivated(version), 0) << raisedText();
    EXPECT_EQ(openAsRequested(version, RemoteFileSeam::kServerWrites), nullptr);
    EXPECT_EQ(raisedNumbers(), std::vector<int>{112177}) << raisedText();
}

TEST_F(ExternalFileTransferTest, AnUploadCutOffByTheClientLeavesTheWorkingFile) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    writeFile(working(version), "old\n");
    clearUpdateTime(version);
    const std::set<std::string> before = uploads();
    connect(version, openAsRequested(version, RemoteFileSeam::kServerReads), RemoteFileSeam::kServerReads);
    // A block of 512 bytes announced, 100 sent, then the connection closed.
    ASSERT_TRUE(remotefiletest::sendWord(client, remotefiletest::header(0, 512)));
    ASSERT_EQ(client.sendN(remotefiletest::patternOf(100).data(), 100), 100);
    client.close();
    serveUntil([&] { return uploads() == before; });
    EXPECT_EQ(uploads(), before);
    EXPECT_EQ(readFile(working(version)), "old\n");
    EXPECT_EQ(updateTime(version), "0\n");
}

TEST_F(ExternalFileTransferTest, AnUploadThatCannotBeMovedLogsWhyAndLeavesTheRow) {
    const ExternalFileVersion version = newExternal(newFile(File_proxy::kExternalText));
    clearUpdateTime(version);
    const std::set<std::string> before = uploads();
    connect(version, openAsRequested(version, RemoteFileSeam::kServerReads), RemoteFileSeam::kServerReads);
    // A directory that is not empty in the working file's place cannot be removed, not even
    // by root.
    ASSERT_EQ(std::remove(working(version).c_str()), 0);
    ASSERT_EQ(mkdir(working(version).c_str(), 0755), 0);
    writeFile(working(version) + "/inside", "x");
    testing::internal::CaptureStderr();
    EXPECT_EQ(upload("new\n"), RFFilter::kDone);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[112124]"), std::string::npos) << log;
    EXPECT_EQ(updateTime(version), "0\n");
    EXPECT_EQ(readFile(working(version) + "/inside"), "x");
    EXPECT_EQ(uploads(), before);
}

}  // namespace
}  // namespace external_file_transfer_test
}  // namespace fileversiontest
