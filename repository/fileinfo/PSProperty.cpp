// Properties in their stored form. See repository/fileinfo/PSProperty.h.
#include "repository/fileinfo/PSProperty.h"

#include "orb/ProcessImplemId.h"
#include "repository/core/PropertyObject_proxy.h"
#include "repository/fileinfo/PIPropInfo.h"
#include "repository/fileinfo/PSPropItemRef.h"

#include <istream>
#include <ostream>
#include <string>

namespace {

// The table id that identifiers read into property's set take: that of the set's property
// object's identifier, 0 without one.
uint32_t propertyTableIdOf(const PIProperty& property) {
    if (property.propInfo == nullptr) return 0;
    const PropertyObject object = property.propInfo->propertyObject();
    return object.isNull() ? 0 : object.objectId().extra;
}

// Reads one word as an identifier in its text form: 0, or -1 with the stream failed.
int readPropertyIdentifier(std::istream& in, OBID& id) {
    std::string word;
    if (!(in >> word)) return -1;
    if (id.fromString(String(word.c_str())) == 0) return 0;
    in.setstate(std::ios::failbit);
    return -1;
}

// One item-reference record of the stream as a new reference of property: 0, or -1 with the
// stream failed.
int readItemRef(std::istream& in, PIProperty& property) {
    String itemType;
    int scope = 0;
    int nameBegin = 0;
    int nameLength = 0;
    OBID qualifierId;
    if (PSObject::readLine(in, itemType, 1) != 0 || !(in >> scope >> nameBegin >> nameLength) ||
        readPropertyIdentifier(in, qualifierId) != 0) {
        return -1;
    }
    qualifierId.extra = propertyTableIdOf(property);
    if (qualifierId.implemId != 0) qualifierId.implemId = theImplemId;
    const Item qualifier(qualifierId);
    if (qualifier.isNull()) {
        new PSPropItemRef(&property, itemType, scope, nameBegin, nameLength);
    } else {
        new PSPropItemRef(&property, itemType, qualifier, nameBegin, nameLength);
    }
    return 0;
}

}  // namespace

PSProperty::PSProperty(PIPropInfo* set, const String& name, const String& value) : PIProperty(set, name, value) {
    setObject(this);
}

PSProperty::PSProperty(PIPropInfo* set, const PropertyValue& stored, int copy) : PIProperty(set, stored, copy) {
    setObject(this);
}

void PSProperty::read(std::istream& in) {
    readItemRefs(in, *this);
}

void PSProperty::write(std::ostream& out) {
    writeRecord(out, *this);
}

const PIObject* PSProperty::lineBreaking(const PIProperty& property) {
    if (!fitsOneLine(property.name)) return &property;
    for (int i = 0; i < property.itemRefs.count(); ++i) {
        if (!fitsOneLine(property.itemRefs.at(i)->itemType)) return property.itemRefs.at(i);
    }
    return nullptr;
}

void PSProperty::writeRecord(std::ostream& out, const PIProperty& property) {
    if (lineBreaking(property) != nullptr) {
        out.setstate(std::ios::failbit);
        return;
    }
    out << property.name << '\n';
    writeText(out, property.value);
    out << property.itemRefs.count() << '\n';
    for (int i = 0; i < property.itemRefs.count() && out.good(); ++i) {
        PSPropItemRef::writeRecord(out, *property.itemRefs.at(i));
    }
}

void PSProperty::readItemRefs(std::istream& in, PIProperty& property) {
    property.destroyItemRefs();
    long count = 0;
    if (!(in >> count)) return;
    for (; count > 0 && in.good(); --count) {
        if (readItemRef(in, property) != 0) return;
    }
    // A block that ends before its last record is a failed read.
    if (count > 0) in.setstate(std::ios::failbit);
}
