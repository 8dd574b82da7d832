// MemRecStream: the record stream's memory callbacks, block growth and record control.
//
// libtirpc's record stream calls writeFragment with every full fragment (and with the last
// one at endOfRecord) and readFragment whenever its receive buffer runs dry. The handle is
// made afresh at every reset, so no half-read fragment or pending output survives a reset.
#include "orb/MemRecStream.h"

#include "base/ExceptionHandler.h"

#include <rpc/xdr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

void MemRecStream::FreeBlock::operator()(char* block) const {
    std::free(block);
}

MemRecStream::MemRecStream(int mode) : ORB_streamBase(nullptr), ORB_iostream(nullptr), handle_(new XDR) {
    createHandle(mode == kDecode ? XDR_DECODE : XDR_ENCODE);
}

MemRecStream::~MemRecStream() {
    destroyHandle();
}

void MemRecStream::createHandle(int direction) {
    std::memset(handle_.get(), 0, sizeof(XDR));
    xdrrec_create(handle_.get(), kBufferSize, kBufferSize, this, &MemRecStream::readFragment,
                  &MemRecStream::writeFragment);
    handle_->x_op = static_cast<xdr_op>(direction);
    handleLive_ = true;
    setXdr(handle_.get());
}

void MemRecStream::destroyHandle() {
    if (!handleLive_) return;
    xdr_destroy(handle_.get());
    handleLive_ = false;
}

void MemRecStream::reset(int mode) {
    int direction = handle_->x_op;
    if (mode == kEncode) direction = XDR_ENCODE;
    if (mode == kDecode) direction = XDR_DECODE;
    if (mode == kRelease) {
        block_.reset();
        capacity_ = 0;
    }
    destroyHandle();
    createHandle(direction);
    read_ = 0;
    write_ = 0;
    clearFlags();
}

const char* MemRecStream::unreadData() const {
    return block_ ? block_.get() + read_ : nullptr;
}

int64_t MemRecStream::unreadBound() const {
    return static_cast<int64_t>(unreadCount()) + kBufferSize;
}

int MemRecStream::grow(uint32_t n) {
    if (n == 0 || static_cast<uint64_t>(write_) + n <= capacity_) return 0;
    if (read_ > 0 && block_) {
        // Bytes before the read position were consumed: move the unread ones to the front.
        std::memmove(block_.get(), block_.get() + read_, write_ - read_);
        write_ -= read_;
        read_ = 0;
    }
    uint64_t needed = static_cast<uint64_t>(write_) + n;
    if (needed <= capacity_) return 0;
    // Grow at least by doubling, so that a large body costs a few reallocations only.
    uint64_t wanted = std::max<uint64_t>(needed, 2ull * capacity_);
    wanted = std::min<uint64_t>(wanted, kMaxWireLength);
    char* block = needed > kMaxWireLength ? nullptr : static_cast<char*>(std::realloc(block_.get(), wanted));
    if (block == nullptr) {
        ExceptionHandler::instance().add(ERROR, 10000);
        ExceptionHandler::instance().add(ERROR, 120023);
        setFlag(kGrowBit);
        return -1;
    }
    block_.release();
    block_.reset(block);
    capacity_ = static_cast<uint32_t>(wanted);
    return 0;
}

int MemRecStream::writeFragment(void* self, void* bytes, int count) {
    MemRecStream* stream = static_cast<MemRecStream*>(self);
    if (count < 0) return -1;
    uint32_t n = static_cast<uint32_t>(count);
    if (stream->grow(n) != 0) return -1;
    if (n > 0) std::memcpy(stream->block_.get() + stream->write_, bytes, n);
    stream->write_ += n;
    return count;
}

int MemRecStream::readFragment(void* self, void* bytes, int count) {
    MemRecStream* stream = static_cast<MemRecStream*>(self);
    uint32_t unread = stream->unreadCount();
    if (unread == 0 || count <= 0) {
        stream->setFlag();
        return -1;
    }
    uint32_t n = std::min(unread, static_cast<uint32_t>(count));
    std::memcpy(bytes, stream->block_.get() + stream->read_, n);
    stream->read_ += n;
    return static_cast<int>(n);
}

int MemRecStream::readFrom(ORB_istream& src) {
    uint32_t length = 0;
    if (!good() || !src.readable() || !src.readLength(kMaxWireLength, &length)) {
        setFlag();
        return -1;
    }
    struct Appender : ORB_istream::ByteSink {
        explicit Appender(MemRecStream& s) : stream(s) {}
        char* room(uint32_t count) override {
            if (stream.grow(count) != 0) return nullptr;
            return stream.block_.get() + stream.write_;
        }
        void filled(uint32_t count) override { stream.write_ += count; }
        MemRecStream& stream;
    } appender(*this);
    if (!src.readOpaque(length, appender)) {
        setFlag();
        return -1;
    }
    return 0;
}

int MemRecStream::writeTo(ORB_ostream& dst) {
    if (!good() || !dst.writable()) return -1;
    return dst.writeCounted(unreadData(), unreadCount()) ? 0 : -1;
}

int MemRecStream::skipRecord() {
    if (!readable()) return -1;
    if (!xdrrec_skiprecord(handle_.get())) {
        setFlag();
        return -1;
    }
    return 0;
}

int MemRecStream::endOfRecord() {
    if (!writable()) return -1;
    if (!xdrrec_endofrecord(handle_.get(), TRUE)) {
        setFlag();
        return -1;
    }
    return 0;
}
