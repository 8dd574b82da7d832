// Tracked memory: a doubly linked list of checked blocks and a chunk pool on top of it.
// See convert/TrackedMemory.h.
#include "convert/TrackedMemory.h"

#include "convert/FscRun.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Written into every block header; a block whose header lacks it was not made here or has
// been overwritten.
constexpr std::uint32_t kCheckWord = 0x5C3DE7A1u;
// Requests of this size and more bypass the pool.
constexpr std::size_t kPoolLargeRequest = 512;
// Size of one pool chunk.
constexpr std::size_t kPoolChunkSize = 10240;
// Every piece of a chunk starts at a multiple of this.
constexpr std::size_t kPoolAlignment = alignof(std::max_align_t);

struct alignas(std::max_align_t) BlockHeader {
    BlockHeader* next;
    BlockHeader* previous;
    std::uint32_t check;
};

// The list head; it points to itself when the list is empty.
BlockHeader& head() {
    static BlockHeader list = {&list, &list, kCheckWord};
    return list;
}

// The current pool chunk and the room left in it.
char* poolCursor = nullptr;
std::size_t poolRoom = 0;

BlockHeader* headerOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }
void* bytesOf(BlockHeader* header) { return header + 1; }

void linkFront(BlockHeader* header) {
    BlockHeader& list = head();
    header->check = kCheckWord;
    header->previous = &list;
    header->next = list.next;
    list.next->previous = header;
    list.next = header;
}

void unlink(BlockHeader* header) {
    header->previous->next = header->next;
    header->next->previous = header->previous;
}

void reportBadBlock(const char* what, void* block) {
    std::fprintf(fscErr(), "%s %p\n", what, block);
    std::fflush(fscErr());
}

std::size_t roundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

}  // namespace

void* cmalloc(std::size_t n) {
    if (n > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + n));
    if (!header) return nullptr;
    linkFront(header);
    return bytesOf(header);
}

void* cmrealloc(void* block, std::size_t n) {
    if (!block) return cmalloc(n);
    BlockHeader* header = headerOf(block);
    if (header->check != kCheckWord) {
        reportBadBlock("Bad realloc", block);
        return nullptr;
    }
    if (n > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    unlink(header);
    auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + n));
    if (!moved) {
        linkFront(header);
        return nullptr;
    }
    linkFront(moved);
    return bytesOf(moved);
}

void* cmcalloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* block = cmalloc(count * size);
    if (block) std::memset(block, 0, count * size);
    return block;
}

void cmfree(void* block) {
    if (!block) return;
    BlockHeader* header = headerOf(block);
    if (header->check != kCheckWord) {
        reportBadBlock("Bad free", block);
        return;
    }
    unlink(header);
    std::memset(header, 0, sizeof(BlockHeader));
    std::free(header);
}

void cmreset() {
    BlockHeader& list = head();
    BlockHeader* header = list.next;
    while (header != &list) {
        if (header->check != kCheckWord) {
            reportBadBlock("Bad cmreset", bytesOf(header));
            break;
        }
        BlockHeader* next = header->next;
        std::memset(header, 0, sizeof(BlockHeader));
        std::free(header);
        header = next;
    }
    list.next = &list;
    list.previous = &list;
    poolCursor = nullptr;
    poolRoom = 0;
}

void* poolAlloc(std::size_t n) {
    if (n >= kPoolLargeRequest) return cmalloc(n);
    std::size_t size = roundUp(n == 0 ? 1 : n, kPoolAlignment);
    if (size > poolRoom) {
        auto* chunk = static_cast<char*>(cmalloc(kPoolChunkSize));
        if (!chunk) return nullptr;
        poolCursor = chunk;
        poolRoom = kPoolChunkSize;
    }
    void* piece = poolCursor;
    poolCursor += size;
    poolRoom -= size;
    return piece;
}

int cmblockCount() {
    int count = 0;
    const BlockHeader& list = head();
    for (const BlockHeader* header = list.next; header != &list; header = header->next) ++count;
    return count;
}
