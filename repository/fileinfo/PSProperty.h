// PSProperty: a property of a stored property set (PSPropInfo) that reads and writes itself
// as one property record of a property block. Its forms are those of PIProperty; its
// PSObject part points to its PIProperty part.
//
// Record: the name on a line; the value in the multi-line text form (PSObject.h); R, the
// number of item references, on a line; then the item-reference records (PSPropItemRef.h)
// in the order of itemRefs. The record's identifiers and state are not stored: a property's
// references are read back as new ones whose names are cut from the value again.
//
// The name and the item types are one line each: a record in which one holds a line feed
// would not read back, and is not written (the stream is failed, nothing written).
#pragma once

#include "repository/core/PIProperty.h"
#include "repository/fileinfo/PSObject.h"

#include <iosfwd>
#include <typeinfo>

class PIPropInfo;

class PSProperty : public PSObject, public PIProperty {
public:
    // A new, created property of set.
    PSProperty(PIPropInfo* set, const String& name, const String& value);
    // The stored value as a property of set (PIProperty's form).
    PSProperty(PIPropInfo* set, const PropertyValue& stored, int copy);

    const std::type_info& typeId() const override { return typeid(PSProperty); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(PSProperty)) return this;
        return PIProperty::castTo(type);
    }

    // readItemRefs of this property.
    void read(std::istream& in) override;
    // Its record, stopping after the reference at which the stream went bad.
    void write(std::ostream& out) override;

    // The record of any property (see write).
    static void writeRecord(std::ostream& out, const PIProperty& property);
    // The property, or the first of its item references, whose one-line field holds a line
    // feed; null when none does.
    static const PIObject* lineBreaking(const PIProperty& property);
    // Replaces property's item references (a stored one leaves its deleted record) by the R
    // line and the records that follow in the stream, made as new references of the
    // property. A qualifier identifier is taken into this repository first: its extra word
    // becomes the table id of the set's property object's identifier (0 without one) and a
    // non-zero implementation id this process's. A qualified reference gets scope kind 3,
    // whatever its scope line says. Stops at the first record that cannot be read, with the
    // stream failed; the references read before it stay.
    static void readItemRefs(std::istream& in, PIProperty& property);
};
