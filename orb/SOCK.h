// SOCK: a socket handle, the base of the ORB's socket classes (SOCK_Stream, SOCK_CODgram,
// SOCK_Dgram, SOCK_Listener), and bindPort, which binds a socket to a free port.
//
// The socket classes are plain values holding a handle; destroying one does not close its
// socket (close does). Operations answer -1 on failure and leave the reason in errno; they
// push nothing on the error stack, so callers report with Message::systemError. Sockets are
// opened close-on-exec, and every send passes MSG_NOSIGNAL: writing to a closed peer is an
// error result (EPIPE), never a SIGPIPE.
//
// The socket error codes the ORB tests by name, as this platform's errno values (the
// Windows Sockets code each stands for in brackets).
#pragma once

#include <sys/socket.h>

#include <cerrno>

class Addr;

constexpr int kSocketInterrupted = EINTR;          // WSAEINTR 10004
constexpr int kSocketWouldBlock = EWOULDBLOCK;     // WSAEWOULDBLOCK 10035
constexpr int kSocketMessageSize = EMSGSIZE;       // WSAEMSGSIZE 10040
constexpr int kSocketAddressInUse = EADDRINUSE;    // WSAEADDRINUSE 10048
constexpr int kSocketConnectionReset = ECONNRESET; // WSAECONNRESET 10054
constexpr int kSocketTimedOut = ETIMEDOUT;         // WSAETIMEDOUT 10060

class SOCK {
public:
    // No socket (handle -1).
    SOCK() = default;
    // open; a failure prints "SOCK::SOCK" and the system error on standard error.
    SOCK(int type, int family, int protocol);

    // A new socket of the type (SOCK_STREAM, SOCK_DGRAM), family and protocol (0: the
    // family's default); the handle is -1 on failure. 0 or -1.
    int open(int type, int family, int protocol);
    // Closes the socket; the handle becomes -1 in every case. 0 or -1.
    int close();

    int setOption(int level, int option, const void* value, int length) const;
    int getOption(int level, int option, void* value, int* length) const;

    int getHandle() const { return handle_; }
    void setHandle(int handle) { handle_ = handle; }
    // The socket's own address into address (at most its size bytes; the size is not
    // updated). 0 or -1.
    int getLocalAddr(Addr& address) const;

protected:
    // bind / connect of the handle to the address (EINVAL for an address that holds no
    // socket address). A connect interrupted by a signal is waited for. 0 or -1.
    int bindTo(const Addr& local) const;
    int connectTo(const Addr& remote) const;

    int handle_ = -1;
};

// The common base of the connecting kinds, SOCK_Stream and SOCK_CODgram.
class SOCK_Connect : public SOCK {};

// Receives one datagram of at most length bytes, with the sender stored into *from when from
// is not null (its size set to the length the system reports). The datagram's length, or
// -1; a datagram longer than length is consumed and fails with EMSGSIZE, never cut short.
int recvDatagram(int handle, void* buffer, int length, int flags, Addr* from);
// Sends one datagram to *to, or to the connected peer when to is null. The number of bytes
// sent, or -1.
int sendDatagram(int handle, const void* buffer, int length, int flags, const Addr* to);

// Binds the socket (any address, family AF_INET) to the highest free port from one
// process-wide counter that starts at 65535, goes down from one call to the next, wraps from
// 1024 to 65535 and gives up when it comes back to where the call started. Only a busy port
// (EADDRINUSE) moves on; any other failure ends the search. 0 or -1.
int bindPort(int handle);
// The same search with the caller's counter (a port number, left at the bound port).
int bindPort(int handle, unsigned short& counter);
