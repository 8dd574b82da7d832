// FaultInjection: two faults the stand-in server can be told to make, for tests of how its
// clients cope with a peer that goes or refuses. Both are off unless their setting is given.
//
//   ZQ_services_stopafter=K        the stand-in ends (as on SIGTERM: the event loop stops and
//                                   everything is taken down in order) right after answering
//                                   its K-th call;
//   ZQ_services_refuselocksafter=K every lock request after the K-th call is refused: a lock or
//                                   set of locks, an upgrade, a cache lock or a lock-client
//                                   registration answers its failure value with ERROR 116051.
//
// A call is every request the stand-in answers (broker, name server, lock manager, and the
// server administration requests on them), a one-way request counted when it was taken. The
// count is that of every client together. With either setting, the stand-in writes
// "zqservices: answered N calls" on standard error when it stops, so that a test can count a
// whole run first and then choose its K.
//
// The counting is a reply context of its own (CountingContext), made current for the whole
// stand-in process while a fault is set: every client connection gets one of its kind.
// Single-threaded, on the thread of the ORB's scheduler.
#pragma once

#include "orb/ReplyContext.h"

#include <cstdint>

class FaultInjection {
public:
    static constexpr char kStopAfterSetting[] = "ZQ_services_stopafter";
    static constexpr char kRefuseLocksAfterSetting[] = "ZQ_services_refuselocksafter";

    // Reads both settings (unset or empty: off): 0, or -1 after ERROR 116050 for a value that
    // is not a positive number.
    static int configure();
    // Whether either fault is set.
    static bool active();
    // Counts one answered call; the call that reaches the stop count ends the event loop.
    static void callAnswered();
    // Whether the lock request being served is to be refused: true after pushing ERROR
    // 116051 once the refusal count was passed.
    static bool refuseLock();
    // The calls answered so far.
    static uint64_t answered();
    // Both faults off and the count 0 (for a new start in the same process).
    static void clear();
};

// The reply context of every connection of a stand-in with a fault set: counts each reply
// sent (FaultInjection::callAnswered).
class CountingContext : public ReplyContext {
public:
    explicit CountingContext(ReplyTransport* connection = nullptr) : ReplyContext(connection) {}
    ReplyContext* create(ReplyTransport* connection) override;
    int replySent(int ok) override;
};
