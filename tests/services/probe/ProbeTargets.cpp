// The hand-written members of the test service stubs.
#include "tests/services/probe/ProbeTargets.h"

#include "serviceprobe/Gauge_proxy.h"
#include "serviceprobe/Meter_proxy.h"
#include "serviceprobe/Relay_proxy.h"

// Twice the level: one call through the stub's own level(), in-process or remote.
int Gauge_proxy::readings() {
    return level() * 2;
}

// Composed here, sending nothing.
String Meter_proxy::label(const String& prefix) {
    String text(prefix);
    text += ":meter";
    return text;
}

// A new Relay object of this process, forwarding to receiver.
Relay_proxy::Relay_proxy(RelayTarget* receiver) : ORB_proxy(Relay_classInfo, kRelayImp, 0) {
    setTarget(receiver);
}

// One pass per identifier, first to last.
void Relay_proxy::pass(const ORB_Sequence<OBID>& items) {
    items.forEach([this](const OBID& item) {
        pass(item);
        return true;
    });
}
