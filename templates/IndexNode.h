// IndexNode<T>: one entry of a plain keyed index (templates/Index.h): a skip-list node holding
// a pointer to the filed object, which it neither owns nor counts. Only the index creates
// nodes (in the block the skip list's node allocation provides); the skip list destroys them.
#pragma once

#include "base/GSkipList.h"

template <class T>
class IndexNode : public SkipNode {
public:
    // links are those of the node's allocation.
    IndexNode(const SkipNodeLinks& links, T* object) : SkipNode(links), object_(object) {}
    IndexNode(const IndexNode&) = delete;
    IndexNode& operator=(const IndexNode&) = delete;

    // Non-zero when value is the filed object's address.
    int matches(const void* value) const override { return value == object_ ? 1 : 0; }
    // The filed object, as the skip list's value.
    void* value() const override { return object_; }
    T* object() const { return object_; }

private:
    T* object_;
};
