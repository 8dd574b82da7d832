// End-to-end remote-file transfers between two processes over 127.0.0.1, and transfers against
// a scripted server on a thread of this process (for what a real server never does): this
// test's process
// downloads and uploads through a RemoteFile_proxy (file request, data connection, block
// protocol, temporary file), and a forked child serves a remote-file object whose three file
// operations the test overrides, through the real TCP listener, client connection, file
// accept handler, transfer listener, remote-file service and handler. The child notes every
// closeFile in a file of a shared temporary directory; it serves until the parent closes their
// pipe, and at most kServeSeconds.
#include "../orb/ForkedServer.h"
#include "../orb/ServingTestSupport.h"
#include "../orb/TransportTestSupport.h"
#include "RemoteFileTestSupport.h"
#include "services/Registration.h"
#include "services/RemoteFileService.h"
#include "services/RemoteFile_proxy.h"

#include "orb/FileRequest.h"
#include "orb/Principal.h"
#include "orb/SharedImplementation.h"
#include "orb/tcp_Implementation.h"
#include "tests/support/TempDir.h"

#include <dirent.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

// The file's names apart from those of the other files compiled in one unit with it.
namespace remote_file_transfer_test {

namespace {

constexpr long kServeSeconds = 20;
constexpr size_t kHalfWay = 512;

// What the child's remote file does; set before the child is forked.
struct ChildFile {
    std::string contents;      // of the file a fetch reads
    bool failHalfWay = false;  // reading fails after kHalfWay bytes
    std::string notes;  // where each closeFile is noted: "<success> <pid> <user> <bytes> |<errors>"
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
class ServedFile : public RemoteFile_proxy {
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
              << remotefiletest::hexOf(bytes) << " |";
        for (int number : remotefiletest::stackNumbers()) notes << ' ' << number;
        notes << '\n';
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
    services_registerClasses();
    ORB_admin::instance()->fillRegistry();
    installRemoteFileSeam();
    const ORB_object served(new ServedFile(wire::target(), setup));
    INET_Addr bound;
    const std::unique_ptr<LocalImp> listener = servingtest::listenOnLoopback(bound);
    servingtest::reportAndServe(toParent, fromParent, bound, kServeSeconds);
    _exit(0);
}

// The client's local file: the default operations, with every closeFile's flag noted.
class LocalFile : public RemoteFile_proxy {
public:
    LocalFile() : ORB_proxy(wire::target(), kPresent) {}
    int closeFile(std::FILE* file, int success) override {
        flags.push_back(success);
        return RemoteFile_proxy::closeFile(file, success);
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
        client = new LocalFile;
        held_ = client;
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
        held_ = RemoteFile();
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
    // The note of a closeFile with success by this process's user for bytes, with the numbers
    // on the child's error stack then (SYSERR as -1).
    static std::string noteOf(int success, const std::string& bytes, const std::string& errors = "") {
        std::ostringstream note;
        note << success << ' ' << ::getpid() << ' ' << Principal::self()->user().chars() << ' '
             << remotefiletest::hexOf(bytes) << " |" << (errors.empty() ? "" : " ") << errors;
        return note.str();
    }
    // The child's closeFile notes so far.
    std::vector<std::string> notesSoFar() {
        std::vector<std::string> lines;
        std::ifstream in(setup.notes);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Waits until the child has noted count closeFile calls.
    bool waitForNotes(size_t count) {
        for (int waited = 0; waited < remotefiletest::kPatienceMs; waited += 10) {
            if (notesSoFar().size() >= count) return true;
            ::usleep(10000);
        }
        return false;
    }
    // Asks the child for a transfer as downLoad and upLoad do (request's direction and mode).
    void agree(FileRequest& request) {
        ASSERT_EQ(request.invoke(0), 0);
        ASSERT_EQ(request.accepted(), 1);
    }
    // Connects the data connection to the address the child answered.
    void connectData(const FileRequest& request, SOCK_Stream& data) {
        ASSERT_EQ(data.connect(request.address()), 0);
    }
    // Ends this process's ORB connection to the child.
    void closeOrbConnection() {
        auto* shared = dynamic_cast<SharedImplementation*>(implementation());
        ASSERT_NE(shared, nullptr);
        ASSERT_NE(shared->held(), nullptr);
        delete shared->held();
    }
    // Sends one block: its header, then its bytes.
    static bool sendBlock(const SOCK_Stream& data, uint32_t kind, const std::string& bytes) {
        const int size = static_cast<int>(bytes.size());
        return remotefiletest::sendWord(data, remotefiletest::header(kind, bytes.size())) &&
               (size == 0 || data.sendN(bytes.data(), size) == size);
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
    LocalFile* client = nullptr;  // this process's stub of the child's remote file

private:
    servingtest::ForkedServer server_;
    RemoteFile held_;
    bool hadTmpdir_ = false;
    std::string previousTmpdir_;
};

TEST_F(RemoteFileTransferTest, AnEmptyRemoteFileGivesAnEmptyLocalFile) {
    startServer();
    const std::string path = shared.write("local", "old contents");
    EXPECT_EQ(client->downLoad(PathName(path.c_str()), 0, String("w")), 0);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(testsupport::TempDir::read(path), "");
    EXPECT_EQ(client->flags, std::vector<int>{1});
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
        EXPECT_EQ(client->downLoad(PathName(path.c_str()), c.mode, String(c.openType)), 0)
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
    EXPECT_EQ(client->upLoad(PathName(path.c_str()), 0, String("r")), 0);
    EXPECT_EQ(errors().count(), 0);
    EXPECT_EQ(client->flags, std::vector<int>{1});
    EXPECT_EQ(childNotes(), std::vector<std::string>{noteOf(1, bytes)});
}

TEST_F(RemoteFileTransferTest, ModeTwoIsRefusedByTheServerWith120017And120036) {
    startServer();
    const std::string path = local("never");
    EXPECT_EQ(client->downLoad(PathName(path.c_str()), 2, String("w")), -1);
    EXPECT_TRUE(onStack(120017));
    EXPECT_TRUE(onStack(120036));
    EXPECT_EQ(client->flags, std::vector<int>{0});
    EXPECT_TRUE(childNotes().empty());
    EXPECT_TRUE(leftBehind().empty());
}

TEST_F(RemoteFileTransferTest, ADownloadFailingHalfWayAnswersMinusOneAndLeavesNoTemporaryFile) {
    setup.contents = remotefiletest::patternOf(1300);
    setup.failHalfWay = true;
    startServer();
    const std::string path = local("partial");
    EXPECT_EQ(client->downLoad(PathName(path.c_str()), 0, String("w")), -1);
    EXPECT_TRUE(onStack(120036));
    EXPECT_EQ(client->flags, std::vector<int>{0});
    EXPECT_EQ(testsupport::TempDir::read(path), "");
    EXPECT_TRUE(leftBehind().empty());
    EXPECT_EQ(childNotes(), std::vector<std::string>{noteOf(0, "", "-1")});
}

TEST_F(RemoteFileTransferTest, AnUnreachableServerFailsTheRequestAndLeavesNothing) {
    // The broker points at a port where nothing listens.
    serve("tcp", 1);
    const std::string path = local("unreached");
    EXPECT_EQ(client->downLoad(PathName(path.c_str()), 0, String("w")), -1);
    EXPECT_TRUE(onStack(120053));
    EXPECT_EQ(client->flags, std::vector<int>{0});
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
    EXPECT_EQ(client->downLoad(PathName(path.c_str()), 0, String("w")), -1);
    server.finish();
    ASSERT_EQ(errors().count(), 2);
    EXPECT_EQ(errors().at(0).severity(), SYSERR);
    EXPECT_EQ(errors().at(1).number(), 120013);
    EXPECT_EQ(client->flags, std::vector<int>{0});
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
    EXPECT_EQ(client->downLoad(PathName(path.c_str()), 0, String("w")), -1);
    server.finish();
    data.close();
    EXPECT_TRUE(onStack(120013));
    EXPECT_EQ(client->flags, std::vector<int>{0});
    EXPECT_EQ(testsupport::TempDir::read(path), "");
    EXPECT_TRUE(leftBehind().empty());
}

// The block protocol on the wire, this process playing the client's end by hand.

TEST_F(RemoteFileTransferTest, AnEmptyFileIsOneLastEmptyHeaderClosedWithSuccessBeforeItsAcknowledgement) {
    startServer();
    FileRequest request(wire::target(), 0, 0);
    agree(request);
    SOCK_Stream data;
    connectData(request, data);
    EXPECT_EQ(remotefiletest::readWord(data), remotefiletest::header(1, 0));
    // The child closed its file with success before the acknowledgement was sent.
    ASSERT_TRUE(waitForNotes(1));
    EXPECT_EQ(notesSoFar(), std::vector<std::string>{noteOf(1, "")});
    ASSERT_TRUE(remotefiletest::sendWord(data, remotefiletest::header(1, 0)));
    EXPECT_TRUE(remotefiletest::closedByPeer(data));
    // The listener took one connection and is gone.
    SOCK_Stream second;
    EXPECT_NE(second.connect(request.address()), 0);
    data.close();
    EXPECT_EQ(childNotes(), std::vector<std::string>{noteOf(1, "")});
}

TEST_F(RemoteFileTransferTest, AnUploadOf1024BytesIsTwoFullBlocksAndALastEmptyOneEachAcknowledged) {
    startServer();
    const std::string bytes = remotefiletest::patternOf(1024);
    for (bool orbConnectionClosedFirst : {false, true}) {
        FileRequest request(wire::target(), 1, 0);
        agree(request);
        // The requester's context goes with its connection; the child keeps its principal.
        if (orbConnectionClosedFirst) closeOrbConnection();
        SOCK_Stream data;
        connectData(request, data);
        const struct {
            uint32_t kind;
            std::string bytes;
        } blocks[] = {{0, bytes.substr(0, 512)}, {0, bytes.substr(512)}, {1, ""}};
        for (const auto& block : blocks) {
            ASSERT_TRUE(sendBlock(data, block.kind, block.bytes));
            EXPECT_EQ(remotefiletest::readWord(data), remotefiletest::header(block.kind, 0))
                << orbConnectionClosedFirst;
        }
        data.close();
    }
    EXPECT_TRUE(waitForNotes(2));
    EXPECT_EQ(childNotes(), (std::vector<std::string>{noteOf(1, bytes), noteOf(1, bytes)}));
}

TEST_F(RemoteFileTransferTest, AClientClosingInTheMiddleOfAnUploadFailsTheChildsFileWith120013) {
    startServer();
    FileRequest request(wire::target(), 1, 0);
    agree(request);
    SOCK_Stream data;
    connectData(request, data);
    ASSERT_TRUE(remotefiletest::sendWord(data, remotefiletest::header(0, 512)));
    ASSERT_EQ(data.sendN(remotefiletest::patternOf(100).data(), 100), 100);
    data.close();
    EXPECT_TRUE(waitForNotes(1));
    EXPECT_EQ(childNotes(), std::vector<std::string>{noteOf(0, "", "-1 120013")});
}

TEST_F(RemoteFileTransferTest, AClientSendingKindThreeIsAnsweredWithKindThreeAndTheFileFailsWith120036) {
    startServer();
    FileRequest request(wire::target(), 1, 0);
    agree(request);
    SOCK_Stream data;
    connectData(request, data);
    ASSERT_TRUE(remotefiletest::sendWord(data, remotefiletest::header(3, 0)));
    EXPECT_EQ(remotefiletest::readWord(data), remotefiletest::header(3, 0));
    EXPECT_TRUE(remotefiletest::closedByPeer(data));
    data.close();
    EXPECT_EQ(childNotes(), std::vector<std::string>{noteOf(0, "", "120036")});
}

}  // namespace

}  // namespace remote_file_transfer_test
