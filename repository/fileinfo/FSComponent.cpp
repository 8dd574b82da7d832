// Components in their stored form. See repository/fileinfo/FSComponent.h.
#include "repository/fileinfo/FSComponent.h"

#include "repository/fileinfo/FIFileInfo.h"
#include "repository/fileinfo/FIPart.h"
#include "repository/fileinfo/FSLabel.h"
#include "repository/fileinfo/PSObject.h"

#include <istream>
#include <ostream>

namespace {

// The first property of part whose name holds a line feed; null when none does.
const FIObject* lineBreakingProperty(const FIPart& part) {
    // Only names are tested, in list order, and the first hit ends the search.
    for (int i = 0; i < part.properties.count(); ++i) {
        if (!PSObject::fitsOneLine(part.properties.at(i)->name)) return part.properties.at(i);
    }
    return nullptr;
}

// The label, one of its item references or a property of either whose one-line field holds a
// line feed; null when none does.
const FIObject* lineBreakingLabel(const FILabel& label) {
    // The label's own type and properties come before its references, and each reference's type
    // before its properties, so the outermost culprit is reported first.
    if (!PSObject::fitsOneLine(label.type)) return &label;
    if (const FIObject* property = lineBreakingProperty(label)) return property;
    for (int i = 0; i < label.itemRefs.count(); ++i) {
        const FICompItemRef* ref = label.itemRefs.at(i);
        if (!PSObject::fitsOneLine(ref->itemType)) return ref;
        if (const FIObject* property = lineBreakingProperty(*ref)) return property;
    }
    return nullptr;
}

}  // namespace

FSComponent::FSComponent(FIComponent* record) : FSPart(record), component(record) {}

// Both pointers must move together: read fills the part through FSPart and the type and labels
// through component.
void FSComponent::setComponent(FIComponent* record) {
    component = record;
    setPart(record);
}

void FSComponent::read(std::istream& in) {
    FSPart::read(in);
    // Without a type line the labels are not attempted, as the count could no longer be found by
    // position.
    if (readLine(in, component->type) != 0) return;
    int32_t count = 0;
    if (readCount(in, count) != 0) return;
    // With a count of 3 and a stream failing inside the second label, two labels are made and the
    // third is never begun. A zero or negative count makes none.
    for (; count > 0 && in.good(); --count) (new FSLabel(this))->read(in);
}

void FSComponent::write(std::ostream& out) {
    writeRecord(out, *component);
}

const FIObject* FSComponent::lineBreaking(const FIComponent& record) {
    // A line feed inside a one-line field would push each later field down a line on reading, so
    // the offending object is returned, not just a flag.
    if (!PSObject::fitsOneLine(record.type)) return &record;
    if (const FIObject* property = lineBreakingProperty(record)) return property;
    for (int i = 0; i < record.labels.count(); ++i) {
        if (const FIObject* found = lineBreakingLabel(*record.labels.at(i))) return found;
    }
    return nullptr;
}

const FIObject* FSComponent::lineBreaking(const FIFileInfo& info) {
    for (int i = 0; i < info.components().count(); ++i) {
        if (const FIObject* found = lineBreaking(*info.components().at(i))) return found;
    }
    return nullptr;
}

void FSComponent::writeRecord(std::ostream& out, const FIComponent& record) {
    FSPart::writeRecord(out, record);
    out << record.type << '\n' << record.labels.count() << '\n';
    // The count is already written, so a stream failing here leaves fewer labels than announced;
    // only the stream's state tells the caller.
    for (int i = 0; i < record.labels.count() && out.good(); ++i) FSLabel::writeRecord(out, *record.labels.at(i));
}
