// ModuleReader: what the conversion reads of the modules of the edit-history program
// (convert/FscMain.h), without a file in between: the text of one edit, and the names of a
// module's edits.
//
// extract reads the module's history and source files into memory and holds them while the
// same module of the same storage directory is read again, so that the versions of one
// history cost one open of each file, not one per version. A file that cannot be read whole
// is not held: the program then opens it itself and reports what it finds there. What is read
// is byte for byte what the program's own run gives:
//   extract    the bytes that "<module> -e <spec> -o <shown> -fw -p <directory> -v 0" writes
//              into <shown>, which names the output in the program's messages only: nothing
//              is written on disk;
//   editNames  the names of the position table, from the latest edit down to the first, each
//              name once for every edit it names; from the files held when the module is held,
//              else from its history file.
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

#include <string>
#include <vector>

class ModuleReader {
public:
    ModuleReader() = delete;

    // See above.
    static int extract(const String& directory, const String& module, const String& spec, const char* shown,
                       std::string& text);
    static int editNames(const String& directory, const String& module, std::vector<std::string>& names);
    // Forgets the files held.
    static void release();
    // Whether the files of module in directory are held.
    static bool holds(const String& directory, const String& module);
};
