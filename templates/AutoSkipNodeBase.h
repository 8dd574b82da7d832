// AutoSkipNodeBase: the skip-list node of a self-maintaining index as its key attributes see
// it. A key attribute (templates/RefKey.h) lists the nodes filed under it through this base,
// without knowing the index's element or key types, and reaches them only through detach
// (before its value changes or when it is destroyed) and keyChanged (when its holder drops
// its cached attributes). The skip list reaches a node through the SkipNode operations.
#pragma once

#include "base/GSkipList.h"

class IndexRegenerator;

class AutoSkipNodeBase : public SkipNode {
public:
    explicit AutoSkipNodeBase(const SkipNodeLinks& links) : SkipNode(links) {}
    AutoSkipNodeBase(const AutoSkipNodeBase&) = delete;
    AutoSkipNodeBase& operator=(const AutoSkipNodeBase&) = delete;
    ~AutoSkipNodeBase() override = default;

    // Takes the node's entry out of its index; the node no longer exists afterwards. With
    // keepPayload non-zero the payload survives and the caller owns it; otherwise it is
    // deleted with the node and the result is null.
    virtual IndexRegenerator* detach(int keepPayload) = 0;
    // Suspends the node's index (when it is valid) and marks it for rebuilding; the node no
    // longer exists afterwards, its payload waits in the index.
    virtual void keyChanged() = 0;
};
