// FSPart: a diagram part in its stored text form: the identifier line, P (the number of its
// properties) on a line, then the property records (FSProperty.h) from the last property to
// the first. Reading makes each property anew in the part, so the properties come back in the
// reverse of their order when written; it stops at the first record that cannot be read.
#pragma once

#include "repository/fileinfo/FSObject.h"

class FIPart;

class FSPart : public FSObject {
public:
    FSPart() = default;
    explicit FSPart(FIPart* record);

    void read(std::istream& in) override;
    void write(std::ostream& out) override;

    // The record of any part.
    static void writeRecord(std::ostream& out, const FIPart& record);

    void setPart(FIPart* record);

    // The same record as object (not owned).
    FIPart* part = nullptr;
};
