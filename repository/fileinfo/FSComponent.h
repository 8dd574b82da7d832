// FSComponent: a component in its stored text form: the part (FSPart.h), the type on a line,
// L (the number of labels) on a line, then the label records (FSLabel.h) in list order. The
// graph and matrix component classes derive from FIComponent and from this class, and add their
// own lines after these.
//
// Reading makes each label anew in the component (unchanged, without stored row) and reads it,
// while labels remain and the stream is good. Writing stops before a label when the stream has
// failed.
#pragma once

#include "repository/fileinfo/FSPart.h"

class FIComponent;

class FSComponent : public FSPart {
public:
    FSComponent() = default;
    explicit FSComponent(FIComponent* record);

    void read(std::istream& in) override;
    void write(std::ostream& out) override;

    // The record of any component.
    static void writeRecord(std::ostream& out, const FIComponent& record);

    void setComponent(FIComponent* record);

    // The same record as part (not owned).
    FIComponent* component = nullptr;
};
