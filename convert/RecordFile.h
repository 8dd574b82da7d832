// RecordFile: the buffered file of the edit-history program. One window of 8192 bytes of
// tracked memory lies over the file at a multiple of 8192; reads and writes work in the
// window, seeks inside it cost nothing, and a dirty window is written back when the file
// moves on, flushes or closes. A file opened without a name stands for the program's
// standard output (see fscOut in convert/FscRun.h).
//
// Every operation reports failure by its result (-1 or null) and keeps the first error
// number in the file (error()), which the callers turn into a SYSERR message
// (fscSysFatal). The error number survives close so that a failed close can be reported.
//
// Every open descriptor is registered (closeAll closes them all: the per-module reset). A
// registered file that is closed this way forgets its state, so its own close or
// destructor afterwards does nothing.
//
// Text mode (openText) reads a carriage return that stands right before a newline as
// nothing, so CR LF line ends arrive as LF; positions and seeks stay byte offsets of the
// file itself. Binary mode (open) delivers every byte.
//
// A file may also lie in memory (openImage, openMemory): the window works over the bytes of
// a text as it works over a file, byte for byte the same reads and writes, without a
// descriptor (nothing is registered). A file its reader opened before (HeldFile, openHeld) is
// read from where the reader holds it: its bytes in memory, or its descriptor, which stays the
// holder's (neither registered nor closed here).
//
// A file opened to be read only (mode 0, openText) is opened as base/FileForReading.h opens
// it: only a regular file, and no open waits; anything else fails the open with EISDIR or
// EINVAL saved (and the refusal reported as the program set it).
#pragma once

#include <cstddef>
#include <string>

// A file of the tree that its reader (convert/ModuleReader.h) opened once for the program to
// read instead of opening it by name: read whole into bytes, or, when too large to hold, kept
// open as descriptor for reads window by window, or not opened, with the error number its open
// met, for the program to report as its own open's. The holder owns the descriptor.
class HeldFile {
public:
    HeldFile() = default;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() { reset(); }

    // Holds the bytes read whole.
    void holdBytes(std::string bytes);
    // Holds the open descriptor (taken over).
    void holdDescriptor(int descriptor);
    // Holds the failure of the file's open.
    void holdError(int number);
    // Closes the descriptor and forgets everything.
    void reset();

    bool whole() const { return whole_; }
    const std::string& bytes() const { return bytes_; }
    // -1 when the file is not held open.
    int descriptor() const { return descriptor_; }
    // The error number of the file's open when it is held neither whole nor open.
    int error() const { return error_; }

private:
    std::string bytes_;
    int descriptor_ = -1;
    bool whole_ = false;
    int error_ = 0;
};

class RecordFile {
public:
    // Bytes of one window.
    static constexpr int kWindowSize = 8192;

    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    // An open file is released without writing back its window (the fatal path keeps no
    // half-written data); call close to keep what was written.
    ~RecordFile();

    // Opens name (null: standard output). Modes: 0 read, 2 read and write, 1 and 3 write
    // (created or truncated, permissions 0666 less the umask). The writing modes refuse a
    // symbolic link at name (ELOOP) rather than write through it; reading follows links. Any
    // other mode, an open failure or exhausted memory answers -1 with the error number saved.
    // A readable file reads its first window.
    int open(const char* name, int mode);
    // open in text mode; only mode 0 (reading) is accepted.
    int openText(const char* name, int mode);
    // Takes over a descriptor that is already open (a file created exclusively, for one),
    // positioned at offset 0; modes 0 and 2 read, 1 and 3 only write (nothing is truncated).
    // On failure (-1) the descriptor stays the caller's.
    int attach(int descriptor, int mode);
    // Reads image, the bytes of a file read whole before, as open in mode 0 reads the file;
    // image must outlive the reading. 0, or -1 on exhausted memory.
    int openImage(const std::string& image);
    // Reads file as open in mode 0 reads the file it stands for: its bytes, or its descriptor,
    // which stays the holder's; a file held with the error of its open fails as that open
    // failed. file must outlive the reading. 0 or -1 with the error saved.
    int openHeld(const HeldFile& file);
    // Writes into text, emptied first, as open in mode 1 writes a new file; text must outlive
    // the writing. 0, or -1 on exhausted memory.
    int openMemory(std::string* text);
    // Writes back a dirty window, closes the descriptor and releases the window; -1 when any
    // error has been saved since the file was opened. Standard output is flushed.
    int close();
    // Moves to a byte offset. 0, or -1 with the error saved.
    int seek(long offset);
    // Writes back the dirty bytes of the window (standard output: fflush). 0 or -1.
    int flush();

    // The next line, newline included, in a buffer shared by all files (overwritten by the
    // next read) or, with copy, in a tracked copy of its own. A last line without a newline
    // gets one. Null at the end of the file or on failure (error() tells which). length,
    // when given, receives the line's length.
    char* readLine(int* length, bool copy = false);
    // Copies characters up to and including the next newline, at most limit of them, into
    // buffer, which must hold limit + 1 characters (nothing is terminated). At the end of
    // the file: -1 when nothing was copied, else a newline is added. Answers the count.
    int readPart(char* buffer, int limit);
    // Passes n lines (a last line without a newline counts); -1 at the end of the file.
    int skipLines(long n);

    // Writes n bytes at the current position. 0 or -1.
    int write(const char* bytes, std::size_t n);
    // printf-style formatting, then write; the text may have any length.
    int printf(const char* format, ...) __attribute__((format(__printf__, 2, 3)));
    // Writes a zero-terminated text.
    int puts(const char* text);
    // Copies n bytes (all that remain when n < 0) from this file's position to target; the
    // end of this file ends the copy with 0. This file standing for standard output: -1.
    int copyTo(RecordFile* target, long n);

    // The saved error number, cleared (a writer that rolls back keeps it aside), and the
    // way to put it back.
    int takeError();
    void putError(int number) { error_ = number; }

    // Forgets the file without writing anything back: the descriptor is closed and the
    // window released, unless closeAll has already done both.
    void discard();

    bool isOpen() const { return open_; }
    // Whether the file stands for standard output.
    bool isStandardOutput() const { return open_ && descriptor_ < 0 && !inMemory(); }
    // The byte offset of the current position.
    long offset() const { return windowStart_ + position_; }
    // The saved error number, 0 when none.
    int error() const { return error_; }
    bool atEnd() const { return atEnd_ != 0; }
    int descriptor() const { return descriptor_; }

    // Window state, for traces and tests.
    long windowStart() const { return windowStart_; }
    // How many bytes from the window's start are to be written back (0: none).
    int dirty() const { return dirty_; }

    // Forgets the shared line buffer (its memory goes with cmreset).
    static void forgetLineBuffer();
    // Test seam: after this many more bytes have been written to files (not standard
    // output), every write-back fails with ENOSPC; a negative count switches it off.
    static void failWritesAfter(long bytes);

private:
    friend void closeAll();

    bool inMemory() const { return image_ != nullptr || memory_ != nullptr; }
    // The window made for a file in memory: 0, or -1 on exhausted memory.
    int startInMemory(bool readable);

    int openFile(const char* name, int mode, bool text);
    // The opens of a named file to be read only: mode 0, binary or text.
    int openReading(const char* name, bool text);
    // Reads descriptor, which stays its holder's.
    int openShared(int descriptor);
    // Takes descriptor (with the window made) as the file's and reads the first window in
    // the reading modes; on a read failure the file is left closed with the error kept, and
    // an owned descriptor is closed.
    int startWindow(int descriptor, bool owned);
    void clearFields();
    void saveError(int number);
    // Reloads the window at the current offset when its readable bytes are used up; false
    // at the end of the file or on a read error.
    bool refill();
    // Reads up to 8192 bytes at the window start into the window.
    int readWindow();
    // Delivers up to max characters (text mode drops a CR before LF), stopping after a
    // newline when stopAtNewline; 0 at the end of the file.
    int take(char* out, int max, bool stopAtNewline);
    int writeAll(const char* bytes, std::size_t n, long at);
    // closeAll has closed the descriptor: forget everything.
    void forgetClosed();

    int descriptor_ = -1;      // -1: standard output (when open)
    int count_ = 0;            // valid bytes in the window
    int position_ = 0;         // read or write position in the window
    int dirty_ = 0;            // bytes from the window's start to write back
    int dirtyStart_ = 0;       // the first of them that was written
    int error_ = 0;            // first saved error number
    int atEnd_ = 0;            // the last window read returned no byte
    int readable_ = 0;         // 1 for the reading modes
    long windowStart_ = 0;     // file offset of the window, a multiple of kWindowSize
    char* window_ = nullptr;   // kWindowSize bytes of tracked memory
    const std::string* image_ = nullptr;  // the bytes read in memory (openImage)
    std::string* memory_ = nullptr;       // the text written in memory (openMemory)
    bool open_ = false;
    bool text_ = false;
    bool shared_ = false;  // the descriptor is its holder's (openHeld)
};

// The descriptor registry: 100 entries. registerDescriptor takes the first free entry (a
// full table registers nothing); owner, when given, is told by closeAll that its
// descriptor is gone.
void registerDescriptor(int descriptor, RecordFile* owner = nullptr);
void unregisterDescriptor(int descriptor);
// Closes every registered descriptor and frees its entry.
void closeAll();
// The number of registered descriptors.
int registeredDescriptorCount();
