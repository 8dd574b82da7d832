// FolderSwap: a folder of a test's tree swapped once for a symbolic link to elsewhere, from a
// test hook set between a check and its use, so that a race takes place at one chosen moment:
// the folder is moved aside (its name with ".swapped" added) and the link is put at its name.
// The hooks are plain functions, so a test keeps its FolderSwap in a function's static and its
// hook calls once().
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace testsupport {

struct FolderSwap {
    std::string folder;
    std::string target;  // what the link names
    bool done = false;

    // The swap, the first time only; done stays false while it cannot be made.
    void once() {
        if (done || std::rename(folder.c_str(), (folder + ".swapped").c_str()) != 0) return;
        done = ::symlink(target.c_str(), folder.c_str()) == 0;
    }
};

}  // namespace testsupport
