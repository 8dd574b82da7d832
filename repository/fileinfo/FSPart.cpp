// Diagram parts in their stored form. See repository/fileinfo/FSPart.h.
#include "repository/fileinfo/FSPart.h"

#include "repository/fileinfo/FIPart.h"
#include "repository/fileinfo/FSProperty.h"

#include <istream>
#include <ostream>

FSPart::FSPart(FIPart* record) : FSObject(record), part(record) {}

// Both pointers must name one record: read stores the identifier through object, while write takes
// its data from part.
void FSPart::setPart(FIPart* record) {
    part = record;
    setObject(record);
}

void FSPart::read(std::istream& in) {
    FSObject::read(in);
    int32_t count = 0;
    if (readCount(in, count) != 0) return;
    // The property's constructor is handed this part, so the pointer is not kept here. Testing the
    // stream stops a count of 1000 in a cut-off file from adding 1000 empty properties.
    for (; count > 0 && in.good(); --count) (new FSProperty(this))->read(in);
}

void FSPart::write(std::ostream& out) {
    writeRecord(out, *part);
}

void FSPart::writeRecord(std::ostream& out, const FIPart& record) {
    writeIdentifier(out, record.id);
    out << record.properties.count() << '\n';
    for (int i = record.properties.count() - 1; i >= 0; --i) FSProperty::writeRecord(out, *record.properties.at(i));
}
