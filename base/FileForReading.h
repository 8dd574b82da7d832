// FileForReading: the one way a reader opens a file it reads, so that a file of a tree that
// others may change (a repository's dumps, histories, maps, custom files) never holds the reader
// up and is never read as what it is not.
//
// The file is opened once, by its path (symbolic links followed), with O_RDONLY | O_NONBLOCK
// | O_CLOEXEC: no open waits, not even on a FIFO without a writer or on a device. Its status
// is then read from that descriptor (fstat), so that what is checked is what is read. Only a
// regular file stays open, and its reader reads that same descriptor (O_NONBLOCK changes
// nothing for a regular file). Anything else is closed at once and refused: a directory with
// errno EISDIR, every other kind (a FIFO, a socket, a device) with EINVAL, so that each reader's
// own message about a file it cannot open follows as for any failed open. A file the system
// does not open at all (a socket) is refused the same way when its status, read then only to
// name it, shows another kind than a regular file.
//
// The program says once how a refusal is reported (reportRefusalsWith): from then on every
// refusal, whichever reader and layer meets it, pushes one ERROR of that number naming the file
// and its kind, before the reader's own messages. A program that sets none gets the readers'
// own messages over errno alone.
//
//     FileForReading file(path);
//     if (!file.isOpen()) return failWith(file.error());   // errno is file.error() too
//     read(file.descriptor(), ...);                         // or: take = file.release();
//
// Main thread only: the reporting number is process-wide.
#pragma once

#include <cstdint>

class FileForReading {
public:
    // Opens path (see above); on failure errno is error().
    explicit FileForReading(const char* path);
    FileForReading(const FileForReading&) = delete;
    FileForReading& operator=(const FileForReading&) = delete;
    // Closes the descriptor unless it was released.
    ~FileForReading();

    bool isOpen() const { return descriptor_ >= 0; }
    // The open descriptor; -1 when the file is not open.
    int descriptor() const { return descriptor_; }
    // The regular file's size when it was opened; 0 when the file is not open.
    std::int64_t size() const { return size_; }
    // Why the file is not open: the errno of the failed open or status, EISDIR or EINVAL for a
    // file refused for its kind; 0 when it is open.
    int error() const { return error_; }
    // The kind of a refused file as its message names it ("FIFO", "socket", "device",
    // "directory", "special file"); null when the file is open or its open failed.
    const char* refusedKind() const { return refusedKind_; }
    // Hands the descriptor over to the caller, who closes it; -1 when not open.
    int release();

    // The ERROR every refusal pushes from now on, with the path and the kind's name; 0 (the
    // default) pushes nothing.
    static void reportRefusalsWith(int number);
    static int refusalReport();

    // For tests only: called with the path just after a successful open, before the status is
    // read from the descriptor, so that a test can put something else at the path there; null
    // (the default) for none.
    using AfterOpen = void (*)(const char* path);
    static void setAfterOpenForTests(AfterOpen hook);

private:
    // Refuses the file of the given mode at path: its kind and error number, and the report.
    void refuse(const char* path, unsigned mode);

    int descriptor_ = -1;
    std::int64_t size_ = 0;
    int error_ = 0;
    const char* refusedKind_ = nullptr;
};
