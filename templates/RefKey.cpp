// RefKey: moving the entries filed under a key attribute out of their indexes and back.
// Every detach and keyChanged destroys the node it is sent to (and keyChanged every other node
// of the same index), which takes the node out of the list; so each walk sends to the first
// node of the list until the list is empty, and so reaches every node filed at its start.
#include "templates/RefKey.h"

RefKey::RefKey(RefCounted* owner) : nodes_(0, -1), owner_(owner) {}

RefKey::~RefKey() { detachNodes(); }

void RefKey::detachNodes(QZList<IndexRegenerator>* transit) {
    const int keepPayload = transit != nullptr ? 1 : 0;
    while (!nodes_.isEmpty()) {
        IndexRegenerator* payload = nodes_.at(0)->detach(keepPayload);
        if (transit != nullptr) transit->append(payload);
    }
}

void RefKey::reattach(QZList<IndexRegenerator>& transit) {
    for (int i = 0; i < transit.count(); ++i) {
        IndexRegenerator* payload = transit.at(i);
        payload->regenerate();
        delete payload;
        transit.set(i, nullptr);
    }
}

void RefKey::invalidateIndexes() {
    while (!nodes_.isEmpty()) nodes_.at(0)->keyChanged();
}
