// DirectoryText: a String that holds a directory text.
//
// The statement builders of the database layer take one member per value type. A directory
// text is a String in every other respect, but it is bound and read back by its own rule: a
// fetched empty text reads as "." (the current directory). Passing a DirectoryText instead
// of a String selects those members.
#pragma once

#include "base/String.h"

class DirectoryText : public String {
public:
    DirectoryText() = default;
    explicit DirectoryText(const String& text) : String(text) {}
    explicit DirectoryText(const char* text) : String(text) {}

    DirectoryText& operator=(const String& text) {
        String::operator=(text);
        return *this;
    }
};
