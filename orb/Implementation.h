// Implementation: the abstract base of every implementation, that is of every server process
// the ORB can reach, this one included.
//
// An implementation holds a full copy of the description it was made from (orb/ImpDescriptor.h),
// the identifier of the object made ready at it (nil until the object adapter makes one
// ready) and a parameter view (orb/ORB_Parameters.h). The local kind (orb/LocalImp.h) serves
// objects of this process; the remote kinds (RemoteImp) reach other processes.
//
// Every change of a tuning value is written back into the configuration (ZQUBEnvironment)
// under the variable's name, "__" and the implementation's name, with mode PW, so that later
// look-ups and the parameter view see it. A write the configuration refuses is not reported:
// the value is then simply not seen by later look-ups. The call time-out is not a field: it is
// read from ZQ_orb_timeout for the implementation's host (timeout) and written per name.
//
// Implementations live in the dictionaries of ORB_admin and are used on the ORB's thread.
#pragma once

#include "orb/ImpDescriptor.h"
#include "orb/OBID.h"
#include "orb/ORB_Parameters.h"
#include "orb/Policy.h"

class LocalImp;
class ORB_proxy;
class RemoteImp;
class TimeValue;

// The name of the local host as the implementations served by this process give it (the same
// text as the built-in default of ZQ_imphost).
inline constexpr char kLocalHostName[] = "localhost";

class Implementation {
public:
    // Copies every field of the description; the object is the nil identifier.
    explicit Implementation(const ImpDescriptor& descriptor);
    Implementation(const Implementation&) = delete;
    Implementation& operator=(const Implementation&) = delete;
    virtual ~Implementation();

    // The text of a named parameter (ORB_Parameters::get).
    virtual String getParameter(const String& name);
    // Sets a named parameter from its text (ORB_Parameters::set): 0, or -1.
    virtual int setParameter(const String& name, const String& value);

    // Writes the time-out in milliseconds to ZQ_orb_timeout under this implementation's name
    // and answers the time-out that was in force before (timeout of this implementation).
    virtual TimeValue setTimeout(const TimeValue& timeout);
    // Each stores its value and writes it ("%ld") to its variable under this implementation's
    // name: ZQ_orb_linger, ZQ_orb_report, ZQ_orb_maxinstances, ZQ_orb_maxclients,
    // ZQ_probe_maxdelay, ZQ_probe_timeout.
    virtual void setLinger(long seconds);
    virtual void setReport(long seconds);
    virtual void setMaxInstances(int count);
    virtual void setMaxClients(int count);
    // Each stores its own value and writes both probe-control values ("%d %d", minimum
    // samples first) to ZQ_probe_control under this implementation's name.
    virtual void setProbeMinSamples(int count);
    virtual void setProbeWindow(int count);
    virtual void setProbeMaxDelay(long seconds);
    virtual void setProbeTimeout(long seconds);

    // The host of the serving process.
    virtual const String& host() = 0;
    // Changes the host: 0, or -1 with the reason pushed.
    virtual int setHost(const String& host) = 0;
    // "tcp" or "udp".
    virtual const String& protocol() = 0;
    // Changes the protocol: 0, or -1 with the reason pushed.
    virtual int setProtocol(const String& protocol) = 0;
    // The remote side, or null for an implementation served here.
    virtual RemoteImp* remote() = 0;
    // The local side, or null for an implementation of another process.
    virtual LocalImp* local() = 0;
    // Registers an object that is being packed or unpacked for a client, so that the client
    // is told of its later changes.
    virtual void subscribe(ORB_proxy* proxy) = 0;

    // The call time-out of implementation: ZQ_orb_timeout for its host (per-host variable
    // first, then the plain one) in milliseconds, read as atoi does; a missing variable or 0
    // gives 60 seconds.
    static TimeValue timeout(Implementation& implementation);

    // Applies the eight tuning values of descriptor through the setters (linger, report,
    // maximum instances and clients, the two probe-control values, probe maximum delay and
    // time-out, in that order): 0, or -1 when the error stack grew meanwhile.
    int setParameters(const ImpDescriptor& descriptor);

    implemId_t implemId() const { return descriptor_.implemId; }
    const String& name() const { return descriptor_.name; }
    uint16_t policy() const { return descriptor_.policy; }
    uint16_t flags() const { return descriptor_.flags; }
    // Every field as it is now (the setters keep it current).
    const ImpDescriptor& descriptor() const { return descriptor_; }

    // The object made ready at this implementation (nil when none).
    const OBID& object() const { return object_; }
    void setObject(const OBID& object) { object_ = object; }

    ORB_Parameters& parameters() { return parameters_; }

protected:
    // Writes value to variable under this implementation's name (mode PW); the outcome is
    // not reported.
    void writeSetting(const char* variable, const String& value);

    ImpDescriptor descriptor_;

private:
    // Writes a single value ("%ld").
    void writeNumber(const char* variable, long value);
    // Writes both probe-control values.
    void writeProbeControl();

    OBID object_;
    ORB_Parameters parameters_;
};
