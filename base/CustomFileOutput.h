// The writer of custom text files (format in base/CustomFileFormat.h).
//
// Each inserter writes one field of the current record: before every field but the first a
// '|' (and a blank when the stream's width is 0), then the value formatted with the stream's
// flags, width and precision, a backslash before every character that the format treats
// specially, and a TAB after it when the width is 0. endRecord marks the record ended; the
// line end is written before the next field, or when the file is closed.
//     out << String("a b") << 5 << endRecord;      // writes "a\ b\t| 5\t" and, later, "\n"
// A write that fails sets the fail bit; nothing more is written.
#pragma once

#include "base/CustomFileFormat.h"

#include <memory>
#include <streambuf>
#include <string>

class String;

class CustomOutput : public CustomBase {
public:
    ~CustomOutput() override;

    // Makes the record end pending (when the state is clean).
    void markRecordEnd() override;
    // Writes the line end now.
    void endRecord() override;

    CustomOutput& operator<<(const String& value);
    CustomOutput& operator<<(char value);
    CustomOutput& operator<<(unsigned char value);
    CustomOutput& operator<<(short value);
    CustomOutput& operator<<(unsigned short value);
    CustomOutput& operator<<(int value);
    CustomOutput& operator<<(unsigned int value);
    CustomOutput& operator<<(long value);
    CustomOutput& operator<<(unsigned long value);
    CustomOutput& operator<<(float value);
    CustomOutput& operator<<(double value);
    CustomOutput& operator<<(CustomOutput& (*manipulator)(CustomOutput&)) { return manipulator(*this); }

protected:
    CustomOutput();
    // Takes file (null on failure) as the buffer to write: position 0, 0, 0 and, on success,
    // field 1; a null file sets the bad bit.
    void start(std::unique_ptr<std::streambuf> file);
    // Writes a pending record end and gives up the file.
    void finish();

private:
    template <class Value> CustomOutput& writeValue(const Value& value);
    // Formats value with the stream's flags and precision, width and padding as the fill.
    template <class Value>
    bool format(const Value& value, std::streamsize width, char padding, std::string& text) const;
    // Writes the formatted text of one field: where text and otherPadding (the same value
    // formatted with another fill) differ is padding.
    void writeField(const std::string& text, const std::string& otherPadding, std::streamsize width);
    bool put(char c);

    std::unique_ptr<std::streambuf> file_;
};

// A custom text file open for writing.
class CustomOutputFile : public CustomOutput {
public:
    CustomOutputFile();
    // Opens path for writing (created with protection when missing; truncated unless mode
    // has app or in); the bad bit is set when that fails.
    explicit CustomOutputFile(const String& path, std::ios::openmode mode = std::ios::out,
                              int protection = defaultProtection);
    // Writes to an open file descriptor, which the object then owns and closes.
    explicit CustomOutputFile(int fileDescriptor);
    // Writes a pending record end and closes.
    ~CustomOutputFile() override;

    // Permission bits of a new file, before the process's umask.
    static constexpr int defaultProtection = 0666;

    void open(const String& path, std::ios::openmode mode = std::ios::out,
              int protection = defaultProtection);
    void attach(int fileDescriptor);
    void close();
};

// Manipulator: ends the record (the line end is written before the next field or at close).
CustomOutput& endRecord(CustomOutput& output);
