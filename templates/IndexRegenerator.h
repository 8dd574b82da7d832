// IndexRegenerator: the base of the index payloads. A payload names one entry apart from its
// node (the index, the element's key attribute or attributes, the element) and can file that
// entry again. Key attributes carry payloads in a QZList<IndexRegenerator> while they change
// their value (templates/RefKey.h) and delete them through this base.
#pragma once

class IndexRegenerator {
public:
    IndexRegenerator() = default;
    IndexRegenerator(const IndexRegenerator&) = default;
    IndexRegenerator& operator=(const IndexRegenerator&) = default;
    virtual ~IndexRegenerator() = default;

    // Files the entry in its index under the current value of its key attribute(s): 0 filed,
    // 1 an equal key is present (the index has pushed its duplicate message), -1 no node.
    virtual int regenerate() = 0;
};
