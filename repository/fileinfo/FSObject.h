// FSObject: the root of the file-info records in their stored text form, the line encoding that
// the graph and matrix diagram files share. Every field is one line ended by a line feed; the
// line readers are those of the properties file (PSObject.h: the previous field's line end, LF
// or CR LF, skipped; a CR before LF dropped).
//
// Identifier line: the OBID text form (nil too), read back as one blank-delimited word; a word
// that does not parse fails the stream. A record reads the identifier into its sourceId (its id
// stays the fresh one it was made with), moved into the running repository: a non-zero
// implementation id becomes this process's, the extra word the table id of the file info's
// diagram (0 without diagram); a nil identifier stays nil.
//
// Float line: the 32-bit value with five significant digits in the general format ("%.5g":
// 10, 20.5, 0.125, 0.33333, 1.2346e+05), the stream's precision and format restored after.
// The reader takes every text the writer makes, and the three-digit exponents of older
// runtimes ("1.2346e+005"), "inf", "-inf" and "nan".
//
// Counts are decimal lines; a count that cannot be read counts as 0 and fails the stream, and
// so does a negative one (a damaged file). Readers push no messages: the file readers test the
// stream. Writers write to a failed stream without effect.
#pragma once

#include "base/String.h"
#include "orb/OBID.h"

#include <cstdint>
#include <iosfwd>

class FIFileInfo;
class FIObject;

class FSObject {
public:
    FSObject() = default;
    explicit FSObject(FIObject* record) : object(record) {}
    FSObject(const FSObject&) = delete;
    FSObject& operator=(const FSObject&) = delete;
    virtual ~FSObject() = default;

    // The identifier line.
    virtual void read(std::istream& in);
    virtual void write(std::ostream& out);

    // The multi-line text form (PSObject.h).
    static String readText(std::istream& in);
    static void writeText(std::ostream& out, const String& text);
    // The float line.
    static void writeFloat(std::ostream& out, float value);
    // 0, or -1 with the stream failed (value unchanged).
    static int readFloat(std::istream& in, float& value);

    // One identifier word: 0, or -1 with the stream failed.
    static int readIdentifier(std::istream& in, OBID& id);
    // id as an identifier of the running repository for owner's diagram.
    static OBID intoRepository(const OBID& id, FIFileInfo* owner);
    // A count line: 0 and count, or -1 with the stream failed and count 0.
    static int readCount(std::istream& in, int32_t& count);
    // The rest of the next line (PSObject::readLine without blank skipping): 0 or -1.
    static int readLine(std::istream& in, String& line);
    static void writeIdentifier(std::ostream& out, const OBID& id);

    void setObject(FIObject* record) { object = record; }

    // The record read or written (not owned).
    FIObject* object = nullptr;
};
