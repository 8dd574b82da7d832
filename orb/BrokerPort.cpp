// brokerPort: the configured broker port, else the services database.
#include "orb/BrokerPort.h"

#include "base/ExceptionHandler.h"
#include "base/KeyNames.h"
#include "base/String.h"
#include "base/ZQEnvironment.h"
#include "base/ZQHost.h"

#include <netdb.h>
#include <netinet/in.h>

#include <vector>

namespace {

// Room for the services database entry and its texts.
constexpr size_t kServiceBufferSize = 1024;

// The port of the service for the protocol in host byte order, or -1 when there is none.
int servicePort(const char* service, const char* protocol) {
    servent entry;
    servent* found = nullptr;
    std::vector<char> buffer(kServiceBufferSize);
    if (getservbyname_r(service, protocol, &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return -1;
    }
    return ntohs(static_cast<uint16_t>(found->s_port));
}

}  // namespace

int brokerPort(const String& host, const String& protocol) {
    if (const ZQVar* configured = ZQUBEnvironment::instance()->getVar(ZQKey::brokerport, host)) {
        return configured->intValue();
    }
    const int port = servicePort(kBrokerServiceName, protocol.chars());
    if (port >= 0) return port;
    const ZQ_Host local;
    ExceptionHandler::instance().add(FATAL, 120041)
        << kBrokerServiceName << (local.name() != nullptr ? local.name() : "");
    return -1;
}
