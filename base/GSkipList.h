// GSkipList: a generic skip list of up to 16 levels whose node creation and key comparison
// are virtual; the base of the keyed indexes of the repository classes. SkipNode is the base
// of its nodes: a node and its forward pointers (one per level of the node) are one
// allocation, made by SkipNode's placement operator new and freed by its operator delete.
// Keys are untyped pointers the list only hands to compare.
#pragma once

#include <cstddef>
#include <cstdint>

class SkipNode;

// The forward pointers of one node being created. A list's createNode makes one for the
// node's level, the allocation of the node fills it, and the node's constructor hands it on
// to SkipNode's constructor:
//     SkipNodeLinks links(level);
//     return new (links) Node(links, ...);
// The allocation happens before the constructor runs, so the constructor always receives
// the array of its own block.
class SkipNodeLinks {
public:
    explicit SkipNodeLinks(unsigned level) : level_(level) {}
    SkipNodeLinks(const SkipNodeLinks&) = delete;
    SkipNodeLinks& operator=(const SkipNodeLinks&) = delete;

    unsigned level() const { return level_; }

private:
    friend class SkipNode;

    unsigned level_;
    SkipNode** forward_ = nullptr;
};

// The rule for node types: SkipNode has no default constructor, so every node type must
// pass the SkipNodeLinks of its allocation to it; a type that does not fails to compile.
// Because the forward pointers are handed over rather than found by the node's address,
// SkipNode may be any base of a node type, not only its first.
class SkipNode {
public:
    // Takes the forward pointers that the allocation with the same links placed in the
    // node's block.
    explicit SkipNode(const SkipNodeLinks& links);
    virtual ~SkipNode();

    // Non-zero when the node carries value.
    virtual int matches(const void* value) const = 0;
    // The node's value pointer.
    virtual void* value() const = 0;

    // One block with links.level() null forward pointers in front of a node of size bytes,
    // recorded in links; null when the allocation fails.
    static void* operator new(size_t size, SkipNodeLinks& links) noexcept;
    // Frees the whole block.
    static void operator delete(void* node);
    static void operator delete(void* node, SkipNodeLinks& links);
    // Nodes exist only with their forward pointers.
    static void* operator new(size_t size) = delete;

    // The node's forward pointers, one per level.
    SkipNode** forward;

protected:
    // For a node whose forward pointers live elsewhere (the list's header).
    explicit SkipNode(SkipNode** forwardArray) : forward(forwardArray) {}
};

// The largest level of a skip list (and the number of the header's forward pointers).
const unsigned kSkipListMaxLevel = 16;

// The header of a skip list: 16 forward pointers; it carries no value.
class GSLHeaderNode : public SkipNode {
public:
    GSLHeaderNode();
    GSLHeaderNode(const GSLHeaderNode&) = delete;
    GSLHeaderNode& operator=(const GSLHeaderNode&) = delete;

    int matches(const void* value) const override;
    void* value() const override;

private:
    SkipNode* links_[kSkipListMaxLevel];
};

class GSkipList {
public:
    // An empty list at level 1. allowDuplicates non-zero lets equal keys in; compareMode 1
    // sets the mode bit that every compare call receives.
    GSkipList(int allowDuplicates, int compareMode);
    GSkipList(const GSkipList&) = delete;
    GSkipList& operator=(const GSkipList&) = delete;
    // Deletes every node.
    virtual ~GSkipList();

    // A new node for key and value with level forward pointers (allocated as SkipNodeLinks
    // shows), or null.
    virtual SkipNode* createNode(const void* key, void* value, unsigned level) = 0;
    // Negative when node's key is less than key, 0 when equal, positive when greater.
    virtual int compare(SkipNode* node, const void* key, int mode) = 0;

    // Sets found to the first node whose key is not less than key (null when none) and
    // answers non-zero when its key equals key; with update, records per level the last node
    // before it. A null key finds the first node (update then holds the header throughout).
    int search(const void* key, SkipNode*& found, SkipNode** update = nullptr);
    // As search, but the node found must also match value (see the .cpp for the walk).
    int searchValue(const void* key, const void* value, SkipNode*& found, SkipNode** update);
    // 0 when a node was inserted, 1 when key is present and duplicates are not allowed,
    // -1 when createNode gave null. A duplicate goes right behind the first equal key.
    int insert(const void* key, void* value);
    // Unlinks and deletes the node of key (any value when value is null, else the one that
    // matches value); answers the removed node's value pointer (only as a truth value: the
    // node may have owned it), or null when nothing was found.
    void* remove(const void* key, const void* value);
    // Deletes every node; the level stays as it was.
    void clear();

    // The first node, or null for an empty list.
    SkipNode* first() const { return header_.forward[0]; }
    unsigned level() const { return level_; }
    bool allowsDuplicates() const { return (flags_ & kDuplicatesFlag) != 0; }

    // A random level from 1 to 16: rises while a 15-bit draw is below 16383, so each
    // further level has a probability just under one half.
    static unsigned randomLevel();

protected:
    static const uint8_t kDuplicatesFlag = 1;
    static const uint8_t kCompareModeFlag = 2;

    int compareMode() const { return (flags_ & kCompareModeFlag) != 0 ? 1 : 0; }

    GSLHeaderNode header_;
    uint16_t level_;
    uint8_t flags_;
};
