// The root of the castTo scheme and the merging of the answers of several bases.
#include "base/RTTI.h"

RTTI::~RTTI() = default;

const std::type_info& RTTI::typeId() const {
    return typeid(*this);
}

void* RTTI::castTo(const std::type_info& type) {
    return type == typeid(RTTI) ? static_cast<void*>(this) : nullptr;
}

void* mergeCasts(void* first, void* second) {
    if (!first) return second;
    if (!second) return first;
    return first == second ? first : nullptr;
}

void* mergeCasts(void* first, void* second, void* third) {
    // An ambiguity between the first two must not be hidden by a third answer.
    if (first && second && first != second) return nullptr;
    return mergeCasts(mergeCasts(first, second), third);
}

void* mergeCasts(void* first, void* second, void* third, void* fourth) {
    void* front = mergeCasts(first, second);
    void* back = mergeCasts(third, fourth);
    if ((first && second && !front) || (third && fourth && !back)) return nullptr;
    return mergeCasts(front, back);
}
