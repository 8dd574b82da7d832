// PSPropItemRef: an item reference of a stored property set (PSPropInfo) that writes itself
// as one item-reference record of a property block. Its forms are those of PIPropItemRef;
// its PSObject part points to its PIPropItemRef part. It reads nothing itself: the
// references of a property are read by their property (PSProperty).
//
// Record: five lines, each ended by a line feed: itemType, scope, nameBegin, nameLength, and
// the identifier of qualifierItem in its text form (the nil identifier's without one). The
// record's identifiers, state, names and resolved item are not stored.
#pragma once

#include "repository/core/PIPropItemRef.h"
#include "repository/fileinfo/PSObject.h"

#include <iosfwd>
#include <typeinfo>

class PIPropInfo;

class PSPropItemRef : public PSObject, public PIPropItemRef {
public:
    // The stored reference as a record of set (PIPropItemRef's loading form).
    PSPropItemRef(PIPropInfo* set, const PropertyItemRef& ref, int copy);
    // New references of property, unqualified with a scope kind or qualified by an item
    // (scope kind 3).
    PSPropItemRef(PIProperty* property, const String& itemType, int scope, int nameBegin, int nameLength);
    PSPropItemRef(PIProperty* property, const String& itemType, const Item& qualifierItem, int nameBegin,
                  int nameLength);

    const std::type_info& typeId() const override { return typeid(PSPropItemRef); }
    void* castTo(const std::type_info& type) override {
        if (type == typeid(PSPropItemRef)) return this;
        return PIPropItemRef::castTo(type);
    }

    // Its record, when the stream is good.
    void write(std::ostream& out) override;
    // The record of any item reference, when the stream is good; an item type that holds a
    // line feed would not read back: the stream is failed and nothing written.
    static void writeRecord(std::ostream& out, const PIPropItemRef& itemRef);
};
