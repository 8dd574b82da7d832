// The line-and-field format of custom text files, shared by their reader and writer.
//
// A custom file holds one record per line; fields are separated by '|' or '!', blanks around
// a field are dropped, '#' begins a comment that runs to the line end, and a backslash takes
// the next character literally (also a line end, which joins the next line into the field).
// Positions count lines from 1 and 0-based columns, a TAB moving to the next multiple of 8.
// The message catalogue, the dump-on list and "phases" files use this format.
#pragma once

#include <ios>
#include <iosfwd>

// Character classes of the format; every byte not listed (and every byte above 127) is
// ordinary, carriage return and form feed included.
enum class CustomCharClass { ordinary, blank, lineEnd, comment, separator, escape, endOfFile };

// The class of character c (a byte 0 to 255, or -1 for the end of the file).
CustomCharClass customCharClass(int c);

// The position of a character: line from 1, 0-based column, field from 1 within a record.
struct CustomPosition {
    unsigned line = 0;
    unsigned column = 0;
    unsigned field = 0;

    // Moves past character c: TAB to the next multiple of 8, LF and form feed to column 0
    // of the next line, every other character one column.
    void advance(int c);
};

// "line <line>, column <column>, field <field>".
std::ostream& operator<<(std::ostream& out, const CustomPosition& position);

// The common part of reader and writer: the standard stream state (fail, bad and end-of-file
// bits, format flags, width, fill), the current position and the record-end flag.
class CustomBase : public virtual std::ios {
public:
    ~CustomBase() override;

    // Marks the current record as ended.
    virtual void markRecordEnd();
    // Ends the current record (reader: checks it was read whole; writer: writes the line end).
    virtual void endRecord() = 0;

    const CustomPosition& position() const { return position_; }

protected:
    CustomBase();

    CustomPosition position_;
    int recordEnd_ = 0;
};
