// The stored records' root and its line readers. See repository/fileinfo/PSObject.h.
#include "repository/fileinfo/PSObject.h"

#include <istream>
#include <ostream>
#include <string>

namespace {

constexpr char kLineFeed = '\n';
constexpr char kReturn = '\r';

// Skips one LF or CR LF at the read position.
void skipLineEnd(std::istream& in) {
    if (in.peek() == kReturn) {
        in.get();
        if (in.peek() != kLineFeed) {
            in.unget();
            return;
        }
    }
    if (in.peek() == kLineFeed) in.get();
}

void skipBlanks(std::istream& in) {
    for (int c = in.peek(); c == ' ' || c == '\t'; c = in.peek()) in.get();
}

// Takes the characters up to the next LF (left in the stream) or the end: 0, or -1 with the
// stream failed when there was nothing to read, more than maximum characters (-1: no limit)
// besides a CR before the LF, or a zero byte (every user of the text would read it only up
// to that byte, and a save would write it cut there). At most maximum + 1 characters are
// taken.
int takeLine(std::istream& in, String& line, int maximum) {
    std::string taken;
    int c = in.peek();
    bool endOfLine = false;
    while (c != std::char_traits<char>::eof()) {
        if (c == kLineFeed) {
            endOfLine = true;
            break;
        }
        if (c == '\0') {
            in.setstate(std::ios::failbit);
            return -1;
        }
        if (maximum >= 0 && taken.size() > static_cast<std::size_t>(maximum)) break;
        taken.push_back(static_cast<char>(in.get()));
        c = in.peek();
    }
    if (endOfLine && !taken.empty() && taken.back() == kReturn) taken.pop_back();
    const bool tooLong = maximum >= 0 && taken.size() > static_cast<std::size_t>(maximum);
    if (tooLong || (!endOfLine && taken.empty())) {
        in.setstate(std::ios::failbit);
        return -1;
    }
    line = String(taken.c_str(), static_cast<unsigned>(taken.size()));
    return 0;
}

}  // namespace

void PSObject::read(std::istream&) {}

void PSObject::write(std::ostream&) {}

int PSObject::readLine(std::istream& in, String& line, int blanks, int maximum) {
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return -1;
    }
    skipLineEnd(in);
    if (blanks != 0) skipBlanks(in);
    return takeLine(in, line, maximum);
}

int PSObject::readFirstLine(std::istream& in, String& line, int maximum) {
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return -1;
    }
    return takeLine(in, line, maximum);
}

String PSObject::readText(std::istream& in) {
    long count = 0;
    if (!(in >> count) || count <= 0) return String();
    String text;
    for (long i = 0; i < count; ++i) {
        String line;
        if (readLine(in, line, 0) != 0) break;
        if (i > 0) text += kLineFeed;
        text += line;
    }
    return text;
}

void PSObject::writeText(std::ostream& out, const String& text) {
    long count = 1;
    for (unsigned i = 0; i < text.length(); ++i) {
        if (text.chars()[i] == kLineFeed) ++count;
    }
    out << count << kLineFeed << text << kLineFeed;
}
