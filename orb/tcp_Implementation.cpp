// The TCP listener: opening on the port range or a given address, accepting connections, the
// connection list, the server report and closing.
#include "orb/tcp_Implementation.h"

#include "base/ExceptionHandler.h"
#include "base/KeyNames.h"
#include "base/Message.h"
#include "base/ZQEnvironment.h"
#include "orb/BOA.h"
#include "orb/MessageDrain.h"
#include "orb/ORB_Scheduler.h"
#include "orb/ORB_log.h"
#include "orb/ServerStatistics.h"
#include "orb/ServingSeams.h"
#include "orb/Timer_Queue.h"
#include "orb/tcp_ClientConnection.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// The host name whose address the listener of a port range binds.
constexpr char kLoopbackHost[] = "localhost";
// What FATAL 120058 names when the listener could not open on any interface.
constexpr char kAnyInterface[] = "ANY";
// The file whose descriptor is held in reserve.
constexpr char kReserveFile[] = "/dev/null";

// The range as last read from the settings. A min and max of 0 mean that no range is set; read
// keeps later opens on the "any" address from reading the settings again.
struct PortRange {
    bool read = false;
    int min = 0;
    int max = 0;
};

// One range for the whole process, shared by every listener, so a call of readPortRange() changes
// what later opens see.
PortRange& portRange() {
    static PortRange range;
    return range;
}

// An unset variable counts as 0, so a missing setting and an explicit 0 lead to the same choice.
int intSetting(const char* name) {
    const ZQVar* setting = ZQUBEnvironment::instance()->getVar(name);
    return setting == nullptr ? 0 : setting->intValue();
}

// The system error of the failed attempt, then the reason (whose arguments the caller
// inserts); ERROR 120013 follows.
Message& pushOpenFailure(int number) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // The system error is taken from errno, so nothing that may change errno can come between the
    // failed call and this line. listenOn() keeps errno for that reason.
    errors.add(Message::systemError());
    return errors.add(FATAL, number);
}

// An accept failure of the listening socket itself: it cannot accept any more.
bool acceptCannotGoOn(int error) {
    return error == EBADF || error == EINVAL || error == ENOTSOCK || error == EFAULT;
}

// The process or the system has no descriptor left for the new connection.
bool outOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

// An accept failure that concerns one connection only (given up by its peer, or a network
// error it carried) or an interrupted call: the next accept may well succeed.
bool acceptFailurePasses(int error) {
    switch (error) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case EPERM:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The first rest is short, so that a brief shortage costs little; later ones grow so that a
// lasting one fills the log with one line a second at most.
const TimeValue tcp_Implementation::kFirstBackOff(0, 50000);
const TimeValue tcp_Implementation::kLongestBackOff(1, 0);

tcp_Implementation::tcp_Implementation(const ImpDescriptor& descriptor)
    : LocalImp(descriptor), backOff_(kFirstBackOff),
      refusals_("tcp", descriptor.implemId, "connections refused") {}

// When the scheduler takes the handler out, it calls closed() itself, and the early return keeps
// the closing from running twice. Without a scheduler, or when the listener is not registered,
// closed() is called directly.
tcp_Implementation::~tcp_Implementation() {
    ORB_Scheduler* scheduler = ORB_Scheduler::current();
    if (SOCK::getHandle() >= 0 && scheduler != nullptr &&
        scheduler->removeHandler(this, kReadMask) == 0) {
        return;
    }
    closed(SOCK::getHandle(), kReadMask);
}

const String& tcp_Implementation::protocol() {
    static const String name("tcp");
    return name;
}

void tcp_Implementation::readPortRange() {
    PortRange& range = portRange();
    range.read = true;
    range.min = intSetting(ZQKey::orb_minport);
    range.max = intSetting(ZQKey::orb_maxport);
    // A maximum equal to the minimum is no range either: 5000 and 5000 become 0 and 0, and open()
    // then lets the system choose. A minimum below 1 with a larger maximum is kept here, and
    // open() passes it over by its own test.
    if (range.max <= range.min) range.min = range.max = 0;
}

int tcp_Implementation::minPort() {
    return portRange().min;
}

int tcp_Implementation::maxPort() {
    return portRange().max;
}

int tcp_Implementation::listenOn(const INET_Addr& address) {
    if (SOCK_Listener::open(address, 0, kWaitForever, AF_INET, kBacklog) != 0) return -1;
    // inputReady() accepts until the call would block, so a blocking socket would stall the one
    // thread that serves all clients. The flags are read first so that the others stay set.
    const int flags = ::fcntl(SOCK::getHandle(), F_GETFL);
    if (flags >= 0 && ::fcntl(SOCK::getHandle(), F_SETFL, flags | O_NONBLOCK) == 0) {
        // The reserve is a best effort: when it can't be opened, the listener still opens, and a
        // later shortage of descriptors leads to a rest instead of a refusal.
        holdReserve();
        return 0;
    }
    // Closing the socket may overwrite errno, which the callers report as the reason, so it is
    // saved and put back.
    const int failure = errno;
    SOCK::close();
    errno = failure;
    return -1;
}

int tcp_Implementation::open(const INET_Addr& address) {
    if (!address.isAny()) {
        const int result = listenOn(address);
        if (result != 0) {
            pushOpenFailure(120058) << address.port();
            ExceptionHandler::instance().add(ERROR, 120013);
        }
        return result;
    }
    if (!portRange().read) readPortRange();
    if (minPort() >= 1) return openInRange();
    const int result = listenOn(INET_Addr());
    if (result != 0) {
        pushOpenFailure(120058) << kAnyInterface;
        ExceptionHandler::instance().add(ERROR, 120013);
    }
    return result;
}

// Tries the ports upwards and stops at the first that opens: with 7000 to 7002 and 7000 taken,
// 7001 is used. When none opens, the system error pushed is that of the last try, with the bounds
// of the whole range.
int tcp_Implementation::openInRange() {
    int result = -1;
    for (int port = minPort(); port <= maxPort() && result != 0; ++port) {
        INET_Addr loopback;
        // The host name is the same for each port, so a name that can't be resolved ends the
        // search.
        if (loopback.set(static_cast<unsigned short>(port), kLoopbackHost) != 0) break;
        result = listenOn(loopback);
    }
    if (result != 0) {
        pushOpenFailure(122014) << minPort() << maxPort();
        ExceptionHandler::instance().add(ERROR, 120013);
    }
    return result;
}

int tcp_Implementation::localAddress(INET_Addr& address) {
    return getLocalAddr(address);
}

int tcp_Implementation::getHandle() {
    return SOCK::getHandle();
}

// The loop goes on while acceptOne() answers 1, which includes failures that concern one
// connection only. The bound of kBacklog gives the thread back to the other handlers even when new
// connections keep coming.
int tcp_Implementation::inputReady(int) {
    int accepted = 0;
    for (int count = 0; count < kBacklog; ++count) {
        accepted = acceptOne();
        if (accepted <= 0) break;
    }
    return accepted < 0 ? -1 : 0;
}

int tcp_Implementation::acceptOne() {
    const int accepted = accept();
    if (accepted < 0) {
        // errno is copied at once, because the calls that follow may change it.
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) return 0;
        if (outOfDescriptors(error) && reserve_ >= 0) return refuseNewest(error);
        return acceptFailed(error);
    }
    // One successful accept ends the growth of the rests: the next shortage starts again at
    // kFirstBackOff.
    backOff_ = kFirstBackOff;
    auto* connection = new tcp_ClientConnection(this, accepted);
    // A connection that could not be registered is not in connections_ yet, so it is deleted here
    // and not through connectionClosed(). The drain is declared before the deletion, so it also
    // covers what that pushes. The answer 1 lets the loop go on to the next waiting client.
    if (BOA::scheduler()->registerHandler(connection, kReadMask) != 0) {
        MessageDrain drain;
        delete connection;
        ExceptionHandler::instance().add(ERROR, 120035);
        return 1;
    }
    connections_.insert(0, connection);
    report();
    return 1;
}

// Sorts the failure into three outcomes: -1 for an unusable socket, 1 for a failure that passes,
// and otherwise a rest and 0. The last case takes in exhausted buffers and also EMFILE or ENFILE
// when no reserve is held.
int tcp_Implementation::acceptFailed(int error) {
    MessageDrain drain;
    ExceptionHandler& errors = ExceptionHandler::instance();
    errno = error;
    errors.add(Message::systemError());
    errors.add(ERROR, 120013);
    errors.add(ERROR, 120035);
    if (acceptCannotGoOn(error)) return -1;
    if (acceptFailurePasses(error)) return 1;
    restFromAccepting();
    return 0;
}

int tcp_Implementation::refuseNewest(int error) {
    // Giving up the reserve frees the one descriptor that the next accept needs. Closing the new
    // socket frees it again for holdReserve(), so the order of these steps matters.
    releaseReserve();
    const int refused = accept();
    // Saved before close() and holdReserve(), which may both change errno.
    const int again = errno;
    if (refused >= 0) ::close(refused);
    holdReserve();
    if (refused < 0 && (again == EAGAIN || again == EWOULDBLOCK)) return 0;
    // The second accept can fail too, for instance when the freed descriptor was taken elsewhere
    // in the meantime. It is then handled as any failed accept, with its own error.
    if (refused < 0) return acceptFailed(again);
    ExceptionHandler& errors = ExceptionHandler::instance();
    // The count before the two messages marks where those of this refusal begin. errno is set back
    // to the shortage that caused it, since the second accept succeeded.
    const int mark = errors.count();
    errno = error;
    errors.add(Message::systemError());
    errors.add(ERROR, 120095);
    refusals_.refuse(mark);
    return 1;
}

void tcp_Implementation::holdReserve() {
    if (reserve_ < 0) reserve_ = ::open(kReserveFile, O_RDONLY | O_CLOEXEC);
}

void tcp_Implementation::releaseReserve() {
    if (reserve_ >= 0) ::close(reserve_);
    // The -1 keeps a later release from closing a number that the system has since given to
    // another file.
    reserve_ = -1;
}

// A waiting connection keeps the socket readable, so without the suspension the scheduler would
// call inputReady() over and over during a shortage.
void tcp_Implementation::restFromAccepting() {
    ORB_Scheduler* scheduler = BOA::scheduler();
    if (resting_ || scheduler->suspendHandle(SOCK::getHandle()) != 0) return;
    if (scheduler->scheduleTimer(this, nullptr, backOff_, TimeValue::zero) != 0) {
        // Without a timer nothing would end the rest, so the socket is resumed at once and
        // resting_ stays false.
        scheduler->resumeHandle(SOCK::getHandle());
        return;
    }
    resting_ = true;
    // The timer already runs with the old value; the doubled one, cut to kLongestBackOff, is for
    // the next rest.
    backOff_ = backOff_ + backOff_;
    if (kLongestBackOff < backOff_) backOff_ = kLongestBackOff;
}

int tcp_Implementation::timeOut(const TimeValue&, const void*) {
    // backOff_ is left as it is: the end of a rest does not show that the shortage is over, only a
    // successful accept does.
    resting_ = false;
    if (SOCK::getHandle() >= 0) BOA::scheduler()->resumeHandle(SOCK::getHandle());
    return 0;
}

// The timer refers to this object, so it must be gone before the listener is. The scheduler may be
// missing when the destructor leads here.
void tcp_Implementation::cancelRest() {
    if (!resting_) return;
    resting_ = false;
    if (ORB_Scheduler* scheduler = ORB_Scheduler::current()) scheduler->cancelTimer(this);
}

int tcp_Implementation::closed(int, short) {
    cancelRest();
    refusals_.flush();
    if (!connections_.isEmpty()) {
        // Removing a connection's handler leads to connectionClosed(), which shortens connections_
        // during the loop. The pointers are therefore copied first: walking [A, B, C] by index
        // while A is removed would go on with C and pass over B.
        std::vector<tcp_ClientConnection*> open;
        for (int i = 0; i < connections_.count(); ++i) open.push_back(connections_.at(i));
        for (tcp_ClientConnection* connection : open) {
            BOA::scheduler()->removeHandler(connection, kReadMask);
        }
    }
    INET_Addr bound;
    // The port is asked for while the socket is still open, because a closed one has no address.
    if (SOCK::getHandle() >= 0 && getLocalAddr(bound) == 0) {
        ORB_log(kLogInfo, "tcp connection: closing listener on port %d\n", bound.port());
    }
    if (SOCK::getHandle() >= 0) SOCK::close();
    releaseReserve();
    return 0;
}

void tcp_Implementation::connectionClosed(tcp_ClientConnection* connection) {
    // The connection leaves the list before it is deleted, because report() walks the list and
    // would otherwise use a deleted object.
    connections_.remove(connection);
    delete connection;
    report();
}

int tcp_Implementation::clientCount() {
    return connections_.count();
}

ClientConnection* tcp_Implementation::client(int index) {
    return connections_.at(index);
}

void tcp_Implementation::report() {
    if (descriptor().report < 0 || administration().isNull()) return;
    MessageDrain drain;
    ServerAdminSeam& admin = ServerAdminSeam::current();
    ServerStatistics statistics(*this);
    const long now = Timer_Queue::currentTime().seconds();
    // The start is worked out backwards from the time the object has been up: at second 1000 with
    // an up time of 400 it is 600.
    statistics.startTime = static_cast<int>(now - admin.upTime(administration()));
    statistics.lastActivity = static_cast<int>(lastRequestEnd().seconds());
    for (int i = 0; i < connections_.count(); ++i) {
        const ORB_object& clientRecord = connections_.at(i)->client();
        // Connections without a client record are left out, so the report can hold fewer entries
        // than clientCount() answers.
        if (clientRecord.isNull()) continue;
        *statistics.clients.at(statistics.clients.length, 1) = admin.clientInfo(clientRecord);
    }
    statistics.tcpRequests = requestCount();
    statistics.udpRequests = 0;
    admin.reportServerStats(statistics);
}
