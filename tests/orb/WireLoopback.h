// A double of the ORB's client transport with a server behind it, all in memory: invoke
// writes the request message as a server connection would, lets a test-written server decode
// the header, dispatch and build the reply and its error list, and then reads the reply back
// into the request as the connection would (the request's own list current while it reads,
// the verifier checked, the server's error list appended). The bytes of each message are
// kept for the golden comparisons.
#pragma once

#include "WireFixtures.h"
#include "XdrTestBuffer.h"
#include "base/ExceptionHandler.h"
#include "orb/ClientAuth.h"
#include "orb/ErrorList.h"
#include "orb/MemRecStream.h"
#include "orb/ORB_Args.h"
#include "orb/ORB_Request.h"
#include "orb/ReplyHeader.h"
#include "orb/RequestHeader.h"
#include "orb/TransportSeam.h"

#include <functional>
#include <string>

namespace wire {

using orbtest::Decoder;
using orbtest::Encoder;

// Makes stack the process error stack for its lifetime.
class StackScope {
public:
    explicit StackScope(ExceptionHandler& stack) : previous_(ExceptionHandler::setInstance(&stack)) {}
    StackScope(const StackScope&) = delete;
    StackScope& operator=(const StackScope&) = delete;
    ~StackScope() { ExceptionHandler::setInstance(previous_); }

private:
    ExceptionHandler* previous_;
};

class LoopbackTransport : public ORB_TransportSeam {
public:
    // Serves a decoded request: the header and the request's argument block (a decoding
    // record stream positioned at its record); answers the argument list of the reply or
    // null (an accepted reply without result).
    using Server = std::function<ORB_Args*(const RequestHeader& header, ORB_istream& arguments)>;

    LoopbackTransport() { ClientAuth::encode(credentialFields(), credential); }

    int invoke(AbstractRequest& request, int flags) override {
        ++invocations;
        lastFlags = flags;
        if (code != kAnswered) return code;
        Encoder message;
        RequestHeader::writeMessage(message.stream(), kXid, credential, opaque_auth(), deltas,
                                    request);
        requestHex = message.hex();
        if (!message.stream().good()) return kSendFailed;
        serveMessage(message.bytes());
        readReply(request);
        return kAnswered;
    }
    int send(AbstractRequest&, int) override {
        ++halves;
        return halfResult;
    }
    int receive(AbstractRequest&, int) override {
        ++halves;
        return halfResult;
    }
    ServerConnection* connection(RemoteImp& implementation, const OBID& target, methId_t method,
                                 const String& host) override {
        ++connectionCalls;
        askedImplementation = &implementation;
        askedTarget = target;
        askedMethod = method;
        askedHost = host.chars();
        return connectionResult;
    }

    // What invoke answers without serving (kAnswered: serve).
    int code = kAnswered;
    Server serve;
    // Changes the reply before it is sent (to reject it, say).
    std::function<void(ReplyHeader&)> shapeReply;
    // The verifier the server hands back with an accepted reply.
    opaque_auth verifier;
    // The client's credential (the fixture's at first) and notices.
    opaque_auth credential;
    ORB_Sequence<ObjectDelta> deltas;

    std::string requestHex, replyHex, errorListHex;
    int invocations = 0, lastFlags = -1, halves = 0, halfResult = -1, connectionCalls = 0;
    RemoteImp* askedImplementation = nullptr;
    OBID askedTarget;
    methId_t askedMethod = 0;
    std::string askedHost;
    ServerConnection* connectionResult = nullptr;

private:
    static bool hasArgumentBlock(int kind) {
        return kind == AbstractRequest::kObjectCall || kind == AbstractRequest::kName;
    }

    void serveMessage(const std::vector<char>& bytes) {
        ExceptionHandler serverErrors;
        StackScope scope(serverErrors);
        Decoder in(bytes);
        RequestHeader header;
        in.stream() >> header;
        MemRecStream arguments(MemRecStream::kDecode);
        if (hasArgumentBlock(header.kind) && arguments.readFrom(in.stream()) == 0) {
            arguments.skipRecord();
        }
        ORB_Args* results = serve ? serve(header, arguments) : nullptr;
        MemRecStream body(MemRecStream::kEncode);
        body.setPacking(true);
        if (results != nullptr) {
            results->pack(body, ORB_AbstractArgument::kOutput);
            body.endOfRecord();
            results->release();
        }
        ReplyHeader reply;
        reply.setAccepted(verifier);
        reply.xid = header.xid;
        if (results != nullptr && body.good()) {
            reply.accepted.setResult(body.unreadData(), body.unreadCount());
        }
        if (shapeReply) shapeReply(reply);
        Encoder replyWire;
        replyWire.stream() << reply;
        replyHex = replyWire.hex();
        Encoder errorWire;
        errorWire.stream() << serverErrors;
        errorListHex = errorWire.hex();
    }

    void readReply(AbstractRequest& request) {
        StackScope scope(request.errors());
        Decoder in(replyHex);
        ReplyHeader reply;
        in.stream() >> reply;
        if (reply.isSuccess()) {
            if (acceptVerifier(credential, reply.accepted.verifier) == 0) in.stream() >> request;
        } else {
            reply.raiseError();
        }
        Decoder errorsIn(errorListHex);
        ExceptionHandler serverErrors;
        errorsIn.stream() >> serverErrors;
        request.errors().append(serverErrors);
    }
};

}  // namespace wire
