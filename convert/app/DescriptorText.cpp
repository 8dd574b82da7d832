// DescriptorText: writing a rewritten text through an open descriptor (see the header).
#include "convert/app/DescriptorText.h"

#include "base/ExceptionHandler.h"
#include "base/Message.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kCannotChangeMode = 11016;
constexpr int kCannotWrite = 11020;
constexpr int kCannotClose = 11021;

// Writes all of text to descriptor: whether every byte was written.
bool writeAll(int descriptor, const std::string& text) {
    std::size_t written = 0;
    // A write may take only part of the text: if 4 of 10 bytes go out, the next call starts at
    // offset 4 with 6 left. An empty text succeeds without a call.
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        // A count of 0 also fails, since retrying without progress could loop forever.
        if (count <= 0) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

int pushFileSystemError(int number, const std::string& path) {
    ExceptionHandler::instance().add(Message::systemError());
    ExceptionHandler::instance().add(ERROR, number) << path.c_str();
    return -1;
}

int writeTextAndClose(int descriptor, const std::string& path, const std::string& text, int mode) {
    int failure = 0;
    if (!writeAll(descriptor, text)) failure = kCannotWrite;
    else if (::fchmod(descriptor, static_cast<mode_t>(mode)) != 0) failure = kCannotChangeMode;
    if (failure != 0) {
        // Pushed before the close, which could overwrite errno.
        pushFileSystemError(failure, path);
        ::close(descriptor);
        return -1;
    }
    // A close can still report a failed write, so its result counts. The descriptor is not closed
    // a second time.
    if (::close(descriptor) != 0) return pushFileSystemError(kCannotClose, path);
    return 0;
}
