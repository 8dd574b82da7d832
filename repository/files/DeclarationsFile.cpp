// The text format of items files: writing and reading the header, the count and the records.
// See repository/files/DeclarationsFile.h.
#include "repository/files/DeclarationsFile.h"

#include "base/ErrorStack.h"
#include "base/ExceptionHandler.h"
#include "base/Message.h"

#include <cerrno>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

namespace {

// The scope of a declaration that refers to a phase definition kept elsewhere; it carries no
// properties.
const int kPhaseRefDeclarationScope = 2;
const int kDecimal = 10;

// Reads the first line without its LF and a CR before it. False when nothing can be read or
// the line holds more than the limit (reading stops there).
bool readFirstLine(std::istream& in, std::string& line) {
    using Traits = std::istream::traits_type;
    // Room for the CR that may stand before the LF.
    const std::size_t room = DeclarationsFile::kHeaderLineLimit + 1;
    line.clear();
    bool ended = false;
    for (Traits::int_type c = in.get(); c != Traits::eof(); c = in.get()) {
        if (Traits::to_char_type(c) == '\n') {
            ended = true;
            break;
        }
        line += Traits::to_char_type(c);
        if (line.size() > room) return false;
    }
    if (!ended && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line.size() <= static_cast<std::size_t>(DeclarationsFile::kHeaderLineLimit);
}

// The next word of in as a number within [low, high]; false (failbit set) when there is no
// word or it does not parse whole or fit.
bool readNumber(std::istream& in, long long low, long long high, long long& value) {
    std::string word;
    if (!(in >> word)) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(word.c_str(), &end, kDecimal);
    const bool parsed = end != word.c_str() && *end == '\0' && errno != ERANGE;
    if (parsed && value >= low && value <= high) return true;
    in.setstate(std::ios::failbit);
    return false;
}

template <class Number>
bool readField(std::istream& in, Number& field) {
    long long value = 0;
    if (!readNumber(in, std::numeric_limits<Number>::min(), std::numeric_limits<Number>::max(),
                    value)) {
        return false;
    }
    field = static_cast<Number>(value);
    return true;
}

// The next word of in as an identifier's text form; false (failbit set) when there is none or
// it does not parse.
bool readDeclaredIdentifier(std::istream& in, OBID& id) {
    std::string word;
    if (!(in >> word)) return false;
    if (id.fromString(String(word.c_str())) == 0) return true;
    in.setstate(std::ios::failbit);
    return false;
}

}  // namespace

bool DeclarationRecord::hasPropertyBlock() const {
    return scope != kPhaseRefDeclarationScope;
}

const char* const DeclarationsFile::kHeader = "@(#)ITEMS 1.1";

bool DeclarationsFile::writeHeader(std::ostream& out, unsigned count) {
    out << kHeader << '\n' << count << '\n';
    return out.good();
}

bool DeclarationsFile::writeRecord(std::ostream& out, const DeclarationRecord& record) {
    out << record.workItem << '\n'
        << record.item << '\n'
        << record.scope << '\n'
        << record.reuseCount << '\n'
        << record.createTime << '\n'
        << record.updateTime << '\n';
    return out.good();
}

int DeclarationsFile::readHeader(std::istream& in, const PathName& path, unsigned& count) {
    std::string line;
    if (!readFirstLine(in, line)) {
        errors().add(ERROR, 112212) << path;
        return -1;
    }
    if (line != kHeader) {
        errors().add(WARNING, 112214) << kHeader;
        errors().add(ERROR, 112213) << String(line.c_str());
        return -1;
    }
    if (!readField(in, count)) {
        errors().add(ERROR, 112212) << path;
        return -1;
    }
    return 0;
}

bool DeclarationsFile::readRecord(std::istream& in, DeclarationRecord& record) {
    return readDeclaredIdentifier(in, record.workItem) && readDeclaredIdentifier(in, record.item) &&
           readField(in, record.scope) && readField(in, record.reuseCount) &&
           readField(in, record.createTime) && readField(in, record.updateTime);
}

bool DeclarationsFile::atEnd(std::istream& in) {
    in >> std::ws;
    return in.peek() == std::istream::traits_type::eof();
}
