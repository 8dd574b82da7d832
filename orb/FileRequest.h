// FileRequest: the request (kind 2) with which a client asks a server's remote-file object
// to take part in a file transfer, and gets back whether the server agrees and the address
// over which the file's bytes then travel. The remote-file code does the transfer itself.
//
// Wire form of the body, after the kind: the remote-file object's identifier, the method as
// an int (1: the client sends a file, 2: it fetches one), then an XDR record image holding
// the int transfer parameter, as counted bytes. The result of an accepted reply is a record
// image holding the int status (0: the server agrees) and the address descriptor
// (orb/AddrDescriptor.h).
//
// A request lives on its caller's stack for one call; single-threaded.
#pragma once

#include "orb/OBID.h"
#include "orb/ORB_Request.h"

#include <memory>

class Addr;
class AddrDescriptor;
class MemRecStream;

class FileRequest : public AbstractRequest {
public:
    // Methods of a file request.
    static constexpr int kUploadMethod = 1;
    static constexpr int kFetchMethod = 2;

    // A request for target (copied): upload 1 sends a file to the server, 0 fetches one;
    // parameter is the transfer mode the server reads.
    FileRequest(const OBID& target, int upload, int parameter);
    ~FileRequest() override;

    // ORB_admin::connectionFor the target and the method, at the implementation's host.
    ServerConnection* connection() override;
    // The body above; a parameter record that cannot be built pushes ERROR 120018 and fails
    // out. Nothing when out is not writable.
    void write(ORB_ostream& out) override;
    // Reads the result: accepted is 1 for status 0, and then the address is kept; any other
    // status (-1 when it cannot be read) leaves no address. A result that does not read
    // pushes ERROR 120018 and fails in. Nothing when in is not readable.
    void read(ORB_istream& in) override;
    // The request failure for code with the target's implementation (none for code 0);
    // codes 0 and 1 add ERROR 120053 (the text of 120054 for an upload, of 120055 for a
    // fetch, and the target's text form).
    void failed(int code) override;

    // The address the server answered, or Addr::anyAddress without one.
    const Addr& address() const;

    int method() const { return upload_ == 1 ? kUploadMethod : kFetchMethod; }
    const OBID& target() const { return target_; }
    int upload() const { return upload_; }
    int parameter() const { return parameter_; }
    int accepted() const { return accepted_; }

private:
    OBID target_;
    int upload_;
    int parameter_;
    int accepted_ = 0;
    std::unique_ptr<AddrDescriptor> address_;
    std::unique_ptr<MemRecStream> body_;
};
