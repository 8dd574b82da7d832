// ReplyBuffer: an XDR memory stream over the received bytes, reopened for every reply.
#include "orb/ReplyBuffer.h"

#include <rpc/xdr.h>

#include <algorithm>
#include <cstring>

namespace {

// Stands for the bytes of an empty buffer (XDR needs an address).
char noBytes[1];

}  // namespace

ReplyBuffer::ReplyBuffer() : ORB_streamBase(nullptr), ORB_istream(nullptr), handle_(new XDR) {
    open(0);
}

ReplyBuffer::~ReplyBuffer() {
    closeHandle();
}

void ReplyBuffer::closeHandle() {
    if (!handleLive_) return;
    xdr_destroy(handle_.get());
    handleLive_ = false;
}

void ReplyBuffer::open(uint32_t start) {
    closeHandle();
    start_ = std::min<uint32_t>(start, static_cast<uint32_t>(bytes_.size()));
    const uint32_t size = static_cast<uint32_t>(bytes_.size()) - start_;
    char* data = size == 0 ? noBytes : bytes_.data() + start_;
    std::memset(handle_.get(), 0, sizeof(XDR));
    xdrmem_create(handle_.get(), data, size, XDR_DECODE);
    handleLive_ = true;
    setXdr(handle_.get());
    clearFlags();
}

bool ReplyBuffer::seek(uint32_t position) {
    if (position > bytes_.size() - start_ || !xdr_setpos(handle_.get(), position)) {
        setFlag();
        return false;
    }
    return true;
}

int64_t ReplyBuffer::unreadBound() const {
    const uint32_t size = static_cast<uint32_t>(bytes_.size()) - start_;
    const uint32_t position = xdr_getpos(handle_.get());
    return position >= size ? 0 : static_cast<int64_t>(size - position);
}
