// DescriptorText: the end of writing a rewritten text file through an open descriptor, shared
// by the converters that rewrite 6.1 files (the "phases" rewrite in place and the rewritten
// files that wait beside their originals).
//
// The caller opens the descriptor (a temporary file, or the waiting file); this writes the whole
// text, gives the file its permission bits and closes it, pushing the system error and the
// numbered file message (11020 write, 11016 mode, 11021 close) naming path on failure. The
// descriptor is closed on every path; removing a file left half written is the caller's.
#pragma once

#include <string>

// 0, or -1 after the messages. path only names the file in them.
int writeTextAndClose(int descriptor, const std::string& path, const std::string& text, int mode);

// The system error, then ERROR number naming path: -1.
int pushFileSystemError(int number, const std::string& path);
