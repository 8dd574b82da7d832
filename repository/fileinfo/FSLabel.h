// FSLabel: a component label (FILabel) that reads and writes itself: the part (FSPart.h), the
// type on a line, the text in the multi-line form, R (the number of item references) on a
// line, then the item-reference records (FSCompItemRef.h) in list order.
//
// Reading gives the text to the label through setValue, so a label with text becomes created
// and enters the label changes, one without stays unchanged; each reference is made anew in the
// label and read. Writing stops before a reference when the stream has failed.
#pragma once

#include "repository/CompLabel.h"
#include "repository/fileinfo/FIPart.h"
#include "repository/fileinfo/FSPart.h"

class FSComponent;

class FSLabel : public FILabel, public FSPart {
public:
    // A new label of owner's component without type and text, to be read.
    explicit FSLabel(FSComponent* owner);
    // The stored label as a record of owner (FILabel's form).
    FSLabel(FIFileInfo* owner, const CompLabel& stored, int copy);

    void read(std::istream& in) override;
    void write(std::ostream& out) override;

    // The record of any label.
    static void writeRecord(std::ostream& out, const FILabel& record);
};
