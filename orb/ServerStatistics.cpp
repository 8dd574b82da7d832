// A server's statistics: busyness, client search and the wire form.
#include "orb/ServerStatistics.h"

#include "orb/Implementation.h"
#include "orb/ORB_SequenceStream.h"
#include "orb/ORB_stream.h"
#include "orb/Timer_Queue.h"

namespace {

// Sets up a server's statistics, derives its load from the time of the last request, finds clients
// in its list and carries the record over an ORB stream. Times and counts are int in memory but
// long on the wire, so the inserter widens them and the extractor narrows them through readInt.
// Both operators must keep the same field order.
constexpr char kNoProtocolText[] = "none";
// The busyness of a server whose last request ended less than this many seconds ago.
constexpr long kBusySeconds = 1;
constexpr double kFullyBusy = 1.0;

const String& noProtocol() {
    static const String text(kNoProtocolText);
    return text;
}

// Reads a long into an int field when the read succeeds.
void readInt(ORB_istream& s, int& field) {
    // Starting from the field's own value and storing only after a good read keeps the old value
    // on failure.
    long value = field;
    s >> value;
    if (s.good()) field = static_cast<int>(value);
}

}  // namespace

ServerStatistics::ServerStatistics() : protocol(noProtocol()) {}

ServerStatistics::ServerStatistics(Implementation& implementation)
    : implemId(implementation.implemId()),
      protocol(implementation.protocol()),
      server(implementation.object()) {}

double ServerStatistics::busyness() const {
    if (lastActivity == 0) return kFullyBusy;
    const long idle = Timer_Queue::currentTime().seconds() - lastActivity;
    // Also catches a negative idle time after the clock was set back, and keeps zero out of the
    // division below. An idle time of 4 seconds gives 0.25.
    if (idle < kBusySeconds) return kFullyBusy;
    return kFullyBusy / static_cast<double>(idle);
}

int ServerStatistics::indexOfClient(const ORBProcessInfo& info) const {
    int index = 0;
    // The callback answers false at a match, which ends the walk with index at that client; absent
    // stays true only when the walk reaches the end. Looking for B in A, B, C counts A and gives
    // 1.
    const bool absent = clients.forEach([&](const ORBProcessInfo& client) {
        if (client == info) return false;
        ++index;
        return true;
    });
    return absent ? -1 : index;
}

ORB_ostream& operator<<(ORB_ostream& s, const ServerStatistics& st) {
    if (!s.writable()) return s;
    return s << static_cast<unsigned long>(st.implemId) << st.protocol << st.server
             << static_cast<long>(st.startTime) << static_cast<long>(st.lastActivity)
             << st.clients << static_cast<long>(st.tcpRequests)
             << static_cast<long>(st.udpRequests);
}

ORB_istream& operator>>(ORB_istream& s, ServerStatistics& st) {
    if (!s.readable()) return s;
    unsigned long implemId = st.implemId;
    s >> implemId;
    if (s.good()) st.implemId = static_cast<implemId_t>(implemId);
    s >> st.protocol >> st.server;
    readInt(s, st.startTime);
    readInt(s, st.lastActivity);
    s >> st.clients;
    readInt(s, st.tcpRequests);
    readInt(s, st.udpRequests);
    return s;
}
