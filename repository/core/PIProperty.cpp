// The property records made by a property set. See repository/core/PIProperty.h.
#include "repository/core/PIProperty.h"

#include "repository/core/PropertyValue_proxy.h"

namespace {

// Builds the live property records of a set, from a stored value or from new text, and enters them
// in the set's lists.
constexpr char kValueClass[] = "PropertyValue";

}  // namespace

PIProperty::PIProperty(PIRecordSet* set, const PropertyValue& stored, int copy)
    : PIObject(set, stored.objectId(), copy), name(stored->propertyName()), value(stored->value()) {
    set->addProperty(this);
    // Keeps the rule that setState and the destructor rely on: a record in a state other than
    // unchanged stands in the change list.
    if (state != kUnchanged) set->addPropertyChange(this);
}

PIProperty::PIProperty(PIRecordSet* set, const String& name, const String& value)
    : PIObject(set, kValueClass), name(name), value(value) {
    set->addProperty(this);
    set->addPropertyChange(this);
}
