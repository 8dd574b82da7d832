// The remote-file accept handlers and the transfer listener they put in front of the file.
#include "orb/FileAccept.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "orb/AddrDescriptor.h"
#include "orb/BOA.h"
#include "orb/ClientConnection.h"
#include "orb/Implementation.h"
#include "orb/LocalImp.h"
#include "orb/ORB_Arg.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_log.h"
#include "orb/ReplyContext.h"
#include "orb/ServingSeams.h"

#include <arpa/inet.h>
#include <unistd.h>

namespace {

// The source name that messages of the accept handlers carry.
constexpr char kAccepterModule[] = "rfaccepter";
// Transfer modes a client may ask for.
constexpr int kFirstMode = 0;
constexpr int kLastMode = 1;

// The shared argument list of both handlers: made on first use, never destroyed.
struct FileArgs {
    // Members are built in the order they are declared, so the three arguments exist before list
    // takes their addresses, and list is filled before args receives it. Moving args above list
    // would hand over an array with no contents yet.
    FileArgs() : list{&result, &mode, &address, nullptr}, args(list, ORB_Args::kOwnsValues) {}

    // Fresh values: result -1, mode 0, the any-address.
    void reset() {
        // The previous request's values must go before the pointers are overwritten below. The
        // fresh -1 means that each early return in acceptFile already answers a failure.
        args.release();
        result.value = new int(-1);
        mode.value = new int(0);
        INET_Addr any;
        address.value = new AddrDescriptor(any);
    }

    ORB_Arg<int> result{ORB_AbstractArgument::kOutput};
    ORB_Arg<int> mode{ORB_AbstractArgument::kInput};
    ORB_Arg<AddrDescriptor> address{ORB_AbstractArgument::kOutput};
    ORB_AbstractArgument* list[4];
    ORB_Args args;
};

FileArgs& fileArgs() {
    static FileArgs* args = new FileArgs;
    return *args;
}

void pushAccepterInternal(int line) {
    ExceptionHandler::instance().add(INTERNAL, 120017) << kAccepterModule << line;
}

void pushTransferSocketFailure() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    errors.add(Message::systemError());
    errors.add(ERROR, 120013);
}

// Closes a file that no transfer took over.
void closeFile(const OBID& target, std::FILE* file) {
    // A null file is normal here: inputReady clears the listener's pointer once the transfer has
    // the file, and the destructor still calls this.
    if (file == nullptr) return;
    RemoteFileSeam* seam = RemoteFileSeam::current();
    if (seam != nullptr) {
        seam->close(target, file);
    } else {
        std::fclose(file);
    }
}

// The connection of the request being served, or null.
ClientConnection* servedConnection() {
    // The cast gives null when the connection is of another class, so callers must test the
    // result. The context is used untested, so call this only while a request is being served.
    return dynamic_cast<ClientConnection*>(BOA::currentContext()->connection());
}

// Opens the transfer listener for file; on success the bound address is stored into bound
// and 0 answered. On failure the file is closed and -1 answered.
int openTransfer(const OBID& target, std::FILE* file, int direction, int mode, INET_Addr& bound) {
    ClientConnection* connection = servedConnection();
    INET_Addr local, client;
    if (connection == nullptr || connection->requestAddresses(local, client) != 0) {
        pushAccepterInternal(__LINE__);
        closeFile(target, file);
        return -1;
    }
    // The listener owns the file from here on, so the failure paths below do not call closeFile;
    // the listener's destructor does it.
    auto* listener = new FileTransferListener(target, file, direction, mode);
    const TimeValue timeout = Implementation::timeout(*connection->implementation());
    // A failed open leaves nothing registered with the scheduler, so a plain delete is right here.
    if (listener->open(local, client, timeout) != 0) {
        delete listener;
        return -1;
    }
    if (listener->getLocalAddr(bound) != 0) {
        pushTransferSocketFailure();
        // The scheduler knows the listener by now, so it must leave through removeHandler, which
        // ends in closed() and its delete. Deleting it here as well would free it twice.
        BOA::scheduler()->removeHandler(listener, Event_Handler::kReadMask);
        return -1;
    }
    return 0;
}

ORB_Args* acceptFile(const OBID& target, int direction, ORB_istream& in) {
    FileArgs& file = fileArgs();
    // This drops the values of the list answered for the previous request, so that answer must be
    // finished with before either handler runs again.
    file.reset();
    RemoteFileSeam* seam = RemoteFileSeam::current();
    if (seam == nullptr || !seam->isRemoteFile(target)) return &file.args;
    ExceptionHandler& errors = ExceptionHandler::instance();
    // Only the mode is read from the request; result and address keep their preset values until
    // the transfer is ready.
    file.args.unpack(in, ORB_AbstractArgument::kInput);
    if (!in.good()) {
        errors.add(ERROR, 120018);
        return &file.args;
    }
    const int mode = *file.mode.value;
    // The check comes before the file is opened, so a refused mode leaves nothing to close. Modes
    // 0 and 1 pass; 2 or -1 pushes both messages and answers result -1.
    if (mode < kFirstMode || mode > kLastMode) {
        errors.add(ERROR, 120017) << kAccepterModule << __LINE__;
        errors.add(ERROR, 120036);
        return &file.args;
    }
    std::FILE* opened = seam->open(target, direction);
    if (opened == nullptr) return &file.args;
    INET_Addr bound;
    // openTransfer takes the file over whatever the outcome, so it must not be closed here after a
    // failure. Result and address change only once the listener is waiting, so a client never gets
    // 0 without a port to connect to.
    if (openTransfer(target, opened, direction, mode, bound) != 0) return &file.args;
    *file.result.value = 0;
    *file.address.value = AddrDescriptor(bound);
    return &file.args;
}

}  // namespace

ORB_Args* acceptFileRead(const OBID& target, ORB_istream& in) {
    return acceptFile(target, RemoteFileSeam::kServerReads, in);
}

ORB_Args* acceptFileWrite(const OBID& target, ORB_istream& in) {
    return acceptFile(target, RemoteFileSeam::kServerWrites, in);
}

bool ORB_isRemoteFile(const OBID& target) {
    RemoteFileSeam* seam = RemoteFileSeam::current();
    if (seam == nullptr) {
        pushAccepterInternal(__LINE__);
        return false;
    }
    return seam->isRemoteFile(target);
}

FileTransferListener::FileTransferListener(const OBID& target, std::FILE* file, int direction,
                                           int mode)
    : target_(target), file_(file), direction_(direction), mode_(mode) {}

FileTransferListener::~FileTransferListener() {
    // Reached both from the delete after a failed open and from closed().
    if (SOCK::getHandle() >= 0) SOCK::close();
    closeFile(target_, file_);
}

int FileTransferListener::open(const INET_Addr& local, const INET_Addr& client,
                               const TimeValue& timeout) {
    // Only the address of local is used. Port 0 makes the system choose a free port, which
    // openTransfer reads back with getLocalAddr for the reply.
    const INET_Addr at(0, local.address());
    if (SOCK_Listener::open(at) != 0) {
        pushTransferSocketFailure();
        return -1;
    }
    client_ = client;
    ORB_Scheduler* scheduler = BOA::scheduler();
    if (scheduler->scheduleTimer(this, nullptr, timeout, TimeValue()) != 0) {
        pushAccepterInternal(__LINE__);
        SOCK::close();
        return -1;
    }
    if (scheduler->registerHandler(this, kReadMask) != 0) {
        // The timer was set first and must be undone: openTransfer deletes the listener after this
        // failure, and a timer left behind would call a destroyed object.
        scheduler->cancelTimer(this);
        pushAccepterInternal(__LINE__);
        SOCK::close();
        return -1;
    }
    return 0;
}

int FileTransferListener::inputReady(int handle) {
    INET_Addr peer;
    const int connected = accept(&peer);
    if (connected < 0) {
        ORB_log(kLogFailureHigh, "fd %d: %p\n", handle, "file transfer accept failed");
        return -1;
    }
    // Only the addresses are compared, because the client's new connection has a port of its own:
    // a request from port 40000 and a transfer from port 40001 match. Both values are in network
    // byte order, so they compare directly.
    if (peer.address() != client_.address()) {
        char text[INET_ADDRSTRLEN] = "?";
        const uint32_t address = peer.address();
        inet_ntop(AF_INET, &address, text, sizeof text);
        ORB_log(kLogWarning, "file transfer: refused a connection from %s\n", text);
        ::close(connected);
        // Answering 0 keeps the listener registered. The timer is not restarted, so refused
        // connections do not extend the wait.
        return 0;
    }
    RemoteFileSeam* seam = RemoteFileSeam::current();
    if (seam == nullptr) {
        ::close(connected);
        return -1;
    }
    std::FILE* file = file_;
    // The pointer is cleared before the hand-over because the -1 below leads to the destructor,
    // which would otherwise close a file that now belongs to the transfer.
    file_ = nullptr;
    seam->transfer(target_, file, direction_, mode_, connected);
    return -1;
}

int FileTransferListener::timeOut(const TimeValue&, const void*) {
    INET_Addr bound;
    // The port is read while the socket is still open; 0 is logged when it cannot be read.
    const int port = getLocalAddr(bound) == 0 ? bound.port() : 0;
    ORB_log(kLogWarning, "file transfer on port %d: no connection within the time-out\n", port);
    // This leads to closed(), which deletes the listener, so no member may be used after it.
    BOA::scheduler()->removeHandler(this, kReadMask);
    return 0;
}

int FileTransferListener::closed(int, short) {
    // The timer must go before the object does, since the scheduler holds a pointer to it. The
    // delete requires a listener made with new, as in openTransfer.
    BOA::scheduler()->cancelTimer(this);
    delete this;
    return 0;
}
