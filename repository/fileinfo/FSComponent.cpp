// Components in their stored form. See repository/fileinfo/FSComponent.h.
#include "repository/fileinfo/FSComponent.h"

#include "repository/fileinfo/FIPart.h"
#include "repository/fileinfo/FSLabel.h"

#include <istream>
#include <ostream>

FSComponent::FSComponent(FIComponent* record) : FSPart(record), component(record) {}

void FSComponent::setComponent(FIComponent* record) {
    component = record;
    setPart(record);
}

void FSComponent::read(std::istream& in) {
    FSPart::read(in);
    if (readLine(in, component->type) != 0) return;
    int32_t count = 0;
    if (readCount(in, count) != 0) return;
    for (; count > 0 && in.good(); --count) (new FSLabel(this))->read(in);
}

void FSComponent::write(std::ostream& out) {
    writeRecord(out, *component);
}

void FSComponent::writeRecord(std::ostream& out, const FIComponent& record) {
    FSPart::writeRecord(out, record);
    out << record.type << '\n' << record.labels.count() << '\n';
    for (int i = 0; i < record.labels.count() && out.good(); ++i) FSLabel::writeRecord(out, *record.labels.at(i));
}
