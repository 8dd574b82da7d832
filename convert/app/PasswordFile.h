// PasswordFile: the new database's password read from a file (stratmig --password-file FILE),
// where other local users cannot read it as they read a command line.
//
// The password is the file's first line, without its line end (LF, or CR LF): at most
// kLongest characters, not empty (the prompt's rules), of printable ASCII characters only
// (blank to '~', the ones the scrambled form of a password carries unchanged). The file is opened
// through links but must be a regular file, and one that no user but its owner may read or
// write (no group or other read or write bit), which is checked on the open descriptor. The
// name "-" reads standard input instead (a pipe or a redirected file, not a terminal, where
// the typed password would show), without the mode check. The open never blocks (O_NONBLOCK:
// a FIFO at the name is refused, not waited for), and no more than the first kLongest + 2
// bytes are read. The bytes read are overwritten before the buffer goes.
//
// Main thread only.
#pragma once

#include "base/String.h"
#include "database/PasswordPrompt.h"

#include <string>

class PasswordFile {
public:
    // The name that reads standard input.
    static constexpr const char* kStandardInput = "-";
    // The longest password: the one the terminal prompt takes.
    static constexpr int kLongest = PasswordPrompt::kBufferSize - 1;

    // Reads the password of name into password: 0, or -1 with the reason on the error stack
    // (ERROR 195130 for a file others may read or write, naming it and its mode; 195131 when
    // it cannot be opened or read; 195139 when it is no regular file; 195132 for a line longer than
    // kLongest; 195137 for another character; 195138 for standard input on a terminal; 110071
    // for an empty line) and password empty.
    static int read(const String& name, std::string& password);

    // For tests: called with the descriptor of each password file just opened (not standard
    // input), before anything is read; null (the default) for none.
    using AfterOpen = void (*)(int fd);
    static void setAfterOpenForTests(AfterOpen hook);
};
