// MemRecStream: the record stream's memory callbacks, block growth and record control.
//
// libtirpc's record stream calls writeFragment with every full fragment (and with the last
// one at endOfRecord) and readFragment whenever its receive buffer runs dry. A handle costs
// three allocations and their clearing to make, so a reset keeps it and settles it instead:
// its pending output is flushed into nothing and the rest of the record it reads is consumed
// from its buffer. readFragment hands it no byte beyond the fragment it is in, so that rest
// is all in its buffer unless the record goes on in a later fragment; only then, or when the
// settling fails otherwise, is the handle made afresh. Either way no half-read fragment or
// pending output survives a reset. A stream that ends settles its handle the same way and
// leaves it to the next stream made.
#include "orb/MemRecStream.h"

#include "base/ExceptionHandler.h"

#include <rpc/xdr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

void MemRecStream::FreeBlock::operator()(char* block) const {
    std::free(block);
}

// The record-stream handle and the stream it works for, which is the handle's callback
// argument, so that a handle can outlive its stream and serve the next one.
struct MemRecStreamHandle {
    XDR xdr;
    MemRecStream* owner;
};

namespace {

// The handles left by streams that ended, emptied, for the next streams made. Made on first
// use and never destroyed, so that a stream ending at the process's exit still finds it.
class KeptHandles {
public:
    static KeptHandles& instance() {
        static KeptHandles* kept = new KeptHandles;
        return *kept;
    }
    // A kept handle, or null.
    MemRecStreamHandle* take() {
        std::lock_guard<std::mutex> guard(mutex_);
        if (handles_.empty()) return nullptr;
        MemRecStreamHandle* handle = handles_.back();
        handles_.pop_back();
        return handle;
    }
    // Keeps handle; false (keeping nothing) when enough are kept.
    bool keep(MemRecStreamHandle* handle) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (handles_.size() >= kMostKept) return false;
        handles_.push_back(handle);
        return true;
    }

private:
    // Enough for the streams that one served request or one call makes and ends; more would
    // only hold memory (about 2 KiB a handle).
    static constexpr size_t kMostKept = 8;
    std::mutex mutex_;
    std::vector<MemRecStreamHandle*> handles_;
};

}  // namespace

MemRecStream::MemRecStream(int mode) : ORB_streamBase(nullptr), ORB_iostream(nullptr) {
    takeHandle(mode == kDecode ? XDR_DECODE : XDR_ENCODE);
}

MemRecStream::~MemRecStream() {
    if (settleHandle() && KeptHandles::instance().keep(handle_)) return;
    destroyHandle();
}

void MemRecStream::takeHandle(int direction) {
    handle_ = KeptHandles::instance().take();
    if (handle_ == nullptr) {
        makeHandle(direction);
        return;
    }
    handle_->owner = this;
    handle_->xdr.x_op = static_cast<xdr_op>(direction);
    setXdr(&handle_->xdr);
}

void MemRecStream::makeHandle(int direction) {
    handle_ = new MemRecStreamHandle();
    handle_->owner = this;
    xdrrec_create(&handle_->xdr, kBufferSize, kBufferSize, handle_, &MemRecStream::readFragment,
                  &MemRecStream::writeFragment);
    handle_->xdr.x_op = static_cast<xdr_op>(direction);
    setXdr(&handle_->xdr);
}

void MemRecStream::destroyHandle() {
    xdr_destroy(&handle_->xdr);
    delete handle_;
    handle_ = nullptr;
}

bool MemRecStream::settleHandle() {
    settling_ = true;
    refused_ = false;
    const bool flushed = xdrrec_endofrecord(&handle_->xdr, TRUE);
    // Consumes the rest of the current record; answers nothing that tells a refused read.
    xdrrec_eof(&handle_->xdr);
    settling_ = false;
    return flushed && !refused_;
}

void MemRecStream::restartMarks() {
    headerHave_ = 0;
    fragmentLeft_ = 0;
}

void MemRecStream::reset(int mode) {
    int direction = handle_->xdr.x_op;
    if (mode == kEncode) direction = XDR_ENCODE;
    if (mode == kDecode) direction = XDR_DECODE;
    if (mode == kRelease) {
        block_.reset();
        capacity_ = 0;
    }
    if (!settleHandle()) {
        destroyHandle();
        makeHandle(direction);
    }
    handle_->xdr.x_op = static_cast<xdr_op>(direction);
    read_ = 0;
    write_ = 0;
    restartMarks();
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
    MemRecStream* stream = static_cast<MemRecStreamHandle*>(self)->owner;
    if (count < 0) return -1;
    if (stream->settling_) return count;
    uint32_t n = static_cast<uint32_t>(count);
    if (stream->grow(n) != 0) return -1;
    if (n > 0) std::memcpy(stream->block_.get() + stream->write_, bytes, n);
    stream->write_ += n;
    return count;
}

int MemRecStream::readFragment(void* self, void* bytes, int count) {
    MemRecStream* stream = static_cast<MemRecStreamHandle*>(self)->owner;
    if (stream->settling_) {
        stream->refused_ = true;
        return -1;
    }
    uint32_t unread = stream->unreadCount();
    if (unread == 0 || count <= 0) {
        stream->setFlag();
        return -1;
    }
    uint32_t n = std::min(unread, static_cast<uint32_t>(count));
    const char* from = stream->block_.get() + stream->read_;
    if (stream->fragmentLeft_ > 0) {
        n = std::min(n, stream->fragmentLeft_);
        stream->fragmentLeft_ -= n;
    } else {
        // A record mark: its length tells where the fragment ends.
        n = std::min(n, kMarkSize - stream->headerHave_);
        std::memcpy(stream->header_ + stream->headerHave_, from, n);
        stream->headerHave_ += n;
        if (stream->headerHave_ == kMarkSize) {
            uint32_t mark = 0;
            for (unsigned char byte : stream->header_) mark = (mark << kBitsPerByte) | byte;
            stream->fragmentLeft_ = mark & ~kLastFragmentBit;
            stream->headerHave_ = 0;
        }
    }
    std::memcpy(bytes, from, n);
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
    if (!xdrrec_skiprecord(&handle_->xdr)) {
        setFlag();
        return -1;
    }
    return 0;
}

int MemRecStream::endOfRecord() {
    if (!writable()) return -1;
    if (!xdrrec_endofrecord(&handle_->xdr, TRUE)) {
        setFlag();
        return -1;
    }
    return 0;
}
