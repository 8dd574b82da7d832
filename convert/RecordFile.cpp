// RecordFile: windowed buffered files over the descriptor calls, the shared line buffer and
// the descriptor registry. See convert/RecordFile.h.
#include "convert/RecordFile.h"

#include "base/FileForReading.h"
#include "convert/FscRun.h"
#include "convert/TrackedMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Initial room of the shared line buffer, and its growth step (characters).
constexpr int kLineBufferStep = 132;
// Room the line buffer keeps beyond its characters: an added newline and the zero.
constexpr int kLineBufferReserve = 2;
// Permissions of a created file, before the umask.
constexpr mode_t kCreateMode = 0666;
// Size of the formatting buffer tried first by printf.
constexpr int kFormatBufferSize = 512;
// Entries of the descriptor registry.
constexpr int kRegistrySize = 100;
// Characters handled at once while lines are skipped.
constexpr int kSkipChunk = 512;

// One buffer serves readLine of all files and grows through cmrealloc, which may move it, so a
// pointer returned earlier without copy must not be used after the next readLine, whichever file
// that reads.
char* lineBuffer = nullptr;
int lineCapacity = 0;

// Bytes that may still be written before injected write failures start; -1: off.
long writeBudget = -1;

// The used flag alone tells whether an entry counts: the table starts zeroed, so a free entry can
// show descriptor 0, which is a valid number. A null owner means nobody is told when closeAll
// closes the descriptor.
struct RegistryEntry {
    bool used;
    int descriptor;
    RecordFile* owner;
};

RegistryEntry registry[kRegistrySize] = {};

// Makes sure the line buffer has room for used characters plus at least one more and the
// reserve; false on exhausted memory.
bool reserveLineRoom(int used) {
    if (lineBuffer && lineCapacity - used - kLineBufferReserve > 0) return true;
    // The first allocation is 134 characters, which offers readPart 132. A line that fills them
    // leaves 134 - 132 - 2 = 0, so the buffer grows to 266 and offers another 132.
    int capacity = lineBuffer ? lineCapacity + kLineBufferStep : kLineBufferStep + kLineBufferReserve;
    auto* grown = static_cast<char*>(cmrealloc(lineBuffer, static_cast<std::size_t>(capacity)));
    if (!grown) return false;
    lineBuffer = grown;
    lineCapacity = capacity;
    return true;
}

}  // namespace

RecordFile::~RecordFile() { discard(); }

// Forgets the state without freeing the window or closing the descriptor, so callers release both
// first. error_ is left out on purpose, because it must outlive the closing.
void RecordFile::clearFields() {
    descriptor_ = -1;
    count_ = 0;
    position_ = 0;
    dirty_ = 0;
    dirtyStart_ = 0;
    atEnd_ = 0;
    readable_ = 0;
    windowStart_ = 0;
    window_ = nullptr;
    image_ = nullptr;
    memory_ = nullptr;
    open_ = false;
    text_ = false;
    shared_ = false;
}

void RecordFile::saveError(int number) {
    // The first error wins, since later ones are often its consequences. A number of 0 becomes
    // EIO, so that a failure cannot pass for success.
    if (error_ == 0) error_ = number != 0 ? number : EIO;
}

int RecordFile::takeError() {
    int number = error_;
    error_ = 0;
    return number;
}

void HeldFile::holdBytes(std::string bytes) {
    reset();
    bytes_ = std::move(bytes);
    whole_ = true;
}

void HeldFile::holdDescriptor(int descriptor) {
    // Whatever was held before is closed here, so the descriptor passed in must not be the one
    // already held.
    reset();
    descriptor_ = descriptor;
}

void HeldFile::holdError(int number) {
    reset();
    error_ = number;
}

void HeldFile::reset() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    // Swapping with an empty string gives the storage back, where clear would keep the capacity of
    // a large file.
    std::string().swap(bytes_);
    whole_ = false;
    error_ = 0;
}

int RecordFile::open(const char* name, int mode) {
    if (mode == 0 && name) return openReading(name, false);
    return openFile(name, mode, false);
}

int RecordFile::openText(const char* name, int mode) {
    if (mode != 0) {
        if (open_) close();
        clearFields();
        error_ = EINVAL;
        return -1;
    }
    if (name) return openReading(name, true);
    return openFile(name, mode, true);
}

int RecordFile::openReading(const char* name, bool text) {
    if (open_) close();
    clearFields();
    error_ = 0;
    readable_ = 1;
    text_ = text;
    window_ = static_cast<char*>(cmalloc(kWindowSize));
    if (!window_) {
        saveError(ENOMEM);
        return -1;
    }
    FileForReading file(name);
    if (!file.isOpen()) {
        saveError(file.error());
        cmfree(window_);
        window_ = nullptr;
        return -1;
    }
    // release hands the descriptor over, so from here startWindow has to close it if the first
    // read fails.
    return startWindow(file.release(), true);
}

int RecordFile::openHeld(const HeldFile& file) {
    if (file.whole()) return openImage(file.bytes());
    if (file.descriptor() >= 0) return openShared(file.descriptor());
    if (open_) close();
    clearFields();
    error_ = 0;
    // An object that holds nothing at all has error 0, which saveError turns into EIO, so this
    // open still fails with a number.
    saveError(file.error());
    return -1;
}

int RecordFile::openShared(int descriptor) {
    if (open_) close();
    clearFields();
    error_ = 0;
    readable_ = 1;
    window_ = static_cast<char*>(cmalloc(kWindowSize));
    if (!window_) {
        saveError(ENOMEM);
        return -1;
    }
    descriptor_ = descriptor;
    // The descriptor is left out of the registry, so closeAll does not close it under its holder,
    // and close and discard release only the window.
    shared_ = true;
    open_ = true;
    const int n = readWindow();
    if (n < 0) {
        const int number = error_;
        cmfree(window_);
        clearFields();
        error_ = number;
        return -1;
    }
    atEnd_ = n == 0;
    return 0;
}

int RecordFile::attach(int descriptor, int mode) {
    if (open_) close();
    clearFields();
    error_ = 0;
    if (descriptor < 0 || mode < 0 || mode > 3) {
        saveError(descriptor < 0 ? EBADF : EINVAL);
        return -1;
    }
    readable_ = mode == 0 || mode == 2;
    window_ = static_cast<char*>(cmalloc(kWindowSize));
    if (!window_) {
        saveError(ENOMEM);
        return -1;
    }
    // Not owned: a failed first read leaves the descriptor open for the caller. Once this
    // succeeds, the file is registered and closes the descriptor itself.
    return startWindow(descriptor, false);
}

int RecordFile::openImage(const std::string& image) {
    if (open_) close();
    clearFields();
    error_ = 0;
    image_ = &image;
    return startInMemory(true);
}

int RecordFile::openMemory(std::string* text) {
    // The old file is closed before text is emptied, because its last window may still have to be
    // written, possibly into this same text.
    if (open_) close();
    clearFields();
    error_ = 0;
    text->clear();
    memory_ = text;
    return startInMemory(false);
}

int RecordFile::startInMemory(bool readable) {
    readable_ = readable ? 1 : 0;
    window_ = static_cast<char*>(cmalloc(kWindowSize));
    if (!window_) {
        clearFields();
        saveError(ENOMEM);
        return -1;
    }
    open_ = true;
    if (readable) atEnd_ = readWindow() == 0;
    return 0;
}

// Handles standard output and the writing modes; a named file in mode 0 is sent to openReading
// before it gets here. Standard output is open with descriptor -1 and no window, which is how
// isStandardOutput recognises it.
int RecordFile::openFile(const char* name, int mode, bool text) {
    if (open_) close();
    clearFields();
    error_ = 0;
    readable_ = 1;
    text_ = text;
    if (!name) {
        open_ = true;
        return 0;
    }
    int flags = 0;
    switch (mode) {
        // A file is never written through a symbolic link at its name.
        case 2: flags = O_RDWR | O_NOFOLLOW; break;
        case 1:
        case 3:
            flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
            readable_ = 0;
            break;
        default:
            saveError(EINVAL);
            return -1;
    }
    // The window comes before the open, because opening in mode 1 or 3 truncates the file: running
    // out of memory must not cost its old contents.
    window_ = static_cast<char*>(cmalloc(kWindowSize));
    if (!window_) {
        saveError(ENOMEM);
        return -1;
    }
    int descriptor = ::open(name, flags | O_CLOEXEC, kCreateMode);
    if (descriptor < 0) {
        saveError(errno);
        cmfree(window_);
        window_ = nullptr;
        return -1;
    }
    return startWindow(descriptor, true);
}

// Expects the window to be allocated and readable_ to be set. Registration comes last, so a failed
// first read has no entry to take back. An empty file opens normally, with atEnd_ set.
int RecordFile::startWindow(int descriptor, bool owned) {
    descriptor_ = descriptor;
    open_ = true;
    if (readable_) {
        int n = readWindow();
        if (n < 0) {
            int number = error_;
            if (owned) ::close(descriptor);
            cmfree(window_);
            clearFields();
            error_ = number;
            return -1;
        }
        atEnd_ = n == 0;
    }
    registerDescriptor(descriptor_, this);
    return 0;
}

int RecordFile::readWindow() {
    if (image_) {
        // The start is held to the image's size, so a window past the end is empty. With 10000
        // bytes, the window at 8192 gets 1808 bytes and the one at 16384 gets none.
        const std::size_t start = std::min(image_->size(), static_cast<std::size_t>(windowStart_));
        const std::size_t n = std::min(image_->size() - start, static_cast<std::size_t>(kWindowSize));
        std::memcpy(window_, image_->data() + start, n);
        count_ = static_cast<int>(n);
        return count_;
    }
    int got = 0;
    while (got < kWindowSize) {
        // pread may deliver less than asked, so the loop runs until the window is full or the file
        // ends. It takes an explicit offset and leaves the descriptor's own position alone, so
        // readers sharing a held descriptor do not disturb each other.
        ssize_t n = ::pread(descriptor_, window_ + got, static_cast<std::size_t>(kWindowSize - got),
                            windowStart_ + got);
        if (n < 0) {
            if (errno == EINTR) continue;
            saveError(errno);
            count_ = got;
            return -1;
        }
        if (n == 0) break;
        got += static_cast<int>(n);
    }
    count_ = got;
    return got;
}

int RecordFile::close() {
    // Closing again is harmless and repeats the verdict: -1 as long as an error is saved.
    if (!open_) return error_ != 0 ? -1 : 0;
    if (inMemory()) {
        flush();
        cmfree(window_);
        int number = error_;
        clearFields();
        error_ = number;
        return error_ != 0 ? -1 : 0;
    }
    if (descriptor_ < 0) {
        if (std::fflush(fscOut()) != 0) saveError(errno);
        int number = error_;
        clearFields();
        error_ = number;
        return error_ != 0 ? -1 : 0;
    }
    if (shared_) {
        flush();
    } else {
        // The entry goes before the descriptor is closed, since the system may give the number out
        // again and the registry must not name a stranger's file. The flush needs no check here,
        // as its error is kept in error_ and decides the result.
        unregisterDescriptor(descriptor_);
        flush();
        if (::close(descriptor_) < 0) saveError(errno);
    }
    cmfree(window_);
    int number = error_;
    clearFields();
    error_ = number;
    return error_ != 0 ? -1 : 0;
}

void RecordFile::discard() {
    // After closeAll, forgetClosed has cleared open_, so this return keeps the destructor from
    // closing a reused descriptor number or freeing the window twice.
    if (!open_) return;
    if (inMemory() || shared_) {
        cmfree(window_);
    } else if (descriptor_ >= 0) {
        unregisterDescriptor(descriptor_);
        ::close(descriptor_);
        cmfree(window_);
    }
    int number = error_;
    clearFields();
    error_ = number;
}

void RecordFile::forgetClosed() {
    cmfree(window_);
    int number = error_;
    clearFields();
    error_ = number;
}

int RecordFile::seek(long offset) {
    if (!open_) {
        saveError(EBADF);
        return -1;
    }
    if (isStandardOutput()) return 0;
    if (offset < 0) {
        saveError(EINVAL);
        return -1;
    }
    // Only loaded bytes count as inside the window. An offset equal to its end takes the long way
    // below, which is what refill relies on to load more.
    if (offset >= windowStart_ && offset < windowStart_ + count_) {
        position_ = static_cast<int>(offset - windowStart_);
        atEnd_ = 0;
        return 0;
    }
    if (flush() < 0) return -1;
    // Rounds down to a window boundary: offset 20000 gives window start 16384 and position 3616.
    // The flush must come first, because it uses the old windowStart_ and the old window bytes.
    windowStart_ = offset / kWindowSize * kWindowSize;
    position_ = static_cast<int>(offset - windowStart_);
    count_ = 0;
    if (readable_) {
        int n = readWindow();
        if (n < 0) return -1;
        atEnd_ = n == 0;
    }
    return 0;
}

int RecordFile::writeAll(const char* bytes, std::size_t n, long at) {
    if (writeBudget >= 0) {
        // A write larger than the remaining budget is refused whole: with 100 left, 60 bytes pass
        // and leave 40, then 50 fail without a byte written. Files in memory are counted too.
        if (static_cast<long>(n) > writeBudget) {
            saveError(ENOSPC);
            return -1;
        }
        writeBudget -= static_cast<long>(n);
    }
    if (memory_) {
        const std::size_t end = static_cast<std::size_t>(at) + n;
        // Writing past the end fills the gap with zero bytes, like a hole in a file: 2 bytes at
        // offset 5 of a 3-byte text make it 7 long, with bytes 3 and 4 zero.
        if (memory_->size() < end) memory_->resize(end);
        memory_->replace(static_cast<std::size_t>(at), n, bytes, n);
        return 0;
    }
    while (n > 0) {
        ssize_t written = ::pwrite(descriptor_, bytes, n, at);
        if (written < 0 && errno == EINTR) continue;
        // A result of 0 would loop forever, so it is treated as an error; a short write just
        // continues with the rest.
        if (written <= 0) {
            saveError(written < 0 ? errno : EIO);
            return -1;
        }
        bytes += written;
        at += written;
        n -= static_cast<std::size_t>(written);
    }
    return 0;
}

int RecordFile::flush() {
    if (!open_) {
        saveError(EBADF);
        return -1;
    }
    if (isStandardOutput()) {
        if (std::fflush(fscOut()) == 0) return 0;
        saveError(errno);
        return -1;
    }
    if (dirty_ == 0) return 0;
    int from = dirtyStart_;
    int to = dirty_;
    // The marks are cleared before writing, so a failed write-back is not tried again by close;
    // the saved error reports it instead.
    dirty_ = 0;
    dirtyStart_ = 0;
    return writeAll(window_ + from, static_cast<std::size_t>(to - from), windowStart_ + from);
}

bool RecordFile::refill() {
    if (position_ < count_) return true;
    if (!open_ || isStandardOutput() || !readable_) return false;
    // Seeking to the current offset does the reloading. After a full window it moves on to the
    // next one; after a short one it reads the same window again, so bytes written or appended
    // since are found.
    if (seek(offset()) < 0) return false;
    if (position_ < count_) return true;
    atEnd_ = 1;
    return false;
}

// Binary mode copies whole runs found with memchr, while text mode goes character by character to
// drop carriage returns. A result below max without a newline means the file ended or a read
// failed.
int RecordFile::take(char* out, int max, bool stopAtNewline) {
    int got = 0;
    while (got < max) {
        if (position_ >= count_ && !refill()) break;
        if (!text_) {
            int available = std::min(count_ - position_, max - got);
            const char* from = window_ + position_;
            int n = available;
            if (stopAtNewline) {
                const void* newline = std::memchr(from, '\n', static_cast<std::size_t>(available));
                if (newline) n = static_cast<int>(static_cast<const char*>(newline) - from) + 1;
            }
            std::memcpy(out + got, from, static_cast<std::size_t>(n));
            position_ += n;
            got += n;
            if (stopAtNewline && out[got - 1] == '\n') return got;
            continue;
        }
        char c = window_[position_++];
        if (c == '\r') {
            // The newline may be the first byte of the next window, so that window is loaded
            // before deciding. A carriage return that ends the file is kept.
            if (position_ >= count_ && !refill()) {
                out[got++] = c;
                break;
            }
            // The dropped carriage return is not counted in got; the next turn delivers the
            // newline.
            if (window_[position_] == '\n') continue;
        }
        out[got++] = c;
        if (stopAtNewline && c == '\n') return got;
    }
    return got;
}

int RecordFile::readPart(char* buffer, int limit) {
    if (!open_ || isStandardOutput() || !readable_ || limit <= 0) return -1;
    int n = take(buffer, limit, true);
    if (n > 0 && buffer[n - 1] == '\n') return n;
    // A full part without a newline is returned as it is, since the line may go on; the caller
    // asks again for the rest.
    if (n == limit) return n;
    if (n == 0) return -1;
    buffer[n++] = '\n';
    return n;
}

char* RecordFile::readLine(int* length, bool copy) {
    int used = 0;
    int errorBefore = error_;
    for (;;) {
        if (!reserveLineRoom(used)) {
            saveError(ENOMEM);
            return nullptr;
        }
        int n = readPart(lineBuffer + used, lineCapacity - used - kLineBufferReserve);
        if (n < 0) {
            // With used above 0, the last line ended exactly where a part was full, for instance
            // at 132 characters, and still needs its newline. The reserve leaves room for it and
            // the zero.
            if (used == 0 || error_ != errorBefore) return nullptr;
            lineBuffer[used++] = '\n';
            break;
        }
        used += n;
        if (lineBuffer[used - 1] == '\n') break;
    }
    // readPart also adds a newline when a read fails in mid-line, so the error is checked here to
    // keep a cut line from passing as a whole one.
    if (error_ != errorBefore) return nullptr;
    lineBuffer[used] = '\0';
    if (length) *length = used;
    if (!copy) return lineBuffer;
    auto* own = static_cast<char*>(cmalloc(static_cast<std::size_t>(used) + 1));
    if (!own) {
        saveError(ENOMEM);
        return nullptr;
    }
    std::memcpy(own, lineBuffer, static_cast<std::size_t>(used) + 1);
    return own;
}

int RecordFile::skipLines(long n) {
    char chunk[kSkipChunk];
    for (long line = 0; line < n; ++line) {
        // Set once the line has delivered anything, so a line longer than one chunk counts once
        // and an unterminated last line still counts.
        bool any = false;
        for (;;) {
            int got = take(chunk, kSkipChunk, true);
            if (got == 0) {
                if (!any) return -1;
                break;
            }
            any = true;
            if (chunk[got - 1] == '\n') break;
        }
    }
    return 0;
}

int RecordFile::write(const char* bytes, std::size_t n) {
    if (!open_) {
        saveError(EBADF);
        return -1;
    }
    if (isStandardOutput()) {
        if (n > 0 && std::fwrite(bytes, 1, n, fscOut()) != n) {
            saveError(errno);
            return -1;
        }
        return 0;
    }
    while (n > 0) {
        // The window moves on only when more bytes arrive. Writing 10000 bytes from offset 0 fills
        // 8192, flushes them, then puts 1808 into the window at 8192, which stays dirty. That
        // window is not read first, as only written bytes go back.
        if (position_ >= kWindowSize) {
            if (flush() < 0) return -1;
            windowStart_ += kWindowSize;
            position_ = 0;
            count_ = 0;
        }
        int chunk = static_cast<int>(std::min<std::size_t>(n, static_cast<std::size_t>(kWindowSize - position_)));
        std::memcpy(window_ + position_, bytes, static_cast<std::size_t>(chunk));
        // One span covers all writes in the window: bytes 10 to 20 and then 50 to 60 make it 10 to
        // 60, and what lies between is written back too.
        dirtyStart_ = dirty_ == 0 ? position_ : std::min(dirtyStart_, position_);
        position_ += chunk;
        dirty_ = std::max(dirty_, position_);
        bytes += chunk;
        n -= static_cast<std::size_t>(chunk);
    }
    atEnd_ = 0;
    return 0;
}

int RecordFile::printf(const char* format, ...) {
    char small[kFormatBufferSize];
    va_list arguments;
    va_start(arguments, format);
    int n = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (n < 0) {
        saveError(EINVAL);
        return -1;
    }
    // vsnprintf answers the length without the zero, so up to 511 characters fit the small buffer.
    if (n < kFormatBufferSize) return write(small, static_cast<std::size_t>(n));
    std::vector<char> large(static_cast<std::size_t>(n) + 1);
    // The first pass used up the argument list, so it has to be started again.
    va_start(arguments, format);
    std::vsnprintf(large.data(), large.size(), format, arguments);
    va_end(arguments);
    return write(large.data(), static_cast<std::size_t>(n));
}

int RecordFile::puts(const char* text) { return write(text, std::strlen(text)); }

int RecordFile::copyTo(RecordFile* target, long n) {
    if (!open_ || isStandardOutput() || !readable_ || !target) return -1;
    int errorBefore = error_;
    char buffer[kWindowSize];
    long remaining = n;
    while (n < 0 || remaining > 0) {
        // A count limits the characters delivered, so in text mode dropped carriage returns do not
        // use it up.
        int want = n < 0 ? kWindowSize : static_cast<int>(std::min<long>(remaining, kWindowSize));
        int got = take(buffer, want, false);
        if (got == 0) break;
        if (target->write(buffer, static_cast<std::size_t>(got)) < 0) return -1;
        remaining -= got;
    }
    return error_ != errorBefore ? -1 : 0;
}

// Nothing is freed here. The pointer must be forgotten when the tracked memory is reset, or the
// next readLine would pass a dead block to cmrealloc.
void RecordFile::forgetLineBuffer() {
    lineBuffer = nullptr;
    lineCapacity = 0;
}

void RecordFile::failWritesAfter(long bytes) { writeBudget = bytes < 0 ? -1 : bytes; }

void registerDescriptor(int descriptor, RecordFile* owner) {
    for (RegistryEntry& entry : registry) {
        if (!entry.used) {
            entry = {true, descriptor, owner};
            return;
        }
    }
}

void unregisterDescriptor(int descriptor) {
    for (RegistryEntry& entry : registry) {
        // A descriptor that was never registered matches nothing, and the call has no effect.
        if (entry.used && entry.descriptor == descriptor) {
            entry = {false, -1, nullptr};
            return;
        }
    }
}

void closeAll() {
    for (RegistryEntry& entry : registry) {
        if (!entry.used) continue;
        RegistryEntry closing = entry;
        // The entry is freed before the owner is told. forgetClosed only releases the window and
        // clears the fields, so bytes not yet written back are dropped.
        entry = {false, -1, nullptr};
        ::close(closing.descriptor);
        if (closing.owner) closing.owner->forgetClosed();
    }
}

int registeredDescriptorCount() {
    int count = 0;
    for (const RegistryEntry& entry : registry) count += entry.used ? 1 : 0;
    return count;
}
