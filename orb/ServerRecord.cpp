// The name server's server record: construction with a lower-cased host and its wire form.
#include "orb/ServerRecord.h"

#include "orb/ORB_stream.h"

// Keeps an implementation's number and version beside the id combined from them. The constructor
// combines the two, set splits a given id back, and the extractor takes all three as they arrive
// without comparing them. The two stream operators must name the fields in the same order, since
// no field is tagged.
ServerRecord::ServerRecord(const String& name, uint16_t imp, uint16_t vers, int policy,
                           const String& protocol, const String& exe, const String& cmdln,
                           const String& host, int life)
    : name_(name),
      imp_(imp),
      vers_(vers),
      implemId_(makeImplemId(imp, vers)),
      policy_(policy),
      protocol_(protocol),
      exe_(exe),
      cmdln_(cmdln),
      life_(life) {
    setHost(host);
}

int ServerRecord::set(const String& name, implemId_t implemId, int policy,
                      const String& protocol, const String& exe, const String& cmdln,
                      const String& host, int life) {
    name_ = name;
    implemId_ = implemId;
    // An id of 0x00050002 gives number 5 here and version 2 on the next line.
    imp_ = static_cast<uint16_t>(implementationNumber(implemId));
    vers_ = static_cast<uint16_t>(implementationVersion(implemId));
    policy_ = policy;
    protocol_ = protocol;
    exe_ = exe;
    cmdln_ = cmdln;
    setHost(host);
    life_ = life;
    return 0;
}

void ServerRecord::setHost(const String& host) {
    host_ = host;
    host_.toLower();
}

ORB_ostream& operator<<(ORB_ostream& s, const ServerRecord& r) {
    if (!s.writable()) return s;
    return s << r.name_ << r.imp_ << r.vers_ << static_cast<unsigned long>(r.implemId_)
             << static_cast<long>(r.policy_) << r.protocol_ << r.exe_ << r.cmdln_ << r.host_
             << r.life_;
}

ORB_istream& operator>>(ORB_istream& s, ServerRecord& r) {
    if (!s.readable()) return s;
    s >> r.name_ >> r.imp_ >> r.vers_;
    // Preloaded with the present id and stored back only while the stream is good, so a failed
    // read leaves implemId_ alone.
    unsigned long implemId = r.implemId_;
    s >> implemId;
    if (s.good()) r.implemId_ = static_cast<implemId_t>(implemId);
    long policy = r.policy_;
    s >> policy;
    if (s.good()) r.policy_ = static_cast<int>(policy);
    s >> r.protocol_ >> r.exe_ >> r.cmdln_ >> r.host_ >> r.life_;
    // The sender may have written mixed case. After a failed read this is harmless, as a host
    // already lower-cased stays the same.
    r.host_.toLower();
    return s;
}
