// The serving side of "ORBProcess" (see services/ORBProcess_impl.h).
#include "services/ORBProcess_impl.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "base/ZQHost.h"
#include "orb/BOA.h"
#include "orb/Implementation.h"
#include "services/ORBProcess_proxy.h"

#include <unistd.h>

namespace {

bool systemHostName(String& name) {
    const ZQ_Host local;
    if (local.name() == nullptr) return false;
    name = local.name();
    return true;
}

// A function-local static is set on first use, so host() finds a valid source even when called
// during static initialisation. It returns a reference so that setHostNameSource can replace the
// source in place.
ORBProcess_impl::HostNameSource& hostNameSource() {
    static ORBProcess_impl::HostNameSource source = &systemHostName;
    return source;
}

// The one host name of the process, empty until the first host() looks it up.
String& keptHostName() {
    static String name;
    return name;
}

ORB_proxy* makeNothing(const OBID& /*id*/) {
    return nullptr;
}

}  // namespace

ORBProcess_impl::ORBProcess_impl(ORBProcess_proxy* stub) : stub_(stub) {}

ORBProcess_impl::~ORBProcess_impl() = default;

const std::type_info& ORBProcess_impl::typeId() const {
    return typeid(ORBProcess_impl);
}

void* ORBProcess_impl::castTo(const std::type_info& type) {
    if (type == typeid(ORBProcess_impl)) return this;
    return ORBProcess_interface::castTo(type);
}

String ORBProcess_impl::host() {
    String& kept = keptHostName();
    if (kept.isEmpty()) {
        String looked;
        // An empty name counts as a failure even when the source answers true, because empty is
        // also the mark for not looked up yet; keeping it would repeat the look-up on each call.
        if (hostNameSource()(looked) && !looked.isEmpty()) {
            kept = looked;
        } else {
            // The error is pushed right after the failed look-up, before other calls can change
            // errno. The fallback is then kept like a found name, so later calls do not push it
            // again.
            ExceptionHandler::instance().add(Message::systemError());
            kept = kLocalHostName;
        }
    }
    return kept;
}

int ORBProcess_impl::pid() {
    // Asked anew on each call, so a forked child answers its own pid, whereas the kept host name
    // carries over from the parent.
    return static_cast<int>(::getpid());
}

String ORBProcess_impl::owner() {
    return ZQ_Host::userName();
}

int ORBProcess_impl::install(ORB_Factory factory) {
    return BOA::setClassImplementation("ORBProcess", ORBProcess_servedCount, ORBProcess_servedMethods,
                                       factory != nullptr ? factory : &makeNothing);
}

ORBProcess_impl::HostNameSource ORBProcess_impl::setHostNameSource(HostNameSource source) {
    // Copied by value before the next line overwrites the source; passing the result back in later
    // restores it.
    const HostNameSource previous = hostNameSource();
    hostNameSource() = source != nullptr ? source : &systemHostName;
    // Emptying the kept name makes the next host() ask the new source; without this the old name
    // would stay.
    keptHostName() = String();
    return previous;
}
