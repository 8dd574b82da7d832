// FlexibleArray: slot storage through malloc/realloc, so that growth keeps the old slots
// without copying element by element, and the two fatal reports of the pointer lists.
#include "base/FlexibleArray.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kAllocFailedLine[] = "[ALLOCFAILED] Memory allocation failed for FlexibleArray";
const char kIndexErrorLine[] = "[INDEXRANGE] Index out of range in FlexibleArray";

[[noreturn]] void reportAndAbort(const char* line) {
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    // abort need not flush open streams, so pending output of all of them is written out here
    // first.
    std::fflush(nullptr);
    std::abort();
}

// Allocates n null slots (n > 0); a failure is fatal.
void** allocateSlots(unsigned n) {
    // calloc checks the product of count and size itself, so a huge n ends in allocFailed, not in
    // a block that is too small.
    void** slots = static_cast<void**>(std::calloc(n, sizeof(void*)));
    if (slots == nullptr) FlexibleArray::allocFailed();
    return slots;
}

}  // namespace

FlexibleArray::FlexibleArray(unsigned n) : data_(nullptr), capacity_(0) {
    if (n == 0) return;
    data_ = allocateSlots(n);
    capacity_ = n;
}

FlexibleArray::FlexibleArray(const FlexibleArray& other) : data_(nullptr), capacity_(0) {
    // An empty source has null data_, so both members stay as initialized and memcpy never sees a
    // null pointer.
    if (other.capacity_ == 0) return;
    data_ = allocateSlots(other.capacity_);
    capacity_ = other.capacity_;
    std::memcpy(data_, other.data_, capacity_ * sizeof(void*));
}

FlexibleArray& FlexibleArray::operator=(const FlexibleArray& other) {
    if (this == &other) return *this;
    void** copy = other.capacity_ == 0 ? nullptr : allocateSlots(other.capacity_);
    if (copy != nullptr) std::memcpy(copy, other.data_, other.capacity_ * sizeof(void*));
    std::free(data_);
    data_ = copy;
    capacity_ = other.capacity_;
    return *this;
}

// Frees the slots only; the objects they point to are left alone.
FlexibleArray::~FlexibleArray() { std::free(data_); }

void FlexibleArray::fill(void* value) {
    for (uint32_t i = 0; i < capacity_; ++i) data_[i] = value;
}

void FlexibleArray::setCapacity(unsigned n) {
    // Handled apart because the result of realloc with size 0 varies between C libraries.
    if (n == 0) {
        std::free(data_);
        data_ = nullptr;
        capacity_ = 0;
        return;
    }
    if (data_ == nullptr) {
        data_ = allocateSlots(n);
        capacity_ = n;
        return;
    }
    std::size_t bytes = 0;
    // Unlike calloc, realloc takes a ready byte count, so a wrapped product has to be caught here.
    if (__builtin_mul_overflow(static_cast<std::size_t>(n), sizeof(void*), &bytes)) allocFailed();
    void** grown = static_cast<void**>(std::realloc(data_, bytes));
    if (grown == nullptr) allocFailed();
    // realloc leaves added slots uninitialized. capacity_ must still be the old count here:
    // growing from 4 to 6 nulls slots 4 and 5, while shrinking from 6 to 4 skips the loop.
    for (uint32_t i = capacity_; i < n; ++i) grown[i] = nullptr;
    data_ = grown;
    capacity_ = n;
}

void FlexibleArray::allocFailed() { reportAndAbort(kAllocFailedLine); }

void FlexibleArray::indexError() { reportAndAbort(kIndexErrorLine); }
