// Character classes and positions of the custom text file format.
#include "base/CustomFileFormat.h"

#include <ostream>

namespace {

constexpr unsigned tabStop = 8;
constexpr int formFeed = 12;
constexpr int verticalTab = 11;

}  // namespace

CustomCharClass customCharClass(int c) {
    switch (c) {
        case -1: return CustomCharClass::endOfFile;
        case '\t':
        case ' ': return CustomCharClass::blank;
        case '\n':
        case verticalTab: return CustomCharClass::lineEnd;
        case '#': return CustomCharClass::comment;
        case '!':
        case '|': return CustomCharClass::separator;
        case '\\': return CustomCharClass::escape;
        default: return CustomCharClass::ordinary;
    }
}

void CustomPosition::advance(int c) {
    if (c == '\t') {
        column = (column / tabStop + 1) * tabStop;
    } else if (c == '\n' || c == formFeed) {
        column = 0;
        ++line;
    } else {
        ++column;
    }
}

std::ostream& operator<<(std::ostream& out, const CustomPosition& position) {
    return out << "line " << position.line << ", column " << position.column << ", field "
               << position.field;
}

CustomBase::CustomBase() {
    // The stream state is used without the standard stream classes: the file buffer is
    // attached by the reader or writer when a file is opened; until then the state is bad.
    init(nullptr);
    // Numbers are read with automatic base (0x hexadecimal, leading 0 octal) unless a base
    // is asked for; written numbers are decimal either way.
    unsetf(std::ios::basefield);
}

CustomBase::~CustomBase() = default;

void CustomBase::markRecordEnd() {
    recordEnd_ = 1;
}
