// Requests: AbstractRequest, the base of every message a client sends, and ORB_Request and
// ORB_HostSpecificRequest, the calls of one method of one object.
//
// A client builds a request on its stack and calls invoke, which hands it to the ORB's client
// transport (orb/TransportSeam.h: the request queue finds the connection, writes the request
// message, waits for the reply with the same transaction id and lets the request read its
// results). invoke answers 0 when a reply was read: messages the server sent back, gathered
// in the request's own list, are then appended to the process error stack, so a call whose
// reply carried errors answers 0 with new messages on the stack (callers compare the stack's
// size). Any other outcome is reported by the request's failed hook and answers -1.
//
// Kinds: 0 plain (no body), 1 object call (ORB_Request, ORB_HostSpecificRequest and
// ImageRequest), 2 file request, 3 name request (orb/NameServiceRequest.h), 5 probe. On the
// wire a request is its int kind followed by the kind's body (its write); the request message
// around it is in orb/RequestHeader.h.
//
// The body of an object call: the target identifier, the method index (unsigned long), the
// class name (string), and the input arguments packed into an XDR record image, as counted
// bytes. Request arguments never carry object images (packing off); the result block of the
// reply does (packing on, with a fresh set of packed objects).
//
// Requests are invoked synchronously on the caller's thread.
#pragma once

#include "base/ExceptionHandler.h"
#include "base/String.h"
#include "orb/ClassRegistry.h"
#include "orb/OBID.h"

#include <memory>

class Implementation;
class MemRecStream;
class ORB_Args;
class ORB_istream;
class ORB_ostream;
class ServerConnection;

class AbstractRequest {
public:
    // Request kinds.
    static constexpr int kPlain = 0;
    static constexpr int kObjectCall = 1;
    static constexpr int kFile = 2;
    static constexpr int kName = 3;
    static constexpr int kProbe = 5;

    explicit AbstractRequest(int kind) : kind_(kind) {}
    AbstractRequest(const AbstractRequest&) = delete;
    AbstractRequest& operator=(const AbstractRequest&) = delete;
    virtual ~AbstractRequest();

    // Called by the transport before the first attempt: 0; -1 makes it give up at once.
    virtual int prepare() { return 0; }
    // The server connection that carries the request; null (with the reason pushed) when
    // there is none. Null here.
    virtual ServerConnection* connection() { return nullptr; }
    // Writes the kind's body; nothing here.
    virtual void write(ORB_ostream& out);
    // Reads the kind's reply body; nothing here.
    virtual void read(ORB_istream& in);
    // Reports a failed invocation with completion code `code`: here raiseFailure without an
    // implementation.
    virtual void failed(int code);

    // Sends the request through the transport and waits for its reply (flags: 0, or
    // ORB_TransportSeam::kOneWay). 0 when answered (the request's own messages then move to
    // the error stack); else failed(code) and -1.
    int invoke(int flags);
    // The transport's asynchronous halves (which this program's transport refuses): 0 or -1.
    int send(int arg);
    int receive(int arg);

    // Pushes the message of a failed invocation (completion code of orb/TransportSeam.h)
    // naming imp (may be null) and host (empty: the implementation's host, or "<unknown>"):
    //   0 ERROR 120020; 1 ERROR 120056 and 2 ERROR 120057 (name, host); 3 and 4 nothing;
    //   5 ERROR 120014 (name, host, time-out in milliseconds); 6 ERROR 120063 (name, host).
    static void raiseFailure(int code, Implementation* imp, const String& host);

    int kind() const { return kind_; }
    // The messages the server sent back for this request (the transport makes this list the
    // current error stack while it reads the reply).
    ExceptionHandler& errors() { return errors_; }

private:
    int kind_;
    ExceptionHandler errors_;
};

// The int kind, then the request's write.
ORB_ostream& operator<<(ORB_ostream& s, AbstractRequest& request);
// The request's read.
ORB_istream& operator>>(ORB_istream& s, AbstractRequest& request);

class ORB_Request : public AbstractRequest {
public:
    // A call of method methodIndex of the descriptor's class on target, with args (not owned;
    // may be null: no arguments). A method index without a row in the descriptor's table
    // pushes FATAL 120045.
    ORB_Request(const OBID& target, const ORB_ClassInfo& descriptor, methId_t methodIndex,
                ORB_Args* args);
    ~ORB_Request() override;

    // ORB_admin::connectionFor the target and method with the empty host.
    ServerConnection* connection() override;
    // The body of an object call. When the arguments do not pack, pushes ERROR 120018 and
    // fails out instead. Nothing when out is not writable.
    void write(ORB_ostream& out) override;
    // Reads the counted result block and unpacks the outputs from it (object images on). A
    // block that does not read or unpack pushes ERROR 120018 and fails in. Nothing when in is
    // not readable.
    void read(ORB_istream& in) override;
    // raiseFailure with the target's implementation (none for code 0) and the empty host;
    // codes 0 and 1 add ERROR 120048 (class name, method signature).
    void failed(int code) override;

    const OBID& target() const { return target_; }
    const ORB_ClassInfo& descriptor() const { return *descriptor_; }
    methId_t methodIndex() const { return methodIndex_; }
    // The method's signature, "?" when the descriptor has no row for the index.
    const char* signature() const;
    ORB_Args* args() const { return args_; }

protected:
    // The implementation that serves the target for the failure report (null for code 0).
    Implementation* implementationForFailure(int code) const;

private:
    OBID target_;
    const ORB_ClassInfo* descriptor_;
    methId_t methodIndex_;
    const ORB_MethodEntry* method_;
    ORB_Args* args_;
    std::unique_ptr<MemRecStream> body_;
};

class ORB_HostSpecificRequest : public ORB_Request {
public:
    // As ORB_Request, for the server of target on host.
    ORB_HostSpecificRequest(const OBID& target, const String& host,
                            const ORB_ClassInfo& descriptor, methId_t methodIndex, ORB_Args* args);

    // ORB_admin::connectionFor the target and method at host.
    ServerConnection* connection() override;
    // raiseFailure with the implementation (none for code 0) and host; codes 0 and 1 add
    // ERROR 120049 (class name, method signature, host).
    void failed(int code) override;

    const String& host() const { return host_; }

private:
    String host_;
};

// The bodies shared by the request kinds that carry packed arguments.
namespace ORB_RequestBody {
// Packs args' inputs (packing off) into body as one record: true when the body did not fail.
// ERROR 120018 is then the caller's to push.
bool packInputs(MemRecStream& body, ORB_Args* args);
// Writes the packed body to out as counted bytes, or pushes ERROR 120018 and fails out when
// packed is false; the body's buffer is freed either way.
void send(ORB_ostream& out, MemRecStream& body, bool packed);
// Reads a counted result block from in into body (packing on, fresh packed set) and unpacks
// args' outputs; a failure pushes ERROR 120018 and fails in. The body's buffer is freed.
void receive(ORB_istream& in, MemRecStream& body, ORB_Args* args);
}  // namespace ORB_RequestBody
