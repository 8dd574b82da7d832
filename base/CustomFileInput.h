// The reader of custom text files (format in base/CustomFileFormat.h): CustomInputFile turns
// a file into typed fields with exact positions for error messages.
//
//     CustomInputFile in(path);
//     while (!in.eof()) {
//         int number;  String text;
//         in >> number >> text >> endRecord;
//         if (in.fail()) break;        // the reasons are on the error stack
//     }
//
// Every extractor reads the next field of the current record. A missing or empty field is an
// error unless allowEmpty was applied to the record (the target is then left unchanged). A
// field that does not convert pushes ERROR 11006 (field, line, column of the fault) and one of
// 11008 to 11012 (a text field holding a zero byte is refused with 11012); endRecord on a record with fields left pushes 11006 and 11007. After any
// error the fail bit is set and further extraction does nothing. Lines may end in CR LF.
#pragma once

#include "base/CustomFileFormat.h"
#include "base/String.h"

#include <memory>
#include <streambuf>
#include <string>

class CustomInput;

// Reads bytes from the input's file buffer, advancing a position, and collects field text.
class Scanner {
public:
    explicit Scanner(CustomPosition& position);

    // Starts over on file: the current character becomes LF, so the first advance enters
    // line 1, column 0.
    void reset(std::streambuf* file);
    // The current character (a byte 0 to 255), or -1 at the end of the file.
    int current() const { return current_; }
    CustomCharClass currentClass() const { return customCharClass(current_); }
    // Moves the position past the current character and reads the next one; a CR directly
    // before LF is dropped.
    void advance();

    // The field text collected so far.
    const std::string& text() const { return text_; }
    void clearText() { text_.clear(); }
    void appendCurrent() { text_.push_back(static_cast<char>(current_)); }
    // Remembers where a run of blanks begins, so that it can be dropped again.
    void markBlanks() { blankMark_ = text_.size(); }
    void dropBlanks() { text_.resize(blankMark_); }

private:
    int current_ = '\n';
    std::string text_;
    std::string::size_type blankMark_ = 0;
    CustomPosition& position_;
    std::streambuf* file_ = nullptr;
};

// Splits records into fields: the state machine of the format.
class CustomInputParser {
public:
    explicit CustomInputParser(CustomInput& input);
    CustomInputParser(const CustomInputParser&) = delete;
    CustomInputParser& operator=(const CustomInputParser&) = delete;
    virtual ~CustomInputParser();

    // Skips blanks, line ends and comments up to the next record; at the end of the file sets
    // the input's end-of-file bit and enters the end state.
    virtual void startRecord();
    // Collects the next field of the record and points field at its text; answers its length
    // (0 for a field asked for after the record ended), or -1 in the end state (fail bit set).
    virtual int nextField(const std::string*& field);

    // Starts over on the input's file buffer and runs startRecord.
    void reset();
    // Enters the final state: every further field fails.
    void enterEnd() { state_ = State::end; }

    const CustomPosition& position() const { return position_; }

private:
    enum class State { fieldStart, word, blanks, escape, separator, recordEnd, recordDone, end };

    // Runs the state machine until a field is complete.
    void collectField();
    void skipBlanks();

    CustomInput& input_;
    CustomPosition position_;
    Scanner scanner_;
    State state_ = State::end;
};

class CustomInput : public CustomBase {
public:
    ~CustomInput() override;

    // Replaces the parser: null makes the own parser if there is none; a parser of the
    // caller's (which the caller keeps alive while reading) replaces the previous one, the
    // own parser being deleted. The parser then starts the first record.
    void setParser(CustomInputParser* parser);

    // Checks that the record was read whole and moves to the next record.
    void endRecord() override;
    // Whether empty fields are accepted in the current record (see allowEmpty).
    bool emptyAllowed() const;
    void setEmptyAllowed(bool allowed);

    // The file buffer the parser reads; null while no file is open.
    std::streambuf* fileBuffer() const { return file_.get(); }

    CustomInput& operator>>(String& value);
    CustomInput& operator>>(char& value);
    CustomInput& operator>>(unsigned char& value);
    CustomInput& operator>>(short& value);
    CustomInput& operator>>(unsigned short& value);
    CustomInput& operator>>(int& value);
    CustomInput& operator>>(unsigned int& value);
    CustomInput& operator>>(long& value);
    CustomInput& operator>>(unsigned long& value);
    CustomInput& operator>>(float& value);
    CustomInput& operator>>(double& value);
    CustomInput& operator>>(CustomInput& (*manipulator)(CustomInput&)) { return manipulator(*this); }

protected:
    CustomInput();
    // Takes file (null on failure) as the buffer to read: clears the state and starts the first
    // record, or sets the bad bit.
    void start(std::unique_ptr<std::streambuf> file);
    void release();

private:
    // Reads the next field; answers its length or -1 after failing.
    int readField();
    // Reports a field that does not convert: 11006 at offset characters into the field, then
    // the extractor's own message.
    void conversionError(unsigned offset, int number);
    void failRead();
    template <class Value> void readSigned(Value& value);
    template <class Value> void readUnsigned(Value& value);
    template <class Value> void readFloating(Value& value);
    template <class Value> void readCharacter(Value& value);

    std::unique_ptr<std::streambuf> file_;
    std::unique_ptr<CustomInputParser> ownParser_;
    CustomInputParser* parser_ = nullptr;
    const std::string* field_ = nullptr;
};

// A custom text file open for reading.
class CustomInputFile : public CustomInput {
public:
    CustomInputFile();
    // Opens path for reading as base/FileForReading.h opens a file: only a regular file, and
    // no open waits. The bad bit is set when that fails, errno telling why.
    explicit CustomInputFile(const String& path, std::ios::openmode mode = std::ios::in,
                             int protection = defaultProtection);
    // Reads from an open file descriptor, which the object then owns and closes.
    explicit CustomInputFile(int fileDescriptor);
    ~CustomInputFile() override;

    // Permission bits for files created by opening (none are created for reading).
    static constexpr int defaultProtection = 0666;

    void open(const String& path, std::ios::openmode mode = std::ios::in,
              int protection = defaultProtection);
    void attach(int fileDescriptor);
    void close();
};

// Manipulators: end the record; accept empty fields in the current record; require
// non-empty fields again.
CustomInput& endRecord(CustomInput& input);
CustomInput& allowEmpty(CustomInput& input);
// Nothing in the system calls requireNonEmpty; it completes the manipulators.
CustomInput& requireNonEmpty(CustomInput& input);
