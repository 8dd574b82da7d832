// RequestHeader: the request message's header fields on ORB streams.
#include "orb/RequestHeader.h"

#include "base/ExceptionHandler.h"
#include "orb/ORB_Request.h"
#include "orb/ORB_SequenceStream.h"
#include "orb/ORB_stream.h"

namespace {

// A version number is major * 100 + minor; this ORB speaks 1.1.
constexpr int kVersionScale = 100;
// These two must agree with RequestHeader::kVersion: 1 * 100 + 1 = 101.
constexpr int kOwnMajor = 1;
constexpr int kOwnMinor = 1;

// Whether a request kind is one the format knows, and whether it carries target and method.
bool knownKind(int kind) {
    return kind == AbstractRequest::kPlain || kind == AbstractRequest::kObjectCall ||
           kind == AbstractRequest::kFile || kind == AbstractRequest::kName ||
           kind == AbstractRequest::kProbe;
}
bool hasTarget(int kind) {
    return kind == AbstractRequest::kObjectCall || kind == AbstractRequest::kFile;
}

// Both writers send these fields through here, so a whole message and a lone header agree up to
// the kind. The order must match operator>>.
void writeCommon(ORB_ostream& s, int version, uint32_t xid, const opaque_auth& credential,
                 const opaque_auth& verifier, const ORB_Sequence<ObjectDelta>& deltas) {
    s << version << static_cast<unsigned long>(xid) << credential << verifier << deltas;
}

}  // namespace

void RequestHeader::writeMessage(ORB_ostream& out, uint32_t xid, const opaque_auth& credential,
                                 const opaque_auth& verifier,
                                 const ORB_Sequence<ObjectDelta>& deltas,
                                 AbstractRequest& request) {
    if (!out.writable()) return;
    writeCommon(out, kVersion, xid, credential, verifier, deltas);
    // The request writes its own kind, which is why writeCommon() stops just before it.
    out << request;
}

ORB_ostream& operator<<(ORB_ostream& s, const RequestHeader& header) {
    if (!s.writable()) return s;
    // Tested before anything is written, so a refused kind puts no bytes on the stream.
    if (!knownKind(header.kind)) {
        s.setFlag();
        return s;
    }
    writeCommon(s, header.version, header.xid, header.credential, header.verifier, header.deltas);
    s << header.kind;
    if (hasTarget(header.kind)) s << header.target << static_cast<unsigned long>(header.method);
    if (header.kind == AbstractRequest::kObjectCall) s << header.className;
    return s;
}

ORB_istream& operator>>(ORB_istream& s, RequestHeader& header) {
    if (!s.readable()) return s;
    ExceptionHandler& errors = ExceptionHandler::instance();
    s >> header.version;
    if (!s.good()) return s;
    if (header.version != RequestHeader::kVersion) {
        // Version 203 is reported as 2 and 3, followed by 1 and 1. The remaining fields are then
        // read exactly as for version 101.
        errors.add(WARNING, 120038) << header.version / kVersionScale
                                    << header.version % kVersionScale << kOwnMajor << kOwnMinor;
    }
    unsigned long xid = 0;
    s >> xid >> header.credential >> header.verifier >> header.deltas;
    header.xid = static_cast<uint32_t>(xid);
    s >> header.kind;
    // This one check covers everything from xid to kind. The header's fields are filled in before
    // it, so they count only while the stream is good.
    if (!s.good()) return s;
    if (!knownKind(header.kind)) {
        errors.add(ERROR, 120036);
        s.setFlag();
        return s;
    }
    // Kinds 0, 3 and 5 end here; target, method and className keep whatever the header held
    // before.
    if (!hasTarget(header.kind)) return s;
    unsigned long method = 0;
    s >> header.target >> method;
    header.method = static_cast<methId_t>(method);
    if (header.kind == AbstractRequest::kObjectCall) s >> header.className;
    return s;
}
