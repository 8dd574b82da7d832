// ServerRecord: the name server's record of one server definition (name, implementation
// number and version, policy, protocol, executable, command line, host and life time), as it
// is exchanged with the name server.
//
// The host is always held in lower case: the constructor, set and the extractor lower-case
// it. implemId is number << 16 | version when the record is built or set, but as the stream
// gives it when it is read.
//
// Wire form: string name, u_short imp, u_short vers, u_long implemId, the policy as an XDR
// long, strings protocol, exe, cmdln and host, int life. A stream that fails leaves the
// fields read before it changed and the rest as they were.
#pragma once

#include "base/String.h"
#include "orb/ImpDescriptor.h"

#include <cstdint>

class ORB_istream;
class ORB_ostream;

class ServerRecord {
public:
    // Empty texts, numbers 0.
    ServerRecord() = default;
    ServerRecord(const String& name, uint16_t imp, uint16_t vers, int policy,
                 const String& protocol, const String& exe, const String& cmdln,
                 const String& host, int life);

    // Replaces every field, taking number and version from implemId. Answers 0.
    int set(const String& name, implemId_t implemId, int policy, const String& protocol,
            const String& exe, const String& cmdln, const String& host, int life);

    const String& name() const { return name_; }
    uint16_t imp() const { return imp_; }
    uint16_t vers() const { return vers_; }
    implemId_t implemId() const { return implemId_; }
    int policy() const { return policy_; }
    const String& protocol() const { return protocol_; }
    const String& exe() const { return exe_; }
    const String& cmdln() const { return cmdln_; }
    const String& host() const { return host_; }
    // NameServer::LifeTime.
    int life() const { return life_; }

private:
    friend ORB_ostream& operator<<(ORB_ostream& s, const ServerRecord& record);
    friend ORB_istream& operator>>(ORB_istream& s, ServerRecord& record);

    // Stores host lower-cased.
    void setHost(const String& host);

    String name_;
    uint16_t imp_ = 0;
    uint16_t vers_ = 0;
    implemId_t implemId_ = 0;
    int policy_ = 0;
    String protocol_;
    String exe_;
    String cmdln_;
    String host_;
    int life_ = 0;
};

ORB_ostream& operator<<(ORB_ostream& s, const ServerRecord& record);
ORB_istream& operator>>(ORB_istream& s, ServerRecord& record);
