// FSCompItemRef: an item reference of a label (FICompItemRef) that reads and writes itself: the
// part (FSPart.h), then qualifierId, itemType, scope, the qualifier item's identifier (nil when
// none), nameBegin and nameLength, one line each. The name texts and the resolved item are not
// stored: the label's text gives the name back.
//
// Reading: the reference is made anew in the label (empty type, scope 1, at 0 for 0
// characters; created). When the six lines were read, the reference takes them, its qualifier
// identifier and qualifier item moved into the running repository as identifier lines are; in
// every case its name is cut last. The qualifier link is made once every reference is read
// (resolveQualifier).
#pragma once

#include "repository/CompItemRef.h"
#include "repository/fileinfo/FIPart.h"
#include "repository/fileinfo/FSPart.h"

class FSLabel;

class FSCompItemRef : public FICompItemRef, public FSPart {
public:
    // A new reference of owner, to be read.
    explicit FSCompItemRef(FSLabel* owner);
    // The stored reference as a record of owner (FICompItemRef's form).
    FSCompItemRef(FIFileInfo* owner, const CompItemRef& stored, int copy);

    void read(std::istream& in) override;
    void write(std::ostream& out) override;

    // The record of any item reference.
    static void writeRecord(std::ostream& out, const FICompItemRef& record);
};
