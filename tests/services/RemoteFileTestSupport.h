// Test support for remote-file transfers: a connected TCP pair on 127.0.0.1, raw block
// headers, and file bytes.
#pragma once

#include "base/ExceptionHandler.h"
#include "orb/INET_Addr.h"
#include "orb/SOCK_Listener.h"
#include "orb/SOCK_Stream.h"
#include "orb/TimeValue.h"

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace remotefiletest {

constexpr char kLoopback[] = "127.0.0.1";
// The longest a test waits for bytes that must come.
constexpr int kPatienceMs = 3000;

// A connected pair of TCP sockets on 127.0.0.1; both closed at the end.
struct TcpPair {
    TcpPair() {
        SOCK_Listener listener;
        EXPECT_EQ(listener.open(INET_Addr(0, kLoopback)), 0);
        INET_Addr bound;
        EXPECT_EQ(listener.getLocalAddr(bound), 0);
        EXPECT_EQ(near.connect(INET_Addr(bound.port(), kLoopback)), 0);
        far.setHandle(listener.accept());
        EXPECT_GE(far.getHandle(), 0);
        listener.close();
    }
    ~TcpPair() {
        if (near.getHandle() >= 0) near.close();
        if (far.getHandle() >= 0) far.close();
    }
    SOCK_Stream near;
    SOCK_Stream far;
};

// The header word of kind and count.
inline uint32_t header(uint32_t kind, uint32_t count) {
    return kind << 16 | count;
}
inline bool sendWord(const SOCK_Stream& to, uint32_t word) {
    const uint32_t wire = htonl(word);
    return to.sendN(&wire, 4) == 4;
}
// The next header word from the socket; 0xffffffff when none arrives.
inline uint32_t readWord(const SOCK_Stream& from) {
    pollfd p{from.getHandle(), POLLIN, 0};
    uint32_t wire = 0;
    if (::poll(&p, 1, kPatienceMs) <= 0 || from.recvN(&wire, 4) != 4) return 0xffffffffu;
    return ntohl(wire);
}
inline std::string readBytes(const SOCK_Stream& from, size_t n) {
    std::string bytes(n, '\0');
    const int got = from.recvN(&bytes[0], static_cast<int>(n));
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

// n bytes of every value in turn, so that any change or shift shows.
inline std::string patternOf(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
    return bytes;
}

// The bytes as lower-case hexadecimal digits.
inline std::string hexOf(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xf];
    }
    return hex;
}

// A temporary stream holding bytes, at its start.
inline std::FILE* fileWith(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}
// Everything in the stream, read from its start.
inline std::string contentsOf(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string bytes;
    char block[1024];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, n);
    return bytes;
}

// The numbers of the error stack, oldest first; SYSERR entries as -1.
inline std::vector<int> stackNumbers() {
    const ExceptionHandler& stack = ExceptionHandler::instance();
    std::vector<int> found;
    for (int i = 0; i < stack.count(); ++i) {
        found.push_back(stack.at(i).severity() == SYSERR ? -1 : stack.at(i).number());
    }
    return found;
}

// Waits at most ms for the socket to become readable (data, or the peer's end).
inline bool readable(const SOCK_Stream& socket, int ms) {
    pollfd p{socket.getHandle(), POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}
// True when the peer closed the socket within ms.
inline bool closedByPeer(const SOCK_Stream& socket, int ms = kPatienceMs) {
    char c;
    return readable(socket, ms) && ::recv(socket.getHandle(), &c, 1, 0) <= 0;
}

}  // namespace remotefiletest
