// Handle_Set: a set of socket handles, the reactor's registered interest for one kind of
// event and the handles a wait found ready for it.
//
// The handles are kept in ascending order, so a pass reports ready handles in ascending
// handle order. There is no size limit.
#pragma once

#include <vector>

class Handle_Set {
public:
    // Adds the handle; no effect when it is present.
    void set(int handle);
    // Removes the handle; no effect when it is absent.
    void clear(int handle);
    bool isSet(int handle) const;
    // Removes every handle.
    void zero() { handles_.clear(); }

    bool isEmpty() const { return handles_.empty(); }
    int count() const { return static_cast<int>(handles_.size()); }
    // The lowest handle, or -1 when the set is empty.
    int first() const { return handles_.empty() ? -1 : handles_.front(); }
    // The handles in ascending order.
    const std::vector<int>& handles() const { return handles_; }

private:
    std::vector<int> handles_;
};
