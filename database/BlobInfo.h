// BlobInfo: the holder of the one long value of a statement.
//
// Long texts and long binaries do not fit the bind-variable scheme, so a statement carries
// at most one of them in a holder that knows the column (with its table qualifier for a
// SELECT), the value to write or the caller's variable to fill, and, for long texts, how the
// value is laid out over the table's columns. DBLiteralInfo holds a long text, DBBinaryInfo a
// long binary. The query owns its holders; the engine binding builds the SQL for them, fills
// reading holders from the engine's result and then calls `deliver`.
//
// A long text column c of a table is stored in two columns: stateColumnName(c) = c + "_t"
// holds the state, textColumnName(c) = c + "_s" the text. States:
//   0 not yet known (a reading holder before its row arrives);
//   1 a short text stored as it is;
//   2 a short text whose last character, a blank, is stored as '@' (the engine would drop a
//     trailing blank);
//   3 a long text (too long for a short string column).
// A long binary column keeps its own name.
#pragma once

#include "base/Binary.h"
#include "base/String.h"

class DBLiteralInfo;
class DBBinaryInfo;

// The longest text the engine stores in a short string column, counting its terminating
// zero: texts of 255 characters or more are long texts.
constexpr int kMaxShortStringLength = 255;

// The long-text states.
enum LongTextState : int {
    longTextUnknown = 0,
    longTextShort = 1,
    longTextTrailingBlank = 2,
    longTextLong = 3
};

class BlobInfo {
public:
    BlobInfo(const BlobInfo&) = delete;
    BlobInfo& operator=(const BlobInfo&) = delete;
    virtual ~BlobInfo();

    // The holder as a long-text or long-binary holder, or null when it is the other kind.
    virtual DBLiteralInfo* asLiteralInfo();
    virtual DBBinaryInfo* asBinaryInfo();

    const String& columnName() const { return columnName_; }
    // Empty when the column is not qualified.
    const String& qualifier() const { return qualifier_; }
    // The 1-based position, in the engine's result, of the column that carries the value's
    // text or bytes; 0 until the engine binding sets it.
    int resultPosition() const { return resultPosition_; }
    void setResultPosition(int position) { resultPosition_ = position; }

protected:
    BlobInfo(const String& columnName, const String& qualifier);

private:
    String columnName_;
    String qualifier_;
    int resultPosition_ = 0;
};

class DBLiteralInfo : public BlobInfo {
public:
    // A writing holder: the value is a copy of text, laid out by its state (see above).
    DBLiteralInfo(const String& text, const String& columnName);
    // A reading holder for the caller's String (not owned); state 0.
    DBLiteralInfo(String* target, const String& columnName, const String& qualifier);

    DBLiteralInfo* asLiteralInfo() override;

    // The held value (a trailing blank already replaced by '@') and its length.
    const char* text() const { return value_.chars(); }
    unsigned textLength() const { return value_.length(); }
    const String& value() const { return value_; }
    String* target() const { return target_; }

    int state() const { return state_; }
    void setState(int state) { state_ = state; }
    // Copies a fetched short text into the holder's buffer (at most 255 characters).
    void setText(const char* text);
    const char* bufferText() const { return buffer_; }
    // Stores a fetched long text.
    void setLongText(const String& text) { longText_ = text; }
    const String& longText() const { return longText_; }

    // Gives the target the fetched value: state 3 the long text; state 2 the buffer's text
    // with its last character made a blank again; any other state the buffer's text.
    // Nothing when there is no target.
    void deliver();

private:
    String value_;
    String* target_ = nullptr;
    int state_ = longTextUnknown;
    char buffer_[kMaxShortStringLength + 1] = {};
    String longText_;
};

class DBBinaryInfo : public BlobInfo {
public:
    // A writing holder of a copy of bytes.
    DBBinaryInfo(const Binary& bytes, const String& columnName);
    // A reading holder for the caller's Binary (not owned).
    DBBinaryInfo(Binary* target, const String& columnName, const String& qualifier);

    DBBinaryInfo* asBinaryInfo() override;

    const unsigned char* data() const { return value_.data(); }
    unsigned size() const { return value_.length(); }
    const Binary& value() const { return value_; }
    Binary* target() const { return target_; }

    // The target becomes bytes; nothing when there is no target.
    void deliver(const Binary& bytes);

private:
    Binary value_;
    Binary* target_ = nullptr;
};

// c + "_t" and c + "_s": the state and text columns of the long text column c.
String stateColumnName(const String& columnName);
String textColumnName(const String& columnName);
