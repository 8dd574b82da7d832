// The root of the castTo scheme and the merging of the answers of several bases.
#include "base/RTTI.h"

#include <initializer_list>

namespace {

// The common non-null answer; null when there is none or when two answers differ.
void* mergeAnswers(std::initializer_list<void*> answers) {
    void* common = nullptr;
    for (void* answer : answers) {
        if (!answer) continue;
        if (common && common != answer) return nullptr;
        common = answer;
    }
    return common;
}

}  // namespace

RTTI::~RTTI() = default;

const std::type_info& RTTI::typeId() const {
    return typeid(*this);
}

void* RTTI::castTo(const std::type_info& type) {
    return type == typeid(RTTI) ? static_cast<void*>(this) : nullptr;
}

void* mergeCasts(void* first, void* second) {
    return mergeAnswers({first, second});
}

void* mergeCasts(void* first, void* second, void* third) {
    return mergeAnswers({first, second, third});
}

void* mergeCasts(void* first, void* second, void* third, void* fourth) {
    return mergeAnswers({first, second, third, fourth});
}
