// ImpDescriptor: the description of one implementation (a server process the ORB can reach),
// as the broker gives it and as the ORB builds an implementation from it (orb/Implementation.h).
//
// An implementation is known by its implementation id: number in the high 16 bits, version in
// the low 16 bits, printed "%d.%d". The description carries its service name (also the tool
// name under which its configuration variables are stored), host, protocol, policy
// (orb/Policy.h), its tuning values and its flags.
//
// Wire form (ORB streams), field by field in declaration order: u_long implemId, strings
// name, host and protocol, u_short policy, long linger, long report, int maxInstances, int
// maxClients, int probeMinSamples, int probeWindow, long probeMaxDelay, long probeTimeout,
// u_short flags. Both directions first test that the stream is usable; a field that fails
// leaves the stream failed and the later fields untouched (fields read before keep their new
// values).
#pragma once

#include "base/String.h"

#include <cstdint>

class ORB_istream;
class ORB_ostream;

using implemId_t = uint32_t;

// The implementation number of an id (high 16 bits) and its version (low 16 bits).
inline unsigned implementationNumber(implemId_t id) { return id >> 16; }
inline unsigned implementationVersion(implemId_t id) { return id & 0xFFFFu; }
// The id of an implementation number and version.
inline implemId_t makeImplemId(uint16_t number, uint16_t version) {
    return (static_cast<implemId_t>(number) << 16) | version;
}

struct ImpDescriptor {
    // Bit of flags: the host is fixed (not taken from ZQ_imphost, never changed).
    static constexpr uint16_t kHostFixed = 1;

    // Id 0, empty texts, every number 0.
    ImpDescriptor() = default;
    // All fourteen values, in wire order.
    ImpDescriptor(implemId_t implemId, const String& name, const String& host,
                  const String& protocol, uint16_t policy, long linger, long report,
                  int maxInstances, int maxClients, int probeMinSamples, int probeWindow,
                  long probeMaxDelay, long probeTimeout, uint16_t flags);

    bool hostFixed() const { return (flags & kHostFixed) != 0; }

    implemId_t implemId = 0;
    String name;      // service name; the tool name of the implementation's settings
    String host;      // host of the serving process
    String protocol;  // "tcp" or "udp"
    uint16_t policy = 0;
    long linger = 0;  // seconds
    long report = 0;  // seconds between server reports
    int maxInstances = 0;
    int maxClients = 0;
    int probeMinSamples = 0;  // first value of ZQ_probe_control
    int probeWindow = 0;      // second value of ZQ_probe_control
    long probeMaxDelay = 0;   // seconds
    long probeTimeout = 0;    // seconds
    uint16_t flags = 0;
};

ORB_ostream& operator<<(ORB_ostream& s, const ImpDescriptor& descriptor);
ORB_istream& operator>>(ORB_istream& s, ImpDescriptor& descriptor);
