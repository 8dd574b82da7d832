// CompactList: counted pointer slots with the growth rule, insertion and removal by shifting
// slots with memmove, and the index checks that make every fault fatal.
#include "base/CompactList.h"

#include <cstdlib>
#include <cstring>

namespace {

// The class-wide unit of growth: a positive growth argument counts in units of this many
// slots, and a list that grows from no storage first gets this many.
const int kGrowthUnit = 2;

int32_t growthRule(int g) {
    if (g > 0) return kGrowthUnit * g;
    if (g < 0) return g - 1;
    return 0;
}

}  // namespace

CompactList::CompactList(unsigned n, int g) : FlexibleArray(n), count_(0), growth_(growthRule(g)) {}

CompactList& CompactList::operator=(const CompactList& other) {
    if (this == &other) return *this;
    FlexibleArray::operator=(other);
    count_ = other.count_;
    growth_ = other.growth_;
    return *this;
}

void CompactList::reset(unsigned n) {
    setCapacity(n);
    count_ = 0;
}

bool CompactList::reserve(unsigned n) {
    if (growth_ == 0 && capacity_ < n) allocFailed();
    if (capacity_ == 0) setCapacity(kGrowthUnit);
    while (capacity_ < n && data_ != nullptr) {
        const uint64_t grown = growth_ < 1 ? uint64_t(-int64_t(growth_)) * capacity_
                                           : uint64_t(capacity_) + uint64_t(growth_);
        if (grown > UINT32_MAX) allocFailed();
        setCapacity(unsigned(grown));
    }
    return data_ != nullptr;
}

void** CompactList::append(void* p) {
    if (uint32_t(count_) >= capacity_) reserve(capacity_ + 1);
    if (uint32_t(count_) >= capacity_) return nullptr;
    void** slot = &data_[count_++];
    *slot = p;
    return slot;
}

void CompactList::appendAll(const CompactList& other) {
    const int32_t added = other.count_;
    if (added == 0) return;
    if (uint32_t(count_ + added) >= capacity_) reserve(unsigned(count_ + added));
    // Reserving may move the storage; read the other's slots only afterwards.
    std::memmove(data_ + count_, other.data_, size_t(added) * sizeof(void*));
    count_ += added;
}

void CompactList::insert(int i, void* p) {
    if (i < 0 || i > count_) indexError();
    if (i == count_) {
        append(p);
        return;
    }
    if (uint32_t(count_) >= capacity_) reserve(capacity_ + 1);
    std::memmove(data_ + i + 1, data_ + i, size_t(count_ - i) * sizeof(void*));
    data_[i] = p;
    ++count_;
}

void CompactList::insert(int i, const CompactList& other) {
    if (i < 0 || i > count_) indexError();
    const int32_t added = other.count_;
    if (added == 0) return;
    // A list inserted into itself is copied first, so the shift cannot disturb the source.
    const CompactList source(other);
    if (uint32_t(count_ + added) > capacity_) reserve(unsigned(count_ + added));
    std::memmove(data_ + i + added, data_ + i, size_t(count_ - i) * sizeof(void*));
    std::memcpy(data_ + i, source.data_, size_t(added) * sizeof(void*));
    count_ += added;
}

void CompactList::removeLast() {
    if (count_ < 1) indexError();
    --count_;
}

void CompactList::removeAt(int i) {
    checkIndex(i);
    std::memmove(data_ + i, data_ + i + 1, size_t(count_ - i - 1) * sizeof(void*));
    --count_;
}

void CompactList::removeRange(int i, int j) {
    checkRange(i, j);
    const int32_t removed = j - i + 1;
    std::memmove(data_ + i, data_ + j + 1, size_t(count_ - j - 1) * sizeof(void*));
    count_ -= removed;
}

void CompactList::remove(void* p) {
    const int i = indexOf(p);
    if (i >= 0) removeAt(i);
}

int CompactList::indexOf(const void* p) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (data_[i] == p) return i;
    }
    return -1;
}

void* CompactList::at(int i) const {
    checkIndex(i);
    return data_[i];
}

void CompactList::set(int i, void* p) {
    checkIndex(i);
    data_[i] = p;
}

void CompactList::sortSlots(int (*adapter)(const void*, const void*)) {
    if (count_ > 1) std::qsort(data_, size_t(count_), sizeof(void*), adapter);
}

void CompactList::checkIndex(int i) const {
    if (i < 0 || i >= count_) indexError();
}

void CompactList::checkRange(int i, int j) const {
    if (i < 0 || j < i || j >= count_) indexError();
}
