// FSComponent: a component in its stored text form: the part (FSPart.h), the type on a line,
// L (the number of labels) on a line, then the label records (FSLabel.h) in list order. The
// graph and matrix component classes derive from FIComponent and from this class, and add their
// own lines after these.
//
// Reading makes each label anew in the component (unchanged, without stored row) and reads it,
// while labels remain and the stream is good. Writing stops before a label when the stream has
// failed.
//
// The type of a component or label, the item type of an item reference and the name of a
// property are one line each: one that holds a line feed would be read back as two fields, and
// the file with it would not read. The file writers ask lineBreaking before they open a file.
#pragma once

#include "repository/fileinfo/FSPart.h"

class FIComponent;
class FIFileInfo;
class FIObject;

class FSComponent : public FSPart {
public:
    FSComponent() = default;
    explicit FSComponent(FIComponent* record);

    void read(std::istream& in) override;
    void write(std::ostream& out) override;

    // The record of any component.
    static void writeRecord(std::ostream& out, const FIComponent& record);
    // The first record of record's stored form (the component, a label, an item reference, or
    // a property of any of them) whose one-line field holds a line feed; null when none does.
    static const FIObject* lineBreaking(const FIComponent& record);
    // The same over every component of info, in list order.
    static const FIObject* lineBreaking(const FIFileInfo& info);

    void setComponent(FIComponent* record);

    // The same record as part (not owned).
    FIComponent* component = nullptr;
};
