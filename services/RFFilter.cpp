// The block headers of a remote file's data connection and the choice of a filter by mode.
#include "services/RFFilter.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "orb/SOCK_Stream.h"
#include "orb/TimeValue.h"
#include "services/TransparentFilter.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The bytes of a header on the wire.
constexpr int kHeaderSize = 4;
// Where the kind sits in a header word.
constexpr int kKindShift = 16;
constexpr uint32_t kCountMask = 0xffff;
// The kinds of a block and of the last block.
constexpr uint32_t kBlockKind = 0;
constexpr uint32_t kLastKind = 1;
// The transfer modes that have a filter; both move the bytes unchanged.
constexpr int kPlainMode = 0;
constexpr int kBinaryMode = 1;

}  // namespace

RFFilter::RFFilter(std::FILE* file, SOCK_Stream& connection)
    : file_(file), connection_(connection) {}

RFFilter::~RFFilter() = default;

int RFFilter::readHeader(unsigned& count) {
    uint32_t wire = 0;
    if (connection_.recvN(&wire, kHeaderSize) != kHeaderSize) {
        connectionFailed();
        return state_;
    }
    const uint32_t word = ntohl(wire);
    const uint32_t kind = word >> kKindShift;
    if (kind == kBlockKind || kind == kLastKind) {
        count = word & kCountMask;
        state_ = kind == kBlockKind ? kMore : kDone;
    } else {
        ExceptionHandler::instance().add(ERROR, 120036);
        state_ = kPeerFailed;
    }
    return state_;
}

int RFFilter::writeHeader(unsigned count) {
    return writeBlock(nullptr, count & kCountMask);
}

int RFFilter::writeBlock(const char* data, unsigned count) {
    const uint32_t kind = state_ == kFailed ? kFailureKind : static_cast<uint32_t>(state_);
    const uint32_t wire = htonl(kind << kKindShift | (count & kCountMask));
    const unsigned length = data != nullptr ? count & kCountMask : 0;
    std::vector<char> block(kHeaderSize + length);
    std::memcpy(block.data(), &wire, kHeaderSize);
    if (length > 0) std::memcpy(block.data() + kHeaderSize, data, length);
    const int size = static_cast<int>(block.size());
    if (connection_.sendN(block.data(), size) != size) connectionFailed();
    return state_;
}

void RFFilter::connectionFailed() {
    ExceptionHandler& errors = ExceptionHandler::instance();
    errors.add(Message::systemError());
    errors.add(ERROR, 120013);
    state_ = kFailed;
}

std::unique_ptr<RFFilter> RFFilter::create(int mode, std::FILE* file, SOCK_Stream& connection) {
    if (mode != kPlainMode && mode != kBinaryMode) return nullptr;
    return std::make_unique<TransparentFilter>(file, connection);
}

int limitWaits(const SOCK_Stream& connection, const TimeValue& limit) {
    timeval wait{};
    wait.tv_sec = limit.seconds();
    wait.tv_usec = limit.microseconds();
    if (connection.setOption(SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) return -1;
    return connection.setOption(SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
}
