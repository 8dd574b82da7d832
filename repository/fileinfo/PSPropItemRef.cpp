// Item references in their stored form. See repository/fileinfo/PSPropItemRef.h.
#include "repository/fileinfo/PSPropItemRef.h"

#include "repository/fileinfo/PIPropInfo.h"

#include <ostream>

// Each constructor points the stored-form part at the record part of the same object, since the
// two are separate bases. Writing goes through one static routine that accepts plain references
// too, so a property can write its references whatever their class.
PSPropItemRef::PSPropItemRef(PIPropInfo* set, const PropertyItemRef& ref, int copy) : PIPropItemRef(set, ref, copy) {
    setObject(this);
}

PSPropItemRef::PSPropItemRef(PIProperty* property, const String& itemType, int scope, int nameBegin,
                             int nameLength)
    : PIPropItemRef(property, itemType, scope, nameBegin, nameLength) {
    setObject(this);
}

PSPropItemRef::PSPropItemRef(PIProperty* property, const String& itemType, const Item& qualifierItem,
                             int nameBegin, int nameLength)
    : PIPropItemRef(property, itemType, qualifierItem, nameBegin, nameLength) {
    setObject(this);
}

void PSPropItemRef::write(std::ostream& out) {
    writeRecord(out, *this);
}

void PSPropItemRef::writeRecord(std::ostream& out, const PIPropItemRef& itemRef) {
    if (!out.good()) return;
    if (!fitsOneLine(itemRef.itemType)) {
        out.setstate(std::ios::failbit);
        return;
    }
    // The order must match the reader in PSProperty.cpp: type Doc, scope 1, begin 4, length 2
    // gives the lines Doc, 1, 4, 2, then the identifier.
    out << itemRef.itemType << '\n' << itemRef.scope << '\n' << itemRef.nameBegin << '\n' << itemRef.nameLength
        << '\n' << itemRef.qualifierItem.objectId() << '\n';
}
