// GSkipList and SkipNode: node blocks, the level draw, search (also by value), insertion
// behind the first equal key, removal with level lowering, and clearing.
//
// A node block is laid out as: the node's forward pointers, padding up to the node's
// alignment, one hidden word holding the address of the forward pointers (which is also the
// block's start), then the node. The allocation hands the forward pointers to the node's
// constructor through SkipNodeLinks; operator delete finds the block through the hidden
// word, which lies outside the node object itself.
#include "base/GSkipList.h"

#include <cstdlib>
#include <ctime>

namespace {

// Alignment of a node within its block: that of malloc's own results.
const size_t kNodeAlignment = alignof(std::max_align_t);

// The level draw: a private generator of the classic form with 15-bit results, so that the
// rule "rise while the draw is below 16383" gives probability just under one half whatever
// the C library's RAND_MAX is.
const uint32_t kRandomMultiplier = 214013u;
const uint32_t kRandomIncrement = 2531011u;
const unsigned kRandomShift = 16;
const uint32_t kRandomMask = 0x7FFF;
const uint32_t kRiseBelow = 16383;

size_t prefixSize(unsigned level) {
    const size_t raw = (size_t(level) + 1) * sizeof(SkipNode*);
    return (raw + kNodeAlignment - 1) / kNodeAlignment * kNodeAlignment;
}

// The hidden word in front of a node.
SkipNode*** hiddenWordOf(void* node) {
    return reinterpret_cast<SkipNode***>(static_cast<char*>(node) - sizeof(SkipNode**));
}

uint32_t drawFifteenBits() {
    static uint32_t state = uint32_t(std::time(nullptr)) | 1u;
    state = state * kRandomMultiplier + kRandomIncrement;
    return (state >> kRandomShift) & kRandomMask;
}

}  // namespace

SkipNode::SkipNode(const SkipNodeLinks& links) : forward(links.forward_) {}

SkipNode::~SkipNode() = default;

void* SkipNode::operator new(size_t size, SkipNodeLinks& links) noexcept {
    const unsigned level = links.level();
    const size_t prefix = prefixSize(level);
    char* block = static_cast<char*>(std::malloc(prefix + size));
    if (block == nullptr) return nullptr;
    SkipNode** forwardArray = reinterpret_cast<SkipNode**>(block);
    for (unsigned i = 0; i < level; ++i) forwardArray[i] = nullptr;
    void* node = block + prefix;
    *hiddenWordOf(node) = forwardArray;
    links.forward_ = forwardArray;
    return node;
}

// A virtual destructor hands over the address that operator new returned (the complete
// node, whichever base SkipNode is), so the hidden word in front of it is found.
void SkipNode::operator delete(void* node) {
    if (node != nullptr) std::free(*hiddenWordOf(node));
}

void SkipNode::operator delete(void* node, SkipNodeLinks& /*links*/) { operator delete(node); }

GSLHeaderNode::GSLHeaderNode() : SkipNode(links_), links_{} {}

int GSLHeaderNode::matches(const void* /*value*/) const { return 0; }

void* GSLHeaderNode::value() const { return nullptr; }

GSkipList::GSkipList(int allowDuplicates, int compareMode)
    : level_(1),
      flags_(uint8_t((allowDuplicates != 0 ? kDuplicatesFlag : 0) |
                     (compareMode == 1 ? kCompareModeFlag : 0))) {}

GSkipList::~GSkipList() { clear(); }

unsigned GSkipList::randomLevel() {
    unsigned level = 1;
    while (level < kSkipListMaxLevel && drawFifteenBits() < kRiseBelow) ++level;
    return level;
}

int GSkipList::search(const void* key, SkipNode*& found, SkipNode** update) {
    if (key == nullptr) {
        // The first node is first on every one of its levels, so the header precedes it
        // throughout; filling update lets remove unlink it.
        if (update != nullptr) {
            for (unsigned i = 0; i < kSkipListMaxLevel; ++i) update[i] = &header_;
        }
        found = first();
        return found != nullptr;
    }
    const int mode = compareMode();
    SkipNode* node = &header_;
    int last = -1;
    for (int i = int(level_) - 1; i >= 0; --i) {
        last = -1;
        while (node->forward[i] != nullptr && (last = compare(node->forward[i], key, mode)) < 0) {
            node = node->forward[i];
            last = -1;
        }
        if (update != nullptr) update[i] = node;
    }
    found = node->forward[0];
    return found != nullptr && last == 0;
}

int GSkipList::searchValue(const void* key, const void* value, SkipNode*& found,
                           SkipNode** update) {
    const int mode = compareMode();
    // First walk: past smaller keys and past equal keys whose node does not match value.
    SkipNode* node = &header_;
    for (int i = int(level_) - 1; i >= 0; --i) {
        for (SkipNode* next = node->forward[i]; next != nullptr; next = node->forward[i]) {
            const int order = compare(next, key, mode);
            if (order > 0 || (order == 0 && next->matches(value))) break;
            node = next;
        }
        if (update != nullptr) update[i] = node;
    }
    found = node->forward[0];
    if (found != nullptr && found->matches(value)) return 1;
    // Second walk: past smaller keys and past equal keys whose value is another pointer.
    node = &header_;
    for (int i = int(level_) - 1; i >= 0; --i) {
        for (SkipNode* next = node->forward[i]; next != nullptr; next = node->forward[i]) {
            const int order = compare(next, key, mode);
            if (order > 0 || (order == 0 && next->value() == value)) break;
            node = next;
        }
        if (update != nullptr) update[i] = node;
    }
    found = node->forward[0];
    return 0;
}

int GSkipList::insert(const void* key, void* value) {
    SkipNode* update[kSkipListMaxLevel];
    SkipNode* found = nullptr;
    const int present = search(key, found, update);
    if (present && !allowsDuplicates()) return 1;
    unsigned nodeLevel = 1;
    if (present) {
        update[0] = found;
    } else {
        nodeLevel = randomLevel();
        for (unsigned i = level_; i < nodeLevel; ++i) update[i] = &header_;
    }
    SkipNode* node = createNode(key, value, nodeLevel);
    if (node == nullptr) return -1;
    if (nodeLevel > level_) level_ = uint16_t(nodeLevel);
    for (unsigned i = 0; i < nodeLevel; ++i) {
        node->forward[i] = update[i]->forward[i];
        update[i]->forward[i] = node;
    }
    return 0;
}

void* GSkipList::remove(const void* key, const void* value) {
    SkipNode* update[kSkipListMaxLevel] = {};
    SkipNode* node = nullptr;
    const int found = value == nullptr ? search(key, node, update)
                                       : searchValue(key, value, node, update);
    if (!found || node == nullptr) return nullptr;
    for (unsigned i = 0; i < level_ && update[i] != nullptr && update[i]->forward[i] == node; ++i) {
        update[i]->forward[i] = node->forward[i];
    }
    void* removedValue = node->value();
    delete node;
    while (level_ > 1 && header_.forward[level_ - 1] == nullptr) --level_;
    return removedValue;
}

void GSkipList::clear() {
    SkipNode* node = header_.forward[0];
    while (node != nullptr) {
        SkipNode* following = node->forward[0];
        delete node;
        node = following;
    }
    for (unsigned i = 0; i < kSkipListMaxLevel; ++i) header_.forward[i] = nullptr;
}
