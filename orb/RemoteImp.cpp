// RemoteImp: configuration overrides, host and protocol changes, making connections, and the
// ORB's remote side that makes the kinds.
#include "orb/RemoteImp.h"

#include "base/ExceptionHandler.h"
#include "base/KeyNames.h"
#include "base/ZQEnvironment.h"
#include "orb/AddrDescriptor.h"
#include "orb/BrokerImplementation.h"
#include "orb/BrokerPort.h"
#include "orb/INET_Addr.h"
#include "orb/OBID.h"
#include "orb/ORB_admin.h"
#include "orb/ObjectImplementation.h"
#include "orb/PortNumbers.h"
#include "orb/RemoteSeam.h"
#include "orb/ServiceSeam.h"
#include "orb/SharedImplementation.h"
#include "orb/tcp_ServerConnection.h"
#include "orb/udp_ServerConnection.h"

#include <netinet/in.h>

#include <cstdio>

namespace {

constexpr char kTcp[] = "tcp";
constexpr char kUdp[] = "udp";
// The connections are made for IPv4 with the family's default protocol.
constexpr int kDefaultProtocol = 0;
// The ports a broker port may name.
constexpr int kLowestPort = 1;

// The ORB's remote side.
class StandardRemoteSeam : public ORB_RemoteSeam {
public:
    Implementation* makeRemote(RemoteKind kind, const ImpDescriptor& descriptor) override {
        switch (kind) {
            case kShared:
                return new SharedImplementation(descriptor);
            case kObject:
                return new ObjectImplementation(descriptor);
            case kBroker:
                return new BrokerImplementation(descriptor);
        }
        return nullptr;
    }
    int getImpById(ORB_object& broker, implemId_t id, ImpDescriptor& out) override {
        // The current service is asked for on each call and not kept here, and the same holds for
        // the two questions below.
        return ORB_ServiceSeam::current().getImpById(broker, id, out);
    }
    int getImpByName(ORB_object& broker, const String& service, ImpDescriptor& out) override {
        return ORB_ServiceSeam::current().getImpByName(broker, service, out);
    }
    int getAddrFor(const AddrBook& book, const OBID& obj, methId_t meth, const String& proto,
                   AddrDescriptor& out) override {
        return ORB_ServiceSeam::current().getAddrFor(book, obj, meth, proto, out);
    }
};

// The setting name (+ "__" + tool first), or null.
const ZQVar* setting(const char* name, const String& tool) {
    return ZQUBEnvironment::instance()->getVar(name, tool);
}

}  // namespace

RemoteImp::RemoteImp(const ImpDescriptor& descriptor) : Implementation(descriptor) {
    // The base class has taken the description by now, so the overrides are in place before the
    // constructor of a derived kind runs its own body.
    configure();
}

RemoteImp::~RemoteImp() = default;

void RemoteImp::configure() {
    // A reference is enough, as none of the overrides below changes the name.
    const String& tool = descriptor_.name;
    if (const ZQVar* protocol = setting(ZQKey::protocol, tool)) descriptor_.protocol = protocol->value();
    if (!descriptor_.hostFixed()) {
        if (const ZQVar* host = setting(ZQKey::imphost, tool)) descriptor_.host = host->value();
    }
    if (const ZQVar* v = setting(ZQKey::orb_linger, tool)) descriptor_.linger = v->intValue();
    if (const ZQVar* v = setting(ZQKey::orb_report, tool)) descriptor_.report = v->intValue();
    if (const ZQVar* v = setting(ZQKey::orb_maxinstances, tool)) descriptor_.maxInstances = v->intValue();
    if (const ZQVar* v = setting(ZQKey::orb_maxclients, tool)) descriptor_.maxClients = v->intValue();
    if (const ZQVar* v = setting(ZQKey::probe_control, tool)) {
        int first = 0;
        int second = 0;
        // The text "3 8" gives a minimum of 3 and a window of 8. The single number 9 gives 4 and
        // 8, because the integer division drops the remainder before doubling. A text that does
        // not start with a number matches neither case and leaves both values as they were.
        const int numbers = std::sscanf(v->value().chars(), "%d %d", &first, &second);
        if (numbers == 2) {
            descriptor_.probeMinSamples = first;
            descriptor_.probeWindow = second;
        } else if (numbers == 1) {
            descriptor_.probeMinSamples = first / 2;
            descriptor_.probeWindow = 2 * (first / 2);
        }
    }
    if (const ZQVar* v = setting(ZQKey::probe_maxdelay, tool)) descriptor_.probeMaxDelay = v->intValue();
    if (const ZQVar* v = setting(ZQKey::probe_timeout, tool)) descriptor_.probeTimeout = v->intValue();
}

int RemoteImp::setHost(const String& host) {
    // Tested before the fixed host, so naming the host already in use raises no warning.
    if (host == descriptor_.host) return 0;
    if (descriptor_.hostFixed()) {
        ExceptionHandler::instance().add(WARNING, 120016);
        return 0;
    }
    // The description changes first and keeps the new host even when the configuration refuses it;
    // the refusal leaves a warning and the answer is still 0.
    descriptor_.host = host;
    if (ZQUBEnvironment::instance()->setForTool(ZQKey::imphost, descriptor_.name, host, ZQVar::PW) != 0) {
        ExceptionHandler::instance().add(WARNING, 10100) << ZQKey::imphost;
    }
    return 0;
}

int RemoteImp::setProtocol(const String& protocol) {
    if (protocol == descriptor_.protocol) return 0;
    // Connections already made are not touched here; connect reads the protocol anew, so the
    // change shows in the next connection it makes.
    descriptor_.protocol = protocol;
    if (ZQUBEnvironment::instance()->setForTool(ZQKey::protocol, descriptor_.name, protocol, ZQVar::PW) != 0) {
        ExceptionHandler::instance().add(WARNING, 10100) << ZQKey::protocol;
    }
    return 0;
}

ServerConnection* RemoteImp::connect(const OBID& target, methId_t method, const String& host) {
    ExceptionHandler& errors = ExceptionHandler::instance();
    // Remembers the height of the error stack, so that messages left by earlier work do not count
    // as a failure of this connection.
    const int mark = errors.count();
    const String proto = protocol();
    const String where = host.length() != 0 ? host : String(this->host());
    INET_Addr address;
    // Other addresses are asked of the host's broker, which must itself be reached first, so the
    // broker's own address is built from its port and needs no such question.
    if (target == ORB_admin::brokerId()) {
        const int port = brokerPort(where, proto);
        // A negative port ends the attempt without a further message here; a port of 0 goes on to
        // the range check and is reported with its number.
        if (port < 0) return nullptr;
        // The range is checked while the port is still an int: cast to unsigned short first, 65537
        // would turn into 1 and name another port.
        if (port < kLowestPort || port > kHighestPort) {
            errors.add(ERROR, 120042) << where << port;
            return nullptr;
        }
        if (address.set(static_cast<unsigned short>(port), where.chars()) != 0) {
            // The resolver's message goes on the stack before 120042, so the cause lies beneath
            // the error that names the host and port.
            errors.add(INET_Addr::resolverError());
            errors.add(ERROR, 120042) << where << port;
            return nullptr;
        }
    } else {
        AddrDescriptor contact;
        // The answer is a failure when negative; contact is read only after that test.
        if (ORB_admin::instance()->getAddrFor(where, target, method, proto, contact) < 0) {
            errors.add(ERROR, 120033);
            return nullptr;
        }
        address = contact.inetAddr();
    }
    ServerConnection* made = nullptr;
    // The protocol text picks the class of connection, and both kinds get this implementation as
    // their first argument, through which they can tell it of their end.
    if (proto == kTcp) {
        made = new tcp_ServerConnection(this, address, AF_INET, kDefaultProtocol, target);
    } else if (proto == kUdp) {
        made = new udp_ServerConnection(this, address, AF_INET, kDefaultProtocol);
    } else {
        return nullptr;
    }
    // A constructor has no result to answer, so a failure shows as growth of the error stack. With
    // two messages at the start, mark is 2, and a third pushed since then, by the address lookup
    // or the constructor, deletes the connection. A mere warning counts as well.
    if (errors.count() > mark) {
        delete made;
        return nullptr;
    }
    return made;
}

ORB_RemoteSeam& RemoteImp::remoteSeam() {
    // Built on the first call and shared by later ones; it holds no data of its own, so callers
    // get a reference and do not own it.
    static StandardRemoteSeam seam;
    return seam;
}
