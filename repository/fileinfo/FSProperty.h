// FSProperty: a property record of a diagram part (FIProperty) that reads and writes itself:
// the identifier line, the name on a line, the value in the multi-line text form.
#pragma once

#include "repository/PropertyValue.h"
#include "repository/fileinfo/FIPart.h"
#include "repository/fileinfo/FSObject.h"

class FSPart;

class FSProperty : public FSObject, public FIProperty {
public:
    // A new, created property of owner's part with empty name and value, to be read.
    explicit FSProperty(FSPart* owner);
    // The stored value as a record of owner (FIProperty's form).
    FSProperty(FIFileInfo* owner, const PropertyValue& stored, int copy);

    void read(std::istream& in) override;
    void write(std::ostream& out) override;

    // The record of any property.
    static void writeRecord(std::ostream& out, const FIProperty& record);
};
