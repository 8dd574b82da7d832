// ImplementationSeam: the first cut of the implementation description and of the abstract
// implementation, holding what the ORB administration uses of them.
//
// An implementation is a server process the ORB can reach (this one included), known by its
// implementation id: number in the high 16 bits, version in the low 16 bits. The ORB keeps the
// implementations served here and those of other processes in two dictionaries by id
// (orb/ORB_admin.h). The parameter setters, the configuration write-back, the wire form of the
// description and the local and remote kinds are added by the implementation classes; the
// local side (LocalImp) and the remote side (RemoteImp) are opaque here.
#pragma once

#include "base/String.h"

#include <cstdint>

class LocalImp;
class ORB_proxy;
class RemoteImp;

using implemId_t = uint32_t;

// The name of the local host as the implementations of this process give it (the same text as
// the installation's default of ZQ_imphost).
inline constexpr char kLocalHostName[] = "localhost";

// The implementation number of an id (high 16 bits) and its version (low 16 bits).
inline unsigned implementationNumber(implemId_t id) { return id >> 16; }
inline unsigned implementationVersion(implemId_t id) { return id & 0xFFFFu; }

// How an implementation serves its objects; decides the kind of remote implementation made
// for a description.
enum Policy : uint16_t {
    kPolicyShared = 0,
    kPolicyUnshared = 1,
    kPolicyPerMethod = 2,
    kPolicyExternal = 3,
    kPolicyBroker = 4
};

// The description of an implementation, as the broker gives it.
struct ImpDescriptor {
    // Bit of flags: the host is fixed (not taken from ZQ_imphost, never changed).
    static constexpr uint16_t kHostFixed = 1;

    implemId_t implemId = 0;
    String name;  // service name; the tool name of the implementation's settings
    String host;
    String protocol;  // "tcp" or "udp"
    uint16_t policy = 0;
    long linger = 0;
    long report = 0;
    int maxInstances = 0;
    int maxClients = 0;
    int probeMinSamples = 0;
    int probeWindow = 0;
    long probeMaxDelay = 0;
    long probeTimeout = 0;
    uint16_t flags = 0;

    bool hostFixed() const { return (flags & kHostFixed) != 0; }
};

// An implementation: its description and its two sides.
class Implementation {
public:
    explicit Implementation(const ImpDescriptor& descriptor) : descriptor_(descriptor) {}
    Implementation(const Implementation&) = delete;
    Implementation& operator=(const Implementation&) = delete;
    virtual ~Implementation() = default;

    implemId_t implemId() const { return descriptor_.implemId; }
    const String& name() const { return descriptor_.name; }
    uint16_t policy() const { return descriptor_.policy; }
    uint16_t flags() const { return descriptor_.flags; }
    const ImpDescriptor& descriptor() const { return descriptor_; }

    // The host of the serving process.
    virtual const String& host() = 0;
    // The remote side, or null for an implementation served here.
    virtual RemoteImp* remote() = 0;
    // The local side, or null for an implementation of another process.
    virtual LocalImp* local() = 0;
    // Registers an object that is being packed or unpacked for a client, so that the client
    // is told of its later changes.
    virtual void subscribe(ORB_proxy* proxy) = 0;

protected:
    ImpDescriptor descriptor_;
};
