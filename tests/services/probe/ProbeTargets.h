// The hand-written side of the test services: the object a Relay forwards to, the
// implementation a Gauge or Meter stub is attached to, and (in ProbeTargets.cpp) the bodies of
// the members the descriptions leave to hand: Gauge_proxy::readings, Meter_proxy::label, the
// Relay's constructor and its sequence pass.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "orb/OBID.h"
#include "serviceprobe/Gauge_interface.h"
#include "serviceprobe/Meter_serving.h"

#include <string>
#include <vector>

// The implementation id of the Relay objects this process makes.
constexpr uint32_t kRelayImp = (99u << 16) | 1;

// The receiver of a Relay's calls: records the identifiers passed and the weights asked.
class RelayTarget {
public:
    virtual ~RelayTarget() = default;
    virtual void pass(const OBID& item) { passed.push_back(item); }
    virtual int weigh(int grams) { return grams * 2; }

    std::vector<OBID> passed;
};

// An in-process Gauge that also serves the plain Meter rows; every call is recorded by name
// and answers a fixed or set value.
class ProbeGauge : public Gauge_interface, public Meter_serving {
public:
    String host() override { return answer("host", String("gaugehost")); }
    int pid() override { return answer("pid", 4711); }
    String owner() override { return answer("owner", String("ann")); }
    int state() override { return answer("state", stateAnswer); }
    int level() override { return answer("level", 12); }
    void reset() override {
        record("reset");
        if (resetFails) ExceptionHandler::instance().add(ERROR, 120020);
    }
    void ping() override { record("ping"); }
    void mark(int n) override {
        record("mark");
        marked = n;
    }
    Gauge::Outcome settle(Gauge::Outcome hint) override { return answer("settle", hint); }
    TicketId ticket(TicketId previous, Gauge::Outcome& seen) override {
        record("ticket");
        seen = Gauge::STALE;
        return previous + 1;
    }
    void clear() override { record("clear"); }
    int adopt(implemId_t imp, methId_t method, LockId lock) override {
        return answer("adopt", static_cast<int>(imp + method + lock));
    }
    int count(int step) override { return answer("count", step * 3); }
    String label(const String& prefix) override { return answer("label", prefix); }

    void record(const char* name) { calls.push_back(name); }
    template <class T>
    T answer(const char* name, T value) {
        record(name);
        return value;
    }

    std::vector<std::string> calls;
    int stateAnswer = 2;
    bool resetFails = false;
    int marked = 0;
};
