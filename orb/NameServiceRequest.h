// Name requests: the small name service the ORB carries between processes. A client asks a
// named service (an implementation the broker knows by its service name) to resolve one text
// into another text and an int; the serving process hands the question to its registered
// NameHandler.
//
// Client side: NameServiceRequest, a request of kind 3 whose body is the packed input
// arguments as counted bytes (one string: the name); the accepted reply's result block holds
// the packed int answer and the output text. NameServiceRequest::resolve runs one such call.
//
// Serving side: ORB_nameDispatch, the dispatch function of a name request, with one static
// argument list {int result (output), name (input), text (output)}. Without a registered
// handler it answers -1 and "" and pushes ERROR 120065, which travels back in the reply's
// error list.
//
// Single-threaded; the dispatch's static list makes it non-reentrant.
#pragma once

#include "base/String.h"
#include "orb/ORB_Request.h"

#include <memory>

class ORB_Args;

class NameServiceRequest : public AbstractRequest {
public:
    // A name request to service; name is the text being resolved (the argument list carries
    // it as its input). args is not owned.
    NameServiceRequest(const String& service, const String& name, ORB_Args* args);
    ~NameServiceRequest() override;

    // The connection of the service's implementation (ORB_admin::implementationByName); null
    // when the service has none or is served by this process.
    ServerConnection* connection() override;
    // The packed inputs (packing off) as counted bytes and nothing else; inputs that do not
    // pack push ERROR 120018 and fail out.
    void write(ORB_ostream& out) override;
    // The counted result block, unpacked for the outputs (as ORB_Request::read).
    void read(ORB_istream& in) override;
    // raiseFailure with the service's implementation, as far as it is known; codes 0 and 1
    // (no connection, sending failed) add ERROR 120051 (name, service).
    void failed(int code) override;

    const String& service() const { return service_; }
    const String& name() const { return name_; }

    // One name request: the service's answer (-1 when the request fails) with its text in
    // result (unchanged when it fails).
    static int resolve(const String& service, const String& name, String& result);

private:
    String service_;
    String name_;
    ORB_Args* args_;
    std::unique_ptr<MemRecStream> body_;
};

// The resolver a serving process registers (at most one per process).
class NameHandler {
public:
    NameHandler() = default;
    NameHandler(const NameHandler&) = delete;
    NameHandler& operator=(const NameHandler&) = delete;
    // Leaves no handler registered when this one is.
    virtual ~NameHandler();

    // Resolves name into result; the answer travels to the client as the int result.
    virtual int resolve(const String& name, String& result) = 0;

    // The registered handler, or null.
    static NameHandler* registered();
    // Registers handler (null: none); the object adapter's setNameHandler calls it.
    static void setRegistered(NameHandler* handler);
};

// The dispatch of a name request for target, with the request body in `in`: the argument
// list to pack into the reply (result and text), or null after ERROR 120018 when the input
// does not read.
ORB_Args* ORB_nameDispatch(const OBID& target, ORB_istream& in);
