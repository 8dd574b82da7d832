// The byte-for-byte block filter of a remote file's data connection.
#include "services/TransparentFilter.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"
#include "orb/SOCK_Stream.h"

#include <algorithm>

int TransparentFilter::send() {
    char block[kBlockSize];
    const size_t read = std::fread(block, 1, sizeof block, file_);
    // An empty read is an error only when the stream says so; at the end of the file it is normal.
    // After an error, an empty header is still written in place of a block.
    if (read == 0 && std::ferror(file_)) {
        ExceptionHandler::instance().add(Message::systemError());
        state_ = kFailed;
        return writeHeader(0);
    }
    // The end shows only when a read runs past it. A file of exactly one block is sent as a full
    // block with kMore, then as an empty one with kDone.
    state_ = std::feof(file_) ? kDone : kMore;
    return writeBlock(block, static_cast<unsigned>(read));
}

int TransparentFilter::receive() {
    unsigned count = 0;
    if (readHeader(count) < kFailed) receiveData(count);
    return state_;
}

int TransparentFilter::receiveData(unsigned count) {
    char chunk[kBlockSize];
    while (count > 0) {
        // Never more than the chunk buffer holds, whatever count was announced.
        const unsigned length = std::min(count, kBlockSize);
        const int wanted = static_cast<int>(length);
        if (connection_.recvN(chunk, wanted) != wanted) {
            connectionFailed();
            return -1;
        }
        if (std::fwrite(chunk, 1, length, file_) < length) {
            ExceptionHandler& errors = ExceptionHandler::instance();
            if (std::ferror(file_)) {
                errors.add(Message::systemError());
            } else {
                errors.add(ERROR, 120023);
            }
            state_ = kFailed;
            // Returns at once, leaving the rest of the announced bytes unread on the connection.
            return -1;
        }
        count -= length;
    }
    return 0;
}
