// ClientAuth: building, encoding and decoding the full credential; the verifier check.
#include "orb/ClientAuth.h"

#include "base/ExceptionHandler.h"
#include "base/KeyNames.h"
#include "base/ZQEnvironment.h"
#include "base/ZQHost.h"
#include "base/ZQVar.h"
#include "orb/ORB_stream.h"

#include <rpc/xdr.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// ZQ_parent_pid as a number, 0 when it is not set.
uint32_t parentPid() {
    ZQVar* variable = ZQUBEnvironment::instance()->getVar(ZQKey::parent_pid);
    return variable == nullptr ? 0 : static_cast<uint32_t>(variable->intValue());
}

// The five fields of this process now, or false after pushing ERROR 120031.
bool currentFields(AuthORB_parms& fields) {
    ZQ_Host host;
    const char* user = ZQ_Host::userName();
    // Both names are checked before the first field is written, so a failure leaves fields
    // untouched.
    if (host.name() == nullptr || *host.name() == '\0' || *user == '\0') {
        ExceptionHandler::instance().add(ERROR, 120031);
        return false;
    }
    timeval now;
    ZQ_Host::gettimeofday(&now);
    fields.time = static_cast<uint32_t>(now.tv_sec);
    fields.pid = static_cast<uint32_t>(getpid());
    fields.parentPid = parentPid();
    fields.host = host.name();
    fields.host.toLower();
    fields.user = user;
    return true;
}

// An XDR memory stream over a caller's buffer, destroyed with the object.
class MemoryXdr {
public:
    MemoryXdr(char* buffer, unsigned size, xdr_op direction) {
        xdrmem_create(&xdr_, buffer, size, direction);
    }
    // A copy would destroy the same XDR stream a second time, so copying is ruled out.
    MemoryXdr(const MemoryXdr&) = delete;
    MemoryXdr& operator=(const MemoryXdr&) = delete;
    ~MemoryXdr() { xdr_destroy(&xdr_); }
    XDR* get() { return &xdr_; }
    unsigned position() { return xdr_getpos(&xdr_); }

private:
    XDR xdr_;
};

}  // namespace

ClientAuth::ClientAuth() {
    init();
}

int ClientAuth::init() {
    // Dropped before the names are looked up, so that a failure on a later init cannot leave the
    // previous credential in use.
    credential.reset();
    AuthORB_parms fields;
    if (!currentFields(fields)) return -1;
    return encode(fields, credential);
}

int ClientAuth::encode(const AuthORB_parms& fields, opaque_auth& out) {
    // The buffer's size is what enforces the limit: an XDR memory stream refuses to write past its
    // end, and the stream s is then no longer good.
    char buffer[opaque_auth::kMaxBody];
    MemoryXdr xdr(buffer, sizeof buffer, XDR_ENCODE);
    ORB_ostream s(xdr.get());
    // decode reads the same five items in this order and with these types. Each number takes 4
    // bytes, each string a 4-byte length plus its text padded to a multiple of 4: host "alpha" and
    // user "bob" give 12 + 12 + 8 = 32 bytes.
    s << static_cast<unsigned long>(fields.time) << static_cast<int>(fields.pid)
      << static_cast<int>(fields.parentPid) << fields.host << fields.user;
    if (!s.good()) {
        ExceptionHandler::instance().add(ERROR, 120029)
            << fields.host.length() << fields.user.length() << opaque_auth::kMaxBody;
        return -1;
    }
    // position() is the number of bytes written so far, so the body ends with the last field and
    // leaves out the unused rest of the buffer.
    out = opaque_auth(kOrbFlavor, buffer, xdr.position());
    return 0;
}

int ClientAuth::decode(const opaque_auth& credential, AuthORB_parms& fields) {
    // Decoding goes into locals, and fields is filled only once all five items have arrived. An
    // empty body skips the stream and ends in the same error as a damaged one.
    unsigned long time = 0;
    int pid = 0;
    int parent = 0;
    String host;
    String user;
    bool decoded = false;
    if (credential.length() > 0) {
        // xdrmem wants a writable pointer; decoding never writes through it.
        MemoryXdr xdr(const_cast<char*>(credential.bytes()), credential.length(), XDR_DECODE);
        ORB_istream s(xdr.get());
        s >> time >> pid >> parent >> host >> user;
        decoded = s.good();
    }
    if (!decoded) {
        ExceptionHandler::instance().add(ERROR, 120030);
        return -1;
    }
    fields.time = static_cast<uint32_t>(time);
    // The pids travel as signed ints and are cast back here; the round trip keeps every value, for
    // example 4294967295 goes out as -1 and returns as 4294967295.
    fields.pid = static_cast<uint32_t>(pid);
    fields.parentPid = static_cast<uint32_t>(parent);
    fields.host = host;
    fields.user = user;
    return 0;
}

int acceptVerifier(opaque_auth& credential, opaque_auth& verifier) {
    switch (verifier.flavor) {
        case opaque_auth::kNullFlavor:
            return 0;
        case opaque_auth::kShortFlavor:
            // Replaces the full credential in place; it stays replaced until another short one
            // arrives or init builds the full one anew.
            credential = verifier;
            return 0;
        default:
            ExceptionHandler::instance().add(ERROR, 120007) << verifier.flavor;
            verifier.freeBody();
            return kVerifierRejected;
    }
}
