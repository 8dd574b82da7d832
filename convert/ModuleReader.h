// ModuleReader: what the conversion reads of the modules of the edit-history program
// (convert/FscMain.h), without a file in between: the text of one edit, and the names of a
// module's edits.
//
// extract opens the module's history and source files once (base/FileForReading.h: only
// regular files, and no open waits) and holds them while the same module of the same storage
// directory is read again, so that the versions of one history cost one open of each file,
// not one per version. A file of up to kHoldLimit bytes is held whole in memory; a larger one,
// or one that cannot be read whole, is held by its descriptor, which the program reads window
// by window as it reads any file. A file that cannot be opened is held with its open's error,
// which the program reports as its own open's failure when it needs the file; one larger
// than kLargestAddressable is refused with ERROR 195091 (its path and size) and then held
// with EFBIG. What is read is byte for byte what the program's own run gives:
//   extract    the bytes that "<module> -e <spec> -o <shown> -fw -p <directory> -v 0" writes
//              into <shown>, which names the output in the program's messages only: nothing
//              is written on disk;
//   editNames  the names of the position table, from the latest edit down to the first, each
//              name once for every edit it names; from the files held when the module is held,
//              else from its history file, opened as extract opens it and read window by
//              window (it is not held afterwards).
// Each answers 0, or -1 with the program's messages on the error stack (extract's text then
// holds nothing). The storage
// directory's readability is checked when a module's files are read, not again for a module
// held.
//
// The files held stand for the module while the tree is not changed: the caller releases them
// when it is done with the module (at the latest before it changes a module), and every run of
// the program itself (fscMain), which may change a module, releases them first.
// Process-wide, main thread only; runs of the program do not overlap.
#pragma once

#include "base/String.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ModuleReader {
public:
    ModuleReader() = delete;

    // The largest file of a module held whole in memory: 256 MiB. One module is held at a time,
    // so with its two files the reads hold at most twice this beside the version being
    // converted; the histories of a repository's models and documents are far smaller, so each
    // is still read once for all its versions. A larger file costs a pass over the windows it
    // needs for each version read (the program's own way of reading every file) instead of
    // memory that grows with the file.
    static constexpr std::int64_t kHoldLimit = std::int64_t{256} * 1024 * 1024;
    // The largest file of a module the edit-history formats can address: 2^31 - 1 bytes. Their
    // numbers are 32-bit (convert/EditHistory.h): the offsets of a history's header, position
    // table and end line reach no byte beyond, and the program that wrote 6.1's histories read
    // and wrote both files of a module through offsets of that width. A larger file is refused
    // rather than read wrong.
    static constexpr std::int64_t kLargestAddressable = INT32_MAX;

    // See above.
    static int extract(const String& directory, const String& module, const String& spec, const char* shown,
                       std::string& text);
    static int editNames(const String& directory, const String& module, std::vector<std::string>& names);
    // Forgets the files held.
    static void release();
    // Whether the files of module in directory are held.
    static bool holds(const String& directory, const String& module);

    // How many files of modules were handed to the program to read window by window through
    // their descriptors since the process began (for tests and traces).
    static long filesReadByWindows();
    // For tests only: files larger than bytes are not held whole; 0 restores kHoldLimit.
    static void lowerHoldLimitForTests(std::int64_t bytes);
    // For tests only: the read of a file to be held whole calls read in place of ::read (null
    // restores it), so that a test can make the read fail part way through.
    using WholeRead = ssize_t (*)(int descriptor, void* buffer, std::size_t size);
    static void setWholeReadForTests(WholeRead read);
};
