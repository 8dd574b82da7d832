// ORB stream forms of Date, Location, PathName, VersionNumber and Binary.
#include "orb/BaseTypeStreams.h"

#include "base/Binary.h"
#include "base/Date.h"
#include "base/Location.h"
#include "base/PathName.h"
#include "base/String.h"
#include "base/VersionNumber.h"
#include "orb/ORB_stream.h"

#include <cstdint>
#include <vector>

namespace {

// Reads a string; true when it arrived.
bool readText(ORB_istream& s, String& text) {
    // A stream that is already unusable ends here, before anything is extracted. The value then
    // lands in a local first, so a read that fails halfway leaves the caller's text as it was.
    if (!s.readable()) return false;
    String value;
    s >> value;
    if (!s.good()) return false;
    text = value;
    return true;
}

// The text of a location read back: an empty text is the current directory.
String locationText(const String& text) {
    return text.isEmpty() ? String(".") : text;
}

}  // namespace

ORB_ostream& operator<<(ORB_ostream& s, const Date& date) {
    return s << static_cast<long>(date.seconds());
}

ORB_istream& operator>>(ORB_istream& s, Date& date) {
    int seconds = 0;
    if (!s.readable()) return s;
    s >> seconds;
    // Assigned only after a good read, so a failed stream cannot put the initial 0 into the target
    // as if it were a date.
    if (s.good()) date = static_cast<std::int32_t>(seconds);
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, const Location& location) {
    return s << location.text();
}

ORB_istream& operator>>(ORB_istream& s, Location& location) {
    String text;
    if (readText(s, text)) location.set(locationText(text));
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, const PathName& path) {
    // The order directory, name, extension is the wire format: operator>> below reads three
    // strings in the same order, so a change here needs the same change there.
    return s << path.dir() << path.name() << path.ext();
}

ORB_istream& operator>>(ORB_istream& s, PathName& path) {
    String text;
    if (!readText(s, text)) return s;
    // Each part is stored as soon as it arrives. If the name then fails to read, the path has the
    // new directory with its old name and extension.
    path.setDir(locationText(text));
    if (!readText(s, text)) return s;
    path.setName(text);
    if (readText(s, text)) path.setExtension(text);
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, const VersionNumber& version) {
    return s << version.text();
}

ORB_istream& operator>>(ORB_istream& s, VersionNumber& version) {
    String text;
    if (readText(s, text)) version.set(text);
    return s;
}

ORB_ostream& operator<<(ORB_ostream& s, const Binary& bytes) {
    s.writeCounted(reinterpret_cast<const char*>(bytes.data()), bytes.length());
    return s;
}

ORB_istream& operator>>(ORB_istream& s, Binary& bytes) {
    uint32_t length = 0;
    // The announced length is checked against kMaxWireLength before any byte is gathered; a
    // refused length leaves bytes untouched.
    if (!s.readable() || !s.readLength(ORB_streamBase::kMaxWireLength, &length)) return s;
    struct Gather : ORB_istream::ByteSink {
        char* room(uint32_t count) override {
            // Hands out the start of the newly added stretch: with 10 bytes held and a call for 4,
            // the vector grows to 14 and the pointer is at offset 10. The resize may move the
            // storage, so a pointer from an earlier call must not be kept.
            size_t used = arrived.size();
            arrived.resize(used + count);
            return arrived.data() + used;
        }
        void filled(uint32_t) override {}
        std::vector<char> arrived;
    } gather;
    if (!s.readOpaque(length, gather)) return s;
    bytes = Binary(gather.arrived.data(), length);
    return s;
}
