// RFFilter: one end of a remote file's data connection, the TCP connection over which the
// bytes of a file travel after a file request (orb/FileRequest.h) agreed on the transfer.
//
// The file goes in blocks. Every block is announced by a header: one 32-bit word in network
// byte order, the kind in the high 16 bits and the count of data bytes that follow in the
// low 16 bits. The receiving end acknowledges every block with a header of its own, count 0.
//   kind 0  a block, more follow         / received, send the next one
//   kind 1  the last block (may be empty) / the last block was received and stored
//   kind 3  the sender failed, no data    / the receiver failed, stop
// Any other kind is a protocol error.
//
// A filter's state is 0 (more to come), 1 (done), 2 (this side failed: the file or the
// connection) or 3 (the peer reported failure or sent a header of another kind). A header
// that a filter sends carries its state as the kind, except that state 2 goes out as kind 3.
//
// The sending end repeats send and then readHeader for the acknowledgement; the receiving end
// repeats receive and then writeHeader(0); each stops when its state is no longer 0, and the
// transfer succeeded at an end whose final state is 1. Failures push their messages: a header
// or data that does not move whole SYSERR and ERROR 120013, a header of another kind ERROR
// 120036. The filter owns neither the file nor the connection; it is used on one thread.
#pragma once

#include <cstdio>
#include <memory>

class SOCK_Stream;
class TimeValue;

class RFFilter {
public:
    // States.
    static constexpr int kMore = 0;
    static constexpr int kDone = 1;
    static constexpr int kFailed = 2;
    static constexpr int kPeerFailed = 3;
    // The header kind that reports a failure.
    static constexpr int kFailureKind = 3;
    // The most data bytes one header can announce.
    static constexpr unsigned kMaxCount = 0xffff;

    // A filter over file and connection (neither owned), state 0.
    RFFilter(std::FILE* file, SOCK_Stream& connection);
    RFFilter(const RFFilter&) = delete;
    RFFilter& operator=(const RFFilter&) = delete;
    virtual ~RFFilter();

    // Sends one block from the file to the connection; answers the new state.
    virtual int send() = 0;
    // Receives one block from the connection into the file; answers the new state.
    virtual int receive() = 0;

    // Receives one header: state 0 or 1 for kinds 0 and 1 (count stored), 3 for any other
    // kind (ERROR 120036), 2 when fewer than 4 bytes arrive (SYSERR, ERROR 120013). Answers
    // the state.
    int readHeader(unsigned& count);
    // Sends a header of the state's kind with count (at most kMaxCount); a header that does
    // not go out whole makes the state 2 (SYSERR, ERROR 120013). Answers the state.
    int writeHeader(unsigned count);

    int state() const { return state_; }

    // The filter of a transfer mode over file and connection: a TransparentFilter for modes
    // 0 and 1, null for any other mode.
    static std::unique_ptr<RFFilter> create(int mode, std::FILE* file, SOCK_Stream& connection);

protected:
    // writeHeader with count followed by the count bytes of data, in one send, so that a
    // block never waits for the acknowledgement of its own header. Answers the state.
    int writeBlock(const char* data, unsigned count);
    // Pushes the system error and ERROR 120013; state 2.
    void connectionFailed();

    std::FILE* file_;
    SOCK_Stream& connection_;
    int state_ = kMore;
};

// Bounds every later receive and send on the connection to limit (a longer wait fails the
// call), so that a peer that stalls in the middle of a block cannot hold its end for good.
// 0, or -1 when the system refuses (errno tells why).
int limitWaits(const SOCK_Stream& connection, const TimeValue& limit);
