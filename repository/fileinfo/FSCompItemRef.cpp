// Item references in their stored form. See repository/fileinfo/FSCompItemRef.h.
#include "repository/fileinfo/FSCompItemRef.h"

#include "repository/fileinfo/FSLabel.h"

#include <istream>
#include <ostream>

// Carries an item reference between its record and the stream, with one shared routine writing
// both this object and other records. Fields are known by position alone, so read and writeRecord
// must keep the same order.
FSCompItemRef::FSCompItemRef(FSLabel* owner)
    : FICompItemRef(owner, String(), 0, 0, kSystemScope), FSPart(static_cast<FICompItemRef*>(this)) {}

// FICompItemRef is listed first among the bases, so it is already built when its pointer goes to
// FSPart.
FSCompItemRef::FSCompItemRef(FIFileInfo* owner, const CompItemRef& stored, int copy)
    : FICompItemRef(owner, stored, copy), FSPart(static_cast<FICompItemRef*>(this)) {}

void FSCompItemRef::read(std::istream& in) {
    FSPart::read(in);
    OBID storedQualifier;
    String storedType;
    int32_t storedScope = 0;
    OBID storedItem;
    int32_t storedBegin = 0;
    int32_t storedLength = 0;
    // Values land in locals first, so a failure at the fifth, say, leaves the earlier four
    // unapplied too, not a half-replaced reference.
    if (readIdentifier(in, storedQualifier) == 0 && readLine(in, storedType) == 0 && (in >> storedScope) &&
        readIdentifier(in, storedItem) == 0 && (in >> storedBegin >> storedLength)) {
        qualifierId = intoRepository(storedQualifier, fileInfo);
        itemType = storedType;
        scope = storedScope;
        qualifierItem = Item(intoRepository(storedItem, fileInfo));
        nameBegin = storedBegin;
        nameLength = storedLength;
    }
    updateName();
}

void FSCompItemRef::write(std::ostream& out) {
    writeRecord(out, *this);
}

void FSCompItemRef::writeRecord(std::ostream& out, const FICompItemRef& record) {
    FSPart::writeRecord(out, record);
    writeIdentifier(out, record.qualifierId);
    out << record.itemType << '\n' << record.scope << '\n';
    writeIdentifier(out, record.qualifierItemId());
    out << record.nameBegin << '\n' << record.nameLength << '\n';
}
