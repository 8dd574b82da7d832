// Tests of the serving end of remote-file transfers, driven by the ORB's reactor: the file is
// opened through the remote-file service inside a request of a client whose context then goes
// (its connection closed before the data), the transfer listener hands the test's connection
// to a handler, and a served object whose three file operations the test overrides sees the
// outcome: the bytes, the success flag, the messages raised, and the principal current when
// its file is closed. The test's own end of the data connection runs the client's side of the
// block protocol (or raw headers) step by step between reactor passes.
#include "RemoteFileTestSupport.h"
#include "services/RFHandler.h"
#include "services/RemoteFile_proxy.h"
#include "services/RemoteFileService.h"
#include "services/TransparentFilter.h"

#include "orb/BOA.h"
#include "orb/ClassRegistry.h"
#include "orb/FileAccept.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_admin.h"
#include "orb/ORB_proxy.h"
#include "orb/Principal.h"
#include "orb/ReplyContext.h"
#include "orb/Timer_Queue.h"
#include "services/Registration.h"

#include <functional>

// The file's names apart from those of the other files compiled in one unit with it.
namespace rfhandler_test {

namespace {

using namespace remotefiletest;

// The requesting client.
constexpr uint32_t kClientPid = 4711;
constexpr char kClientHost[] = "clienthost";
constexpr char kClientUser[] = "alice";

// One closeFile of the served object.
struct Closing {
    std::string bytes;
    int success = -1;
    std::vector<int> errors;  // the error stack at that moment (SYSERR as -1)
    uint32_t pid = 0;         // the principal current then (0 and "" for none)
    std::string user;
    std::string host;
    int state = -1;  // the object's state word
};

// A served remote file: its file for a fetch holds `contents`; a sent file goes to a fresh
// temporary stream; each close is noted.
class ServedFile : public RemoteFile_proxy {
public:
    explicit ServedFile(const OBID& id) : ORB_proxy(id, kPresent) {}

    // Fetching the object again (refresh) is counted.
    int state2() override {
        ++refreshes;
        return kPresent;
    }
    std::FILE* openForRead() override { return fileWith(contents); }
    std::FILE* openForWrite() override { return std::tmpfile(); }
    int closeFile(std::FILE* file, int success) override {
        Closing closing;
        closing.bytes = contentsOf(file);
        closing.success = success;
        closing.errors = stackNumbers();
        closing.state = stateWord();
        if (const Principal* principal = BOA::currentContext()->principal()) {
            closing.pid = principal->pid();
            closing.user = principal->user().chars();
            closing.host = principal->host().chars();
        }
        closings.push_back(closing);
        std::fclose(file);
        return success;
    }

    std::string contents;
    std::vector<Closing> closings;
    int refreshes = 0;
};

class RFHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORB_admin::destroy();
        ORB_clearClassList();
        services_registerClasses();
        ORB_admin::instance()->fillRegistry();
        previous_ = RemoteFileSeam::install(&service);
        target = OBID::create(String("ServedFile"), (8u << 16) | 1, 0);
        file = new ServedFile(target);
        served = file;
        errors().clear();
    }
    void TearDown() override {
        if (client.getHandle() >= 0) client.close();
        // Handlers still registered go while the ORB is whole.
        BOA::scheduler()->close();
        served = RemoteFile();
        RemoteFileSeam::install(previous_);
        ORB_admin::destroy();
        ORB_clearClassList();
        errors().clear();
    }

    ExceptionHandler& errors() { return ExceptionHandler::instance(); }

    // Opens the served file for direction as a file request of the client does; the client's
    // context is gone afterwards, as when its connection closes before the data.
    std::FILE* openInRequest(int direction) {
        auto requester = std::make_unique<ReplyContext>(
            std::make_unique<Principal>(kClientPid, 0, String(kClientHost), String(kClientUser)));
        BOA::pushContext(requester.get());
        std::FILE* opened = service.open(target, direction);
        BOA::popContext();
        return opened;
    }
    // Puts the transfer listener in front of the opened file, connects the test's end to it
    // and serves until the listener has handed the connection over. The listener's port.
    unsigned short connect(std::FILE* opened, int direction, int mode) {
        auto* listener = new FileTransferListener(target, opened, direction, mode);
        EXPECT_EQ(listener->open(INET_Addr(0, kLoopback), INET_Addr(0, kLoopback), TimeValue(30, 0)), 0);
        INET_Addr bound;
        EXPECT_EQ(listener->getLocalAddr(bound), 0);
        const int handle = listener->getHandle();
        EXPECT_EQ(client.connect(INET_Addr(bound.port(), kLoopback)), 0);
        serveUntil([&] {
            return BOA::scheduler()->findHandler(handle, Event_Handler::kReadMask, nullptr) != 0;
        });
        return bound.port();
    }
    // Runs the reactor in short passes until done answers true or the patience is used up.
    static void serveUntil(const std::function<bool()>& done) {
        const TimeValue deadline = Timer_Queue::currentTime() + TimeValue(kPatienceMs / 1000, 0);
        while (!done() && Timer_Queue::currentTime() < deadline) {
            TimeValue step(0, 20000);
            BOA::scheduler()->handleEvents(step);
        }
    }
    void serveUntilReadable() { serveUntil([&] { return readable(client, 0); }); }
    void serveUntilClosed() { serveUntil([&] { return !file->closings.empty(); }); }
    // Serves until the handler has closed the data connection.
    void expectServerCloses() {
        bool gone = false;
        serveUntil([&] { return (gone = closedByPeer(client, 0)); });
        EXPECT_TRUE(gone);
    }
    void expectClosedByTheClient(const Closing& closing) {
        EXPECT_EQ(closing.pid, kClientPid);
        EXPECT_EQ(closing.user, kClientUser);
        EXPECT_EQ(closing.host, kClientHost);
    }

    RemoteFileService service;
    OBID target;
    ServedFile* file = nullptr;
    RemoteFile served;
    SOCK_Stream client;

private:
    RemoteFileSeam* previous_ = nullptr;
};

TEST_F(RFHandlerTest, OnlyAServedRemoteFileIsOne) {
    EXPECT_TRUE(service.isRemoteFile(target));
    EXPECT_FALSE(service.isRemoteFile(OBID()));
    EXPECT_FALSE(service.isRemoteFile(OBID::create(String("Other"), (8u << 16) | 1, 0)));
}

TEST_F(RFHandlerTest, AnUploadOf1024BytesIsStoredWithTheClientsPrincipalAfterItsContextWent) {
    const std::string bytes = patternOf(1024);
    const unsigned short port = connect(openInRequest(RemoteFileSeam::kServerReads), RemoteFileSeam::kServerReads, 0);
    std::FILE* source = fileWith(bytes);
    TransparentFilter sender(source, client);
    std::vector<int> acknowledged;
    for (int state = RFFilter::kMore; state == RFFilter::kMore && acknowledged.size() < 4;) {
        sender.send();
        serveUntilReadable();
        unsigned count = 99;
        state = sender.readHeader(count);
        acknowledged.push_back(state);
        EXPECT_EQ(count, 0u);
    }
    EXPECT_EQ(acknowledged, (std::vector<int>{RFFilter::kMore, RFFilter::kMore, RFFilter::kDone}));
    // The file was closed with success as soon as the last block was acknowledged.
    ASSERT_EQ(file->closings.size(), 1u);
    EXPECT_EQ(file->closings[0].success, 1);
    EXPECT_EQ(file->closings[0].bytes, bytes);
    EXPECT_TRUE(file->closings[0].errors.empty());
    expectClosedByTheClient(file->closings[0]);
    // The listener served one connection only.
    SOCK_Stream second;
    EXPECT_NE(second.connect(INET_Addr(port, kLoopback)), 0);
    std::fclose(source);
}

TEST_F(RFHandlerTest, ADownloadOfAnEmptyFileIsOneLastEmptyBlockAndTheFileClosedFirst) {
    connect(openInRequest(RemoteFileSeam::kServerWrites), RemoteFileSeam::kServerWrites, 1);
    serveUntilReadable();
    EXPECT_EQ(readWord(client), header(1, 0));
    ASSERT_EQ(file->closings.size(), 1u);
    EXPECT_EQ(file->closings[0].success, 1);
    expectClosedByTheClient(file->closings[0]);
    ASSERT_TRUE(sendWord(client, header(1, 0)));
    expectServerCloses();
    EXPECT_EQ(file->closings.size(), 1u);
}

TEST_F(RFHandlerTest, AServedObjectNotYetFetchedIsFetchedBeforeItsFileIsClosed) {
    std::FILE* opened = openInRequest(RemoteFileSeam::kServerWrites);
    file->setStateWord(ORB_proxy::kNotFetched);
    connect(opened, RemoteFileSeam::kServerWrites, 0);
    serveUntilClosed();
    ASSERT_EQ(file->closings.size(), 1u);
    EXPECT_EQ(file->refreshes, 1);
    EXPECT_EQ(file->closings[0].state, ORB_proxy::kPresent);
    EXPECT_EQ(file->closings[0].success, 1);
}

TEST_F(RFHandlerTest, ADownloadSendsEveryBlockAfterTheAcknowledgementOfThePreviousOne) {
    file->contents = patternOf(1300);
    connect(openInRequest(RemoteFileSeam::kServerWrites), RemoteFileSeam::kServerWrites, 0);
    std::FILE* target = std::tmpfile();
    TransparentFilter receiver(target, client);
    int blocks = 0;
    for (int state = RFFilter::kMore; state == RFFilter::kMore && blocks < 5; ++blocks) {
        serveUntilReadable();
        receiver.receive();
        state = receiver.writeHeader(0);
    }
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(receiver.state(), RFFilter::kDone);
    EXPECT_EQ(contentsOf(target), file->contents);
    ASSERT_EQ(file->closings.size(), 1u);
    EXPECT_EQ(file->closings[0].success, 1);
    expectServerCloses();
    std::fclose(target);
}

TEST_F(RFHandlerTest, AClientClosingInTheMiddleOfAnUploadFailsTheFileWith120013) {
    connect(openInRequest(RemoteFileSeam::kServerReads), RemoteFileSeam::kServerReads, 0);
    ASSERT_TRUE(sendWord(client, header(0, 512)));
    ASSERT_EQ(client.sendN(patternOf(100).data(), 100), 100);
    client.close();
    serveUntilClosed();
    ASSERT_EQ(file->closings.size(), 1u);
    EXPECT_EQ(file->closings[0].success, 0);
    EXPECT_EQ(file->closings[0].errors, (std::vector<int>{-1, 120013}));
    expectClosedByTheClient(file->closings[0]);
    // What the transfer raised was logged, not left for the next request.
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(RFHandlerTest, AClientReportingFailureFailsTheDownloadWith120036) {
    file->contents = patternOf(2000);
    connect(openInRequest(RemoteFileSeam::kServerWrites), RemoteFileSeam::kServerWrites, 0);
    serveUntilReadable();
    EXPECT_EQ(readWord(client), header(0, 512));
    EXPECT_EQ(readBytes(client, 512).size(), 512u);
    ASSERT_TRUE(sendWord(client, header(3, 0)));
    serveUntilClosed();
    ASSERT_EQ(file->closings.size(), 1u);
    EXPECT_EQ(file->closings[0].success, 0);
    EXPECT_EQ(file->closings[0].errors, std::vector<int>{120036});
    expectServerCloses();
}

TEST_F(RFHandlerTest, AHandlerThatCannotOpenIsDeletedWithItsFileFailedAndItsSocketClosed) {
    TcpPair pair;
    std::FILE* opened = openInRequest(RemoteFileSeam::kServerReads);
    service.transfer(target, opened, RemoteFileSeam::kServerReads, 2, pair.far.getHandle());
    pair.far.setHandle(-1);
    ASSERT_EQ(file->closings.size(), 1u);
    EXPECT_EQ(file->closings[0].success, 0);
    EXPECT_EQ(file->closings[0].errors, std::vector<int>{120017});
    expectClosedByTheClient(file->closings[0]);
    EXPECT_TRUE(closedByPeer(pair.near));
    EXPECT_EQ(errors().count(), 0);
}

TEST_F(RFHandlerTest, AClientThatGoesSilentFailsTheTransferAfterThePatience) {
    TcpPair pair;
    auto requester = std::make_unique<Principal>(kClientPid, 0, String(kClientHost), String(kClientUser));
    auto* handler = new RFHandler(served, std::move(requester), std::tmpfile(),
                                  RemoteFileSeam::kServerReads, 0, pair.far.getHandle(), TimeValue(0, 100000));
    pair.far.setHandle(-1);
    ASSERT_EQ(handler->open(), 0);
    testing::internal::CaptureStderr();
    serveUntilClosed();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(file->closings.size(), 1u);
    EXPECT_EQ(file->closings[0].success, 0);
    expectClosedByTheClient(file->closings[0]);
    EXPECT_NE(log.find("the client went silent"), std::string::npos) << log;
    EXPECT_TRUE(closedByPeer(pair.near));
}

TEST_F(RFHandlerTest, AClientStallingInsideABlockFailsTheStepAfterThePatience) {
    TcpPair pair;
    auto* handler = new RFHandler(served, nullptr, std::tmpfile(), RemoteFileSeam::kServerReads, 0,
                                  pair.far.getHandle(), TimeValue(0, 100000));
    pair.far.setHandle(-1);
    ASSERT_EQ(handler->open(), 0);
    ASSERT_TRUE(sendWord(pair.near, header(0, 512)));
    serveUntilClosed();
    ASSERT_EQ(file->closings.size(), 1u);
    EXPECT_EQ(file->closings[0].success, 0);
    EXPECT_EQ(file->closings[0].errors, (std::vector<int>{-1, 120013}));
    // Without a requester's principal the file is closed under none.
    EXPECT_EQ(file->closings[0].pid, 0u);
}

TEST_F(RFHandlerTest, AFileOpenedButNeverTransferredIsClosedAsFailed) {
    std::FILE* opened = openInRequest(RemoteFileSeam::kServerWrites);
    ASSERT_NE(opened, nullptr);
    service.close(target, opened);
    ASSERT_EQ(file->closings.size(), 1u);
    EXPECT_EQ(file->closings[0].success, 0);
}

}  // namespace

}  // namespace rfhandler_test
