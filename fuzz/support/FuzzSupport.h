// What every fuzz target of fuzz/ shares: the process set-up, a scratch directory for the
// decoders that read files, a reader of the input's leading choice bytes, and the checks that
// hold for every decoder beyond "no crash".
//
// A target is one file defining LLVMFuzzerTestOneInput (and, when it needs one,
// LLVMFuzzerInitialize). Each input runs like this:
//
//     fuzzsupport::Run run(size, kLengthFactor);   // error stack cleared, allocations watched
//     ... decode ...
//     if (failed) run.expectError("a failed read");  // it left an error on the error stack
//
// and the Run's end checks that every message the input pushed prints, names a catalogue
// entry, and that no single allocation was larger than the decoder's bound for the input's
// size. A broken check prints what was found and aborts, so that libFuzzer (or the replay
// program, fuzz/support/ReplayMain.cpp) reports the input.
#pragma once

#include "tests/support/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fuzzsupport {

// Prints "fuzz check failed: <what>" with the error stack and aborts the process.
[[noreturn]] void fail(const std::string& what);
// fail(what) unless condition holds.
inline void check(bool condition, const char* what) {
    if (!condition) fail(what);
}

// The installation home of the source tree as ZQ_HOME unless it is set, so that pushed
// messages find their catalogue; called once by each run's first use.
void prepareProcess();

// One directory for the process, removed at its normal end: decoders of files read what a
// run writes there.
const testsupport::TempDir& scratch();

// A fresh, empty directory of the scratch directory (what an earlier run left there is
// removed first); answers its full path.
std::string freshDirectory(const std::string& name);

// What lies below a directory: every path relative to it, with a file's bytes, a symbolic
// link's target or a mark for a directory. Readers of files are compared by it before and
// after: a reader that fails leaves no file changed.
using Tree = std::map<std::string, std::string>;
Tree treeOf(const std::string& directory);
// fail("<what>: <the first path that differs>") unless the tree below directory is before.
void checkUnchanged(const std::string& directory, const Tree& before, const char* what);

// The parts of a text cut at every `marker` (one part more than markers).
std::vector<std::string> partsOf(const std::string& text, const std::string& marker);

// The bytes of one input, read front to back: choice bytes, then texts.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : data_(reinterpret_cast<const char*>(data)), size_(size) {}

    // The next byte, 0 once the input is used up.
    std::uint8_t byte() {
        if (at_ == size_) return 0;
        return static_cast<std::uint8_t>(data_[at_++]);
    }
    // The bytes up to (not including) the next `marker`, or all that is left; the marker is
    // passed.
    std::string upTo(const std::string& marker);
    // Everything not read yet.
    std::string rest() {
        std::string all(data_ + at_, size_ - at_);
        at_ = size_;
        return all;
    }
    std::size_t left() const { return size_ - at_; }

private:
    const char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// One run of a decoder over one input.
//
// Allocation bound: while the run lasts, no single allocation may exceed
// kAllocationSlack + lengthFactor * size, the most a decoder may allocate for what the input
// could hold (its own buffers and the values it builds). A length field that announces more
// than the input holds must not make it allocate for the announcement. The bound is checked
// where the sanitizers' allocator reports allocations (the fuzz and sanitizer builds).
class Run {
public:
    // A fixed allowance for buffers of fixed size (record buffers, streams, a database's
    // page cache).
    static constexpr std::size_t kAllocationSlack = 1u << 20;

    Run(std::size_t size, std::size_t lengthFactor);
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    // The end checks (see the file comment); the error stack is cleared again.
    ~Run();

    // The stack size when the run started.
    int start() const { return start_; }
    // A call failed: it must have pushed a message of severity ERROR or more since `from`
    // (by default the run's start).
    void expectError(const char* what, int from = -1) const;
    // Checks the messages pushed since the start now, as the end does.
    void checkMessages() const;
    // The run loads a message catalogue of its own: the catalogue's reasons for a number
    // without an entry (1004, 1005) are answers, not faults.
    void allowMissingEntries() { missingEntriesAllowed_ = true; }

private:
    int start_;
    std::size_t bound_;
    bool missingEntriesAllowed_ = false;
};

}  // namespace fuzzsupport
