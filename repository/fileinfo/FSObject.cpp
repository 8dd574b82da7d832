// The stored records' root and its line encoding. See repository/fileinfo/FSObject.h.
#include "repository/fileinfo/FSObject.h"

#include "orb/ProcessImplemId.h"
#include "repository/Diagram.h"
#include "repository/fileinfo/FIPart.h"
#include "repository/fileinfo/PSObject.h"

#include <cstdlib>
#include <istream>
#include <ostream>
#include <string>

namespace {

// Five digits lose precision: 1234.56 goes out as 1234.6 and reads back so, which means a stored
// value need not equal the one in memory.
constexpr std::streamsize kFloatDigits = 5;

}  // namespace

// object must be set. An unreadable identifier leaves sourceId as it was and the stream failed,
// which is how the caller learns of it.
void FSObject::read(std::istream& in) {
    OBID stored;
    if (readIdentifier(in, stored) != 0) return;
    object->sourceId = intoRepository(stored, object->fileInfo);
}

void FSObject::write(std::ostream& out) {
    writeIdentifier(out, object->id);
}

String FSObject::readText(std::istream& in) {
    return PSObject::readText(in);
}

void FSObject::writeText(std::ostream& out, const String& text) {
    PSObject::writeText(out, text);
}

void FSObject::writeFloat(std::ostream& out, float value) {
    const std::streamsize precision = out.precision(kFloatDigits);
    const std::ios::fmtflags flags = out.flags();
    // With no float field set, the precision counts significant digits. Under a caller's fixed
    // format 20.5 would come out as 20.50000.
    out.unsetf(std::ios::floatfield);
    out << value << '\n';
    out.flags(flags);
    out.precision(precision);
}

int FSObject::readFloat(std::istream& in, float& value) {
    // Taken as a word and converted by strtof, because stream extraction into a float does not
    // accept inf or nan. A word converted only in part, such as 12x, fails.
    std::string word;
    if (!(in >> word)) return -1;
    char* end = nullptr;
    const float read = std::strtof(word.c_str(), &end);
    // Out of range is no failure: the writer's "inf" and the denormals read as themselves.
    if (end == word.c_str() || *end != '\0') {
        in.setstate(std::ios::failbit);
        return -1;
    }
    value = read;
    return 0;
}

int FSObject::readIdentifier(std::istream& in, OBID& id) {
    std::string word;
    if (!(in >> word)) return -1;
    if (id.fromString(String(word.c_str())) == 0) return 0;
    in.setstate(std::ios::failbit);
    return -1;
}

OBID FSObject::intoRepository(const OBID& id, FIFileInfo* owner) {
    if (id.isNil()) return id;
    OBID moved = id;
    if (moved.implemId != 0) moved.implemId = theImplemId;
    const Diagram diagram = owner != nullptr ? owner->diagram() : Diagram();
    moved.extra = diagram.isNull() ? 0 : diagram.objectId().extra;
    return moved;
}

int FSObject::readCount(std::istream& in, int32_t& count) {
    count = 0;
    int32_t read = 0;
    if (!(in >> read)) return -1;
    // Extraction accepts -3 without complaint, so the stream is failed by hand; count stays 0 and
    // a loop over it does nothing.
    if (read < 0) {
        in.setstate(std::ios::failbit);
        return -1;
    }
    count = read;
    return 0;
}

int FSObject::readLine(std::istream& in, String& line) {
    return PSObject::readLine(in, line, 0);
}

void FSObject::writeIdentifier(std::ostream& out, const OBID& id) {
    out << id << '\n';
}
