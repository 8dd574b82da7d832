// FlexibleArray: a raw, growable array of untyped pointer slots. It is the storage under
// CompactList (and through it every QZList<T>). Its two faults, a failed allocation and an
// index out of range in a list built on it, are fatal: they write one line on standard error
// and abort the process without touching the error stack.
#pragma once

#include <cstdint>

class FlexibleArray {
public:
    // An array of n slots, all null; n = 0 gives no storage at all.
    explicit FlexibleArray(unsigned n = 0);
    // Same capacity and a copy of every slot (the pointed-to objects are shared).
    FlexibleArray(const FlexibleArray& other);
    FlexibleArray& operator=(const FlexibleArray& other);
    ~FlexibleArray();

    // Sets every slot to value.
    void fill(void* value);
    // Resizes to n slots: 0 frees the storage; otherwise the first min(old, n) slots are
    // kept and the slots from the old capacity up to n are set to null.
    void setCapacity(unsigned n);

    unsigned capacity() const { return capacity_; }
    // The slot array; null while the capacity is 0.
    void** data() const { return data_; }

    // "[ALLOCFAILED] Memory allocation failed for FlexibleArray" on standard error, then abort.
    [[noreturn]] static void allocFailed();
    // "[INDEXRANGE] Index out of range in FlexibleArray" on standard error, then abort.
    [[noreturn]] static void indexError();

protected:
    void** data_;
    uint32_t capacity_;
};
