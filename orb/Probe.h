// Probes: the small request (kind 5) a client sends now and then over an established TCP
// server connection with its own clock in seconds, and the serving side's judgement of the
// answers.
//
// A server keeps, per client connection, a window of the differences between the client's
// clock and its own at receipt (ProbeCollector), and answers 1 once the spread of these
// delays (their average less their smallest) has reached the implementation's maximum delay
// and more than the minimum number of samples arrived (ProbeAnalyzer); the client then leaves
// that server for another (orb/RequestQueue.h).
//
// Wire form of a probe, after the request header: the client time as an XDR long, then an
// empty record as counted bytes. Its reply carries the packed int answer.
//
// Single-threaded.
#pragma once

#include "base/QZList.h"
#include "orb/ORB_Request.h"

#include <memory>

class Implementation;
class MemRecStream;
class ORB_Args;
class ServerConnection;

class ProbeRequest : public AbstractRequest {
public:
    // A probe over connection (not owned) carrying clientTime; args (not owned) receives the
    // reply's output (one int).
    ProbeRequest(ServerConnection* connection, long clientTime, ORB_Args* args);
    ~ProbeRequest() override;

    // The connection being probed.
    ServerConnection* connection() override { return connection_; }
    // The client time, then the empty body record as counted bytes; a body that cannot be
    // built pushes ERROR 120018 and fails out. Nothing when out is not writable.
    void write(ORB_ostream& out) override;
    // Reads the counted result block and unpacks the outputs from it; a block that does not
    // read pushes ERROR 120018 and fails in. Nothing when in is not readable.
    void read(ORB_istream& in) override;
    // The request failure for code with the connection's implementation; codes 0 and 1 add
    // ERROR 120052 (the implementation's name).
    void failed(int code) override;

    long clientTime() const { return clientTime_; }

private:
    long clientTime_;
    std::unique_ptr<MemRecStream> body_;
    ServerConnection* connection_;
    ORB_Args* args_;
};

// One sample: a delay in seconds.
struct Probe {
    explicit Probe(int delay) : delay(delay) {}
    int delay;
};

class ProbeCollector {
public:
    // A window of capacity samples; a capacity below 1 keeps one sample.
    explicit ProbeCollector(int capacity);
    ProbeCollector(const ProbeCollector&) = delete;
    ProbeCollector& operator=(const ProbeCollector&) = delete;
    // Frees the samples.
    ~ProbeCollector();

    // Adds the sample |a - b|: appended while the window is not full, else it replaces the
    // oldest (the ring position advances and wraps at the capacity).
    void add(long a, long b);
    // -1 for no samples; else the average of the samples (integer division) less the
    // smallest.
    int spread() const;

    int count() const { return samples_.count(); }
    int capacity() const { return capacity_; }
    // The sample at index (0 to count - 1) in ring order.
    int sample(int index) const { return samples_.at(index)->delay; }

private:
    int capacity_;
    int next_ = 0;
    QZList<Probe> samples_;
};

class ProbeAnalyzer {
public:
    // The analyzer of a client connection of implementation (not owned): its minimum
    // samples, maximum delay and window are taken now; its maximum instances at each
    // decision.
    explicit ProbeAnalyzer(Implementation& implementation);

    // A probe sent at clientTime arrived at serverTime (seconds of the time of day).
    void addSample(long clientTime, long serverTime);
    // 0 when the implementation's maximum instances is 1, or while no more than the minimum
    // samples arrived; else 1 when the spread is at least the maximum delay, otherwise 0.
    int delayTooLarge() const;

    const ProbeCollector& collector() const { return collector_; }

private:
    Implementation& implementation_;
    int minSamples_;
    long maxDelay_;
    ProbeCollector collector_;
};
