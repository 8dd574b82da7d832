// Location: a directory location held as one text. The home roots that ZQ_PathName searches
// are Locations, and the directory of a PathName travels as one on ORB streams.
#pragma once

#include "base/String.h"

class Location {
public:
    // The empty location.
    Location() = default;
    Location(const String& text) : text_(text) {}
    Location(const char* text) : text_(text) {}

    const String& text() const { return text_; }
    operator const String&() const { return text_; }
    void set(const String& text) { text_ = text; }

private:
    String text_;
};

inline bool operator==(const Location& a, const Location& b) { return a.text() == b.text(); }
inline bool operator!=(const Location& a, const Location& b) { return !(a == b); }
