// ORBProcess_impl: the serving side of the "ORBProcess" service, and the root of the
// implementations this process serves (the heartbeat receiver and the client records derive
// from it): every served object answers the host, process id and owner of this process.
//
// The implementation is attached to its stub (ORBProcess_proxy::setLocalObject), which owns
// it; the stub's methods and the served table reach it through the stub. Single-threaded,
// like the rest of the server side.
#pragma once

#include "base/String.h"
#include "orb/ClassRegistry.h"
#include "services/ORBProcess_interface.h"

class ORBProcess_proxy;

class ORBProcess_impl : public virtual ORBProcess_interface {
public:
    // Where host() takes the name of the local host from: true with the name, or false when
    // the system gives none (errno then tells why).
    using HostNameSource = bool (*)(String& name);

    // The implementation of stub (not owned; it owns this object once attached).
    explicit ORBProcess_impl(ORBProcess_proxy* stub);
    ~ORBProcess_impl() override;

    const std::type_info& typeId() const override;
    // This for ORBProcess_impl, else the interface's answer.
    void* castTo(const std::type_info& type) override;

    // The local host's name, looked up once for the whole process and kept until exit
    // (lower case when the name resolves). Without a name from the system the system error
    // is pushed and kLocalHostName used; the call still succeeds.
    String host() override;
    // The current process id.
    int pid() override;
    // The lower-cased login name of this process's user; the empty text, with the base
    // library's messages on the error stack, when it cannot be read.
    String owner() override;

    // Serves "ORBProcess" here: its served table and factory (null: one that makes nothing,
    // so only objects this process made itself are served). 0, or -1 when the class is not
    // registered.
    static int install(ORB_Factory factory = nullptr);

    // Makes source the look-up of host() (null: the system's, through ZQ_Host) and forgets
    // the name kept so far; answers the previous source.
    static HostNameSource setHostNameSource(HostNameSource source);

protected:
    ORBProcess_proxy* stub() const { return stub_; }

private:
    ORBProcess_proxy* stub_;
};
