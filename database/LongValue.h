// LongText and LongBinary: a text or binary value that does not fit a short column.
//
// A short text column holds at most 254 characters and a short binary column 255 bytes.
// Values that may be longer are passed to the statement builders as LongText or LongBinary;
// a statement carries at most one of them, in a long-value holder (database/BlobInfo.h),
// and the engine binding stores it over its own columns. Otherwise they are a String and a
// Binary.
#pragma once

#include "base/Binary.h"
#include "base/String.h"

class LongText : public String {
public:
    LongText() = default;
    explicit LongText(const String& text) : String(text) {}
    explicit LongText(const char* text) : String(text) {}

    LongText& operator=(const String& text) {
        String::operator=(text);
        return *this;
    }
};

class LongBinary : public Binary {
public:
    LongBinary() = default;
    explicit LongBinary(const Binary& bytes) : Binary(bytes) {}

    LongBinary& operator=(const Binary& bytes) {
        Binary::operator=(bytes);
        return *this;
    }
};
