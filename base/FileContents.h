// FileContents: the whole text of a file, read at once.
//
// The file is read by its full name (a leading "~" resolved as base/HomeFileName.h says);
// every carriage return directly before a line feed is dropped, so CRLF files read like LF
// files. A file that cannot be opened or read gives the empty text and failed() 1; no
// message is pushed.
#pragma once

#include "base/String.h"

class PathName;

class FileContents {
public:
    explicit FileContents(const PathName& path);

    const String& text() const { return text_; }
    // 1 when the file could not be opened or read.
    int failed() const { return readOk_ == 0; }

private:
    String text_;
    int readOk_ = 0;
};
