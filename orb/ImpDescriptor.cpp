// The implementation description: construction and its wire form.
#include "orb/ImpDescriptor.h"

#include "orb/ORB_stream.h"

// Builds a description from its fourteen values and carries it over an ORB stream as a flat run of
// those values. The writer and the reader name the fields in the same order, and that order is all
// that pairs them, so a field added to one must be added to the other at the same place.
ImpDescriptor::ImpDescriptor(implemId_t implemId, const String& name, const String& host,
                             const String& protocol, uint16_t policy, long linger, long report,
                             int maxInstances, int maxClients, int probeMinSamples,
                             int probeWindow, long probeMaxDelay, long probeTimeout,
                             uint16_t flags)
    : implemId(implemId),
      name(name),
      host(host),
      protocol(protocol),
      policy(policy),
      linger(linger),
      report(report),
      maxInstances(maxInstances),
      maxClients(maxClients),
      probeMinSamples(probeMinSamples),
      probeWindow(probeWindow),
      probeMaxDelay(probeMaxDelay),
      probeTimeout(probeTimeout),
      flags(flags) {}

ORB_ostream& operator<<(ORB_ostream& s, const ImpDescriptor& d) {
    if (!s.writable()) return s;
    return s << static_cast<unsigned long>(d.implemId) << d.name << d.host << d.protocol
             << d.policy << d.linger << d.report << d.maxInstances << d.maxClients
             << d.probeMinSamples << d.probeWindow << d.probeMaxDelay << d.probeTimeout
             << d.flags;
}

ORB_istream& operator>>(ORB_istream& s, ImpDescriptor& d) {
    if (!s.readable()) return s;
    // The id travels as an unsigned long, so it is read into one and narrowed. Starting from the
    // present id means that a read which stores nothing puts the same id back.
    unsigned long implemId = d.implemId;
    s >> implemId;
    d.implemId = static_cast<implemId_t>(implemId);
    return s >> d.name >> d.host >> d.protocol >> d.policy >> d.linger >> d.report >>
           d.maxInstances >> d.maxClients >> d.probeMinSamples >> d.probeWindow >>
           d.probeMaxDelay >> d.probeTimeout >> d.flags;
}
