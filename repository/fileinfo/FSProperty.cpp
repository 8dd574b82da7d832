// Part properties in their stored form. See repository/fileinfo/FSProperty.h.
#include "repository/fileinfo/FSProperty.h"

#include "repository/fileinfo/FSPart.h"

#include <istream>
#include <ostream>

// The FSObject base is built before the FIProperty base and starts without a record, so the body
// points it at this property.
FSProperty::FSProperty(FSPart* owner) : FIProperty(owner->part, String(), String()) {
    setObject(this);
}

FSProperty::FSProperty(FIFileInfo* owner, const PropertyValue& stored, int copy) : FIProperty(owner, stored, copy) {
    setObject(this);
}

void FSProperty::read(std::istream& in) {
    FSObject::read(in);
    if (readLine(in, name) != 0) return;
    value = readText(in);
}

void FSProperty::write(std::ostream& out) {
    writeRecord(out, *this);
}

void FSProperty::writeRecord(std::ostream& out, const FIProperty& record) {
    writeIdentifier(out, record.id);
    // The name goes out as it is and must hold no line feed; text after one would be read back as
    // the start of the value.
    out << record.name << '\n';
    writeText(out, record.value);
}
