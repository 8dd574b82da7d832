// PSObject: the root of the property records in their stored text form (PSProperty,
// PSPropItemRef), with the text-line readers and writers that the properties file and the
// property blocks of the items file share.
//
// Line rules: writers end every line with one line feed. Every field reader takes the rest of
// a line, first skipping the line end that closed the previous field (LF or CR LF), and leaves
// the line end after it for the next read; a CR before that LF is dropped, so files written on
// Windows read alike. A line that cannot be taken (nothing left, or longer than a given limit)
// fails the stream.
//
// Multi-line text form (writeText, readText): N, the number of lines (1 plus the line feeds of
// the text), on a line of its own, then the text, then a line feed. A count that cannot be
// read, or is 0 or less, reads as the empty text and consumes no line.
//
// Streams report through their state only; nothing here pushes a message.
#pragma once

#include "base/String.h"
#include "repository/core/PIObject.h"

#include <iosfwd>

class PSObject {
public:
    PSObject() = default;
    PSObject(const PSObject&) = delete;
    PSObject& operator=(const PSObject&) = delete;
    virtual ~PSObject() = default;

    // The base reads and writes nothing.
    virtual void read(std::istream& in);
    virtual void write(std::ostream& out);

    // The multi-line text that follows in the stream; empty when its count cannot be read
    // (the stream is then failed) or is not positive. A missing line fails the stream; the
    // lines read before it are the answer.
    static String readText(std::istream& in);
    // The multi-line form of text.
    static void writeText(std::ostream& out, const String& text);

    // The rest of the current line, after the previous field's line end and, with
    // skipBlanks, blanks and tabs (never a further line end): 0, or -1 with the stream
    // failed when nothing is left to read, the line (without a CR before its LF) holds
    // more than maximum characters (-1: no limit), or it holds a zero byte.
    static int readLine(std::istream& in, String& line, int skipBlanks, int maximum = -1);
    // The first line of a stream, at most maximum characters (its CR before the LF
    // dropped) and no zero byte: 0, or -1 with the stream failed.
    static int readFirstLine(std::istream& in, String& line, int maximum);
    // The longest first line, the file's magic line, that the loads of the stored files read.
    static constexpr int kMagicLineLimit = 80;
    // Whether text can be written as one line field and read back: it holds no line feed.
    static bool fitsOneLine(const String& text) { return text.index('\n') < 0; }

    // Sets the record part of the same object.
    void setObject(PIObject* record) { object = record; }

    // The property-record part of the same object (not owned).
    PIObject* object = nullptr;
};
