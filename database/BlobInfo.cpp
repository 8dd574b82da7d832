// BlobInfo, DBLiteralInfo and DBBinaryInfo: the holders of a statement's long value.
#include "database/BlobInfo.h"

#include <cstring>

namespace {

// What a trailing blank of a short long-text value is stored as.
constexpr char kTrailingBlankStandIn = '@';
constexpr char kBlank = ' ';

// Both suffixes are part of the stored table layout: a column "note" is written as "note_t" and
// "note_s", so changing either one cuts the code off from tables that already exist.
constexpr const char* kStateColumnSuffix = "_t";
constexpr const char* kTextColumnSuffix = "_s";

}  // namespace

BlobInfo::BlobInfo(const String& columnName, const String& qualifier)
    : columnName_(columnName), qualifier_(qualifier) {}

BlobInfo::~BlobInfo() = default;

// Each derived class overrides just the one of these two that fits it, so a caller holding a
// BlobInfo learns its kind from the non-null answer, without a cast.
DBLiteralInfo* BlobInfo::asLiteralInfo() {
    return nullptr;
}

DBBinaryInfo* BlobInfo::asBinaryInfo() {
    return nullptr;
}

DBLiteralInfo::DBLiteralInfo(const String& text, const String& columnName)
    : BlobInfo(columnName, String()), value_(text) {
    unsigned length = value_.length();
    // The added 1 counts the terminating zero: 254 characters give 255 and stay short, 255 give
    // 256 and become a long text.
    if (length + 1 > static_cast<unsigned>(kMaxShortStringLength)) {
        state_ = longTextLong;
    } else if (length > 0 && value_[length - 1] == kBlank) {
        // "ab " is held as "ab@" in state 2. A text that really ends in '@' gets state 1, so
        // deliver does not turn its last character into a blank.
        value_[length - 1] = kTrailingBlankStandIn;
        state_ = longTextTrailingBlank;
    } else {
        state_ = longTextShort;
    }
}

DBLiteralInfo::DBLiteralInfo(String* target, const String& columnName, const String& qualifier)
    : BlobInfo(columnName, qualifier), target_(target) {}

DBLiteralInfo* DBLiteralInfo::asLiteralInfo() {
    return this;
}

void DBLiteralInfo::setText(const char* text) {
    if (text == nullptr) text = "";
    std::size_t length = std::strlen(text);
    // The buffer has 256 characters, so a text cut to 255 still leaves room for the zero written
    // below.
    if (length > static_cast<std::size_t>(kMaxShortStringLength)) length = kMaxShortStringLength;
    std::memcpy(buffer_, text, length);
    buffer_[length] = '\0';
}

void DBLiteralInfo::deliver() {
    if (target_ == nullptr) return;
    if (state_ == longTextLong) {
        *target_ = longText_;
        return;
    }
    String text(buffer_);
    unsigned length = text.length();
    // The length test matters because length is unsigned: for an empty text, length - 1 would wrap
    // round to a huge index.
    if (state_ == longTextTrailingBlank && length > 0) text[length - 1] = kBlank;
    *target_ = text;
}

DBBinaryInfo::DBBinaryInfo(const Binary& bytes, const String& columnName)
    : BlobInfo(columnName, String()), value_(bytes) {}

DBBinaryInfo::DBBinaryInfo(Binary* target, const String& columnName, const String& qualifier)
    : BlobInfo(columnName, qualifier), target_(target) {}

DBBinaryInfo* DBBinaryInfo::asBinaryInfo() {
    return this;
}

void DBBinaryInfo::deliver(const Binary& bytes) {
    if (target_ != nullptr) *target_ = bytes;
}

String stateColumnName(const String& columnName) {
    return columnName + kStateColumnSuffix;
}

String textColumnName(const String& columnName) {
    return columnName + kTextColumnSuffix;
}
