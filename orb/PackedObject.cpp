// PackedObject: class-level records, the forward search for a level, and the image's
// transfer as counted bytes.
#include "orb/PackedObject.h"

#include "base/ExceptionHandler.h"
#include "base/String.h"

// Finds a class level among an image's records and moves whole images over other streams,
// reporting a failure both on the error stack and as a flag on the stream concerned.
void PackedObject::putClassName(const String& name) {
    *this << name;
}

int PackedObject::seekClass(const String& name) {
    for (;;) {
        if (!readable() || skipRecord() != 0) break;
        String found;
        *this >> found;
        // The good() test keeps a name whose read failed from matching. On success the reader
        // stands just after the name.
        if (good() && found == name) return 1;
    }
    ExceptionHandler::instance().add(ERROR, 120026) << name;
    setFlag();
    return 0;
}

ORB_ostream& operator<<(ORB_ostream& s, PackedObject& image) {
    if (image.writeTo(s) != 0) {
        ExceptionHandler::instance().add(ERROR, 120025);
        s.setFlag();
    }
    return s;
}

ORB_istream& operator>>(ORB_istream& s, PackedObject& image) {
    if (image.readFrom(s) != 0) {
        ExceptionHandler::instance().add(ERROR, 120025);
        s.setFlag();
    }
    return s;
}
