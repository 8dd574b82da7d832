// Labels in their stored form. See repository/fileinfo/FSLabel.h.
#include "repository/fileinfo/FSLabel.h"

#include "repository/fileinfo/FSComponent.h"
#include "repository/fileinfo/FSCompItemRef.h"

#include <istream>
#include <ostream>

// Converts a label to and from its stored lines. Reading fills the label field by field and stops
// at the first failure, and each item reference is made with this label as its owner.
FSLabel::FSLabel(FSComponent* owner) : FILabel(owner->component, String()), FSPart(static_cast<FILabel*>(this)) {}

FSLabel::FSLabel(FIFileInfo* owner, const CompLabel& stored, int copy)
    : FILabel(owner, stored, copy), FSPart(static_cast<FILabel*>(this)) {}

void FSLabel::read(std::istream& in) {
    FSPart::read(in);
    if (readLine(in, type) != 0) return;
    const String text = readText(in);
    // readText returns the text and not a status, so the stream is tested before setValue;
    // otherwise a text cut short would count as a change to the label.
    if (in.fail()) return;
    setValue(text);
    int32_t count = 0;
    if (readCount(in, count) != 0) return;
    for (; count > 0 && in.good(); --count) (new FSCompItemRef(this))->read(in);
}

void FSLabel::write(std::ostream& out) {
    writeRecord(out, *this);
}

void FSLabel::writeRecord(std::ostream& out, const FILabel& record) {
    FSPart::writeRecord(out, record);
    out << record.type << '\n';
    writeText(out, record.value);
    out << record.itemRefs.count() << '\n';
    for (int i = 0; i < record.itemRefs.count() && out.good(); ++i) {
        FSCompItemRef::writeRecord(out, *record.itemRefs.at(i));
    }
}
