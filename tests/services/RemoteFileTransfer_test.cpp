// End-to-end remote-file transfers between two processes over 127.0.0.1, and transfers against
// a scripted server on a thread of this process (for what a real server never does): this
// test's process
// downloads and uploads through a RemoteFileObject (file request, data connection, block
// protocol, temporary file), and a forked child serves a remote-file object whose three file
// operations the test overrides, through the real TCP listener, client connection, file
// accept handler, transfer listener, remote-file service and handler. The child notes every
// closeFile in a file of a shared temporary directory; it serves until the parent closes their
// pipe, and at most kServeSeconds.
#include "../orb/ForkedServer.h"
#include "../orb/ServingTestSupport.h"
#include "../orb/TransportTestSupport.h"
#include "RemoteFileTestSupport.h"
#include "services/RemoteFileObject.h"
#include "services/RemoteFileService.h"

#include "orb/Principal.h"
#include "orb/tcp_Implementation.h"
#include "tests/support/TempDir.h"

#include <dirent.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr long kServeSeconds = 20;
constexpr size_t kHalfWay = 512;

// What the child's remote file does; set before the child is forked.
struct ChildFile {
    std::string contents;      // of the file a fetch reads
    bool failHalfWay = false;  // reading fails after kHalfWay bytes
    std::string notes;         // where each closeFile is noted: "<success> <pid> <user> <bytes>"
};

// A stream of contents whose reads fail after kHalfWay bytes.
struct HalfReadable {
    std::string contents;
    size_t at = 0;
};
ssize_t readHalf(void* cookie, char* buffer, size_t size) {
    auto* source = static_cast<HalfReadable*>(cookie);
    if (source->at >= kHalfWay) {
        errno = EIO;
        return -1;
    }
    const size_t n = std::min(size, std::min(kHalfWay, source->contents.size()) - source->at);
    std::memcpy(buffer, source->contents.data() + source->at, n);
    source->at += n;
    return static_cast<ssize_t>(n);
}
int closeHalf(void* cookie) {
    delete static_cast<HalfReadable*>(cookie);
    return 0;
}

// The child's served remote file.
class ServedFile : public ORB_proxy, public RemoteFileObject {
public:
    ServedFile(const OBID& id, const ChildFile& setup) : ORB_proxy(id, kPresent), setup_(setup) {}

    std::FILE* openForRead() override {
        if (!setup_.failHalfWay) return remotefiletest::fileWith(setup_.contents);
        cookie_io_functions_t io{};
        io.read = &readHalf;
        io.close = &closeHalf;
        return fopencookie(new HalfReadable{setup_.contents}, "r", io);
    }
    std::FILE* openForWrite() override { return std::tmpfile(); }
    int closeFile(std::FILE* file, int success) override {
        const std::string bytes = success ? remotefiletest::contentsOf(file) : std::string();
        std::fclose(file);
        const Principal* principal = BOA::currentContext()->principal();
        std::ofstream notes(setup_.notes, std::ios::app);
        notes << success << ' ' << (principal ? principal->pid() : 0) << ' '
              << (principal ? principal->user().chars() : "-") << ' '
              << remotefiletest::hexOf(bytes) << '\n';
        return success;
    }

private:
    ChildFile setup_;
};

// The child: a fresh ORB serving the test service's implementation over TCP, with the
// remote-file service installed and the served file entered under the fixture's target.
[[noreturn]] void serveInChild(const ChildFile& setup, int toParent, int fromParent) {
    ORB_admin::destroy();
    ORB_clearClassList();
    ORB_registerTable(servingtest::kServedRegistrations, 1);
    ORB_admin::instance()->fillRegistry();
    installRemoteFileService();
    const ORB_object served(new ServedFile(wire::target(), setup));
    tcp_Implementation listener(servingtest::servedDescriptor("tcp"));
    INET_Addr bound;
    if (listener.open(INET_Addr(0, servingtest::kLoopback)) != 0 || listener.localAddress(bound) != 0 ||
        BOA::scheduler()->registerHandler(&listener, Event_Handler::kReadMask) != 0) {
        _exit(1);
    }
    const unsigned short port = bound.port();
    if (::write(toParent, &port, sizeof port) != sizeof port) _exit(1);
    ::close(toParent);
    const TimeValue deadline = Timer_Queue::currentTime() + TimeValue(kServeSeconds, 0);
    while (Timer_Queue::currentTime() < deadline && !servingtest::readable(fromParent, 0)) {
        TimeValue step(0, 20000);
        BOA::scheduler()->handleEvents(step);
    }
    _exit(0);
}

// The client's local file: the default operations, with every closeFile's flag noted.
class LocalFile : public RemoteFileObject {
public:
    int closeFile(std::FILE* file, int success) override {
        flags.push_back(success);
        return RemoteFileObject::closeFile(file, success);
    }
    std::vector<int> flags;
};

// The payload of a file request's answer: status 0 and the address 127.0.0.1:port.
std::string agreedAt(unsigned short port) {
    INET_Addr where(port, servingtest::kLoopback);
    const AddrDescriptor descriptor(where);
    orbtest::Encoder payload;
    payload.stream() << 0 << descriptor;
    return payload.hex();
}

class RemoteFileTransferTest : public transporttest::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        configuration.put("ZQ_orb_timeout", "3000");
        const char* previous = std::getenv("TMPDIR");
        hadTmpdir_ = previous != nullptr;
        if (hadTmpdir_) previousTmpdir_ = previous;
        ::setenv("TMPDIR", scratch.path().c_str(), 1);
        setup.notes = shared.file("closes");
    }
    void TearDown() override {
        stopServer();
        if (hadTmpdir_) {
            ::setenv("TMPDIR", previousTmpdir_.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        TransportTest::TearDown();
    }

    void startServer() {
        const unsigned short port = server_.start(
            [this](int portOut, int stopIn) { serveInChild(setup, portOut, stopIn); });
        ASSERT_NE(port, 0);
        serve("tcp", port);
    }
    int stopServer() { return server_.stop(); }
    // The child's closeFile notes, after it ended.
    std::vector<std::string> childNotes() {
        EXPECT_EQ(stopServer(), 0);
        std::vector<std::string> lines;
        std::ifstream in(setup.notes);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The note of a closeFile with success by this process's user for bytes.
    static std::string noteOf(int success, const std::string& bytes) {
        std::ostringstream note;
        note << success << ' ' << ::getpid() << ' ' << Principal::self()->user().chars() << ' '
             << remotefiletest::hexOf(bytes);
        return note.str();
    }
    // The names of the files the transfers left in the temporary directory.
    std::vector<std::string> leftBehind() {
        std::vector<std::string> names;
        DIR* dir = ::opendir(scratch.path().c_str());
        for (dirent* entry; dir != nullptr && (entry = ::readdir(dir)) != nullptr;) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        if (dir != nullptr) ::closedir(dir);
        return names;
    }
    bool onStack(int number) {
        const std::vector<int> found = numbers();
        return std::find(found.begin(), found.end(), number) != found.end();
    }
    std::string local(const char* name) { return shared.file(name); }

    testsupport::TempDir scratch;  // the transfers' temporary directory
    testsupport::TempDir shared;   // local files and the child's notes
    ChildFile setup;
    LocalFile client;

private:
    servingtest::ForkedServer server_;
    bool hadTmpdir_ = false;
    std::string previousTmpdir_;
};

TEST_F(RemoteFileTransferTest, AnEmptyRemoteFileGivesAnEmptyLocalFile) {
    startServer();
    const std::string path = shared.write("local", "old contents");
    EXPECT_EQ(client.downLoad(wire::target(), PathName(path.c_str()), 0, String("w")), 0);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(testsupport::TempDir::read(path), "");
    EXPECT_EQ(client.flags, std::vector<int>{1});
    EXPECT_EQ(childNotes(), std::vector<std::string>{noteOf(1, "")});
    EXPECT_TRUE(leftBehind().empty());
}

TEST_F(RemoteFileTransferTest, BothModesAndBothOpenTypesDownloadTheSameBytes) {
    setup.contents = remotefiletest::patternOf(1300);
    startServer();
    const struct {
        int mode;
        const char* openType;
    } cases[] = {{0, "w"}, {0, "wb"}, {1, "w"}, {1, "wb"}};
    for (const auto& c : cases) {
        const std::string path = local("fetched");
        EXPECT_EQ(client.downLoad(wire::target(), PathName(path.c_str()), c.mode, String(c.openType)), 0)
            << c.mode << c.openType;
        EXPECT_EQ(testsupport::TempDir::read(path), setup.contents) << c.mode << c.openType;
    }
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(childNotes().size(), 4u);
    EXPECT_TRUE(leftBehind().empty());
}

TEST_F(RemoteFileTransferTest, AnUploadOf1024BytesIsStoredByTheServedFileAsThisClient) {
    startServer();
    const std::string bytes = remotefiletest::patternOf(1024);
    const std::string path = shared.write("upload", bytes);
    EXPECT_EQ(client.upLoad(wire::target(), PathName(path.c_str()), 0, String("r")), 0);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(client.flags, std::vector<int>{1});
    EXPECT_EQ(childNotes(), std::vector<std::string>{noteOf(1, bytes)});
}

TEST_F(RemoteFileTransferTest, ModeTwoIsRefusedByTheServerWith120017And120036) {
    startServer();
    const std::string path = local("never");
    EXPECT_EQ(client.downLoad(wire::target(), PathName(path.c_str()), 2, String("w")), -1);
    EXPECT_TRUE(onStack(120017));
    EXPECT_TRUE(onStack(120036));
    EXPECT_EQ(client.flags, std::vector<int>{0});
    EXPECT_TRUE(childNotes().empty());
    EXPECT_TRUE(leftBehind().empty());
}

TEST_F(RemoteFileTransferTest, ADownloadFailingHalfWayAnswersMinusOneAndLeavesNoTemporaryFile) {
    setup.contents = remotefiletest::patternOf(1300);
    setup.failHalfWay = true;
    startServer();
    const std::string path = local("partial");
    EXPECT_EQ(client.downLoad(wire::target(), PathName(path.c_str()), 0, String("w")), -1);
    EXPECT_TRUE(onStack(120036));
    EXPECT_EQ(client.flags, std::vector<int>{0});
    EXPECT_EQ(testsupport::TempDir::read(path), "");
    EXPECT_TRUE(leftBehind().empty());
    EXPECT_EQ(childNotes(), std::vector<std::string>{noteOf(0, "")});
}

TEST_F(RemoteFileTransferTest, AnUnreachableServerFailsTheRequestAndLeavesNothing) {
    // The broker points at a port where nothing listens.
    serve("tcp", 1);
    const std::string path = local("unreached");
    EXPECT_EQ(client.downLoad(wire::target(), PathName(path.c_str()), 0, String("w")), -1);
    EXPECT_TRUE(onStack(120053));
    EXPECT_EQ(client.flags, std::vector<int>{0});
    EXPECT_TRUE(leftBehind().empty());
}

TEST_F(RemoteFileTransferTest, NoConnectionToTheAnsweredAddressIsTheSystemErrorAnd120013) {
    // A socket bound to a port but not listening refuses every connection to it.
    SOCK_Stream refusing;
    ASSERT_EQ(refusing.open(SOCK_STREAM, AF_INET, 0), 0);
    unsigned short counter = 65000;
    ASSERT_EQ(bindPort(refusing.getHandle(), counter), 0);
    transporttest::FakeTcpServer server(1, [&](transporttest::TcpSession& session, int) {
        transporttest::SeenRequest request;
        if (!session.readRequest(request)) return;
        session.sendReply(transporttest::acceptedReply(request.xid, agreedAt(counter)), transporttest::kNoErrors);
    });
    serve("tcp", server.port());
    const std::string path = local("unconnected");
    EXPECT_EQ(client.downLoad(wire::target(), PathName(path.c_str()), 0, String("w")), -1);
    server.finish();
    ASSERT_EQ(errors().count(), 2);
    EXPECT_EQ(errors().at(0).severity(), SYSERR);
    EXPECT_EQ(errors().at(1).number(), 120013);
    EXPECT_EQ(client.flags, std::vector<int>{0});
    EXPECT_TRUE(leftBehind().empty());
    refusing.close();
}

TEST_F(RemoteFileTransferTest, AServerClosingInTheMiddleOfADownloadLeavesNothingBehind) {
    SOCK_Listener data;
    ASSERT_EQ(data.open(INET_Addr(0, servingtest::kLoopback)), 0);
    INET_Addr bound;
    ASSERT_EQ(data.getLocalAddr(bound), 0);
    transporttest::FakeTcpServer server(1, [&](transporttest::TcpSession& session, int) {
        transporttest::SeenRequest request;
        if (!session.readRequest(request)) return;
        session.sendReply(transporttest::acceptedReply(request.xid, agreedAt(bound.port())), transporttest::kNoErrors);
        if (!servingtest::readable(data.getHandle(), servingtest::kPatienceMs)) return;
        SOCK_Stream transfer;
        transfer.setHandle(data.accept());
        remotefiletest::sendWord(transfer, remotefiletest::header(0, 512));
        transfer.sendN(remotefiletest::patternOf(200).data(), 200);
        transfer.close();
    });
    serve("tcp", server.port());
    const std::string path = shared.write("partial", "old contents");
    EXPECT_EQ(client.downLoad(wire::target(), PathName(path.c_str()), 0, String("w")), -1);
    server.finish();
    data.close();
    EXPECT_TRUE(onStack(120013));
    EXPECT_EQ(client.flags, std::vector<int>{0});
    EXPECT_EQ(testsupport::TempDir::read(path), "");
    EXPECT_TRUE(leftBehind().empty());
}

}  // namespace
