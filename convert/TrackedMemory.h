// Tracked memory of the edit-history program: every block the program allocates while it
// works on one module is linked into one list, so that the per-module reset (and the fatal
// path that runs it) can release everything at once with cmreset.
//
// Each block carries a small header {next, previous, check word} in front of the bytes the
// caller sees. The check word is tested before a block is reallocated or released; a block
// that fails the test is reported on the program's error stream and left alone.
//
// Small requests can be served from a pool of 10240-byte chunks (poolAlloc); pooled memory
// is never released singly, only with the module.
//
// No pointer into tracked memory may outlive the module that allocated it. Single-threaded.
#pragma once

#include <cstddef>

// A new tracked block of n bytes, or null when memory is exhausted.
void* cmalloc(std::size_t n);
// Resizes a tracked block (null: cmalloc). A block with a wrong check word is reported as
// "Bad realloc %p" and null is returned; on exhaustion null is returned and the block stays.
void* cmrealloc(void* block, std::size_t n);
// A zeroed tracked block of count * size bytes, or null (also when the product overflows).
void* cmcalloc(std::size_t count, std::size_t size);
// Releases a tracked block (null: nothing). A wrong check word is reported as "Bad free %p"
// and nothing is released.
void cmfree(void* block);
// Releases every tracked block and forgets the pool. A block with a wrong check word stops
// the walk with "Bad cmreset %p"; the list is emptied either way.
void cmreset();

// Memory for small records: requests of 512 bytes or more get their own tracked block;
// smaller ones are cut from the current 10240-byte chunk (rounded up so that every piece is
// suitably aligned), a new chunk being taken when the current one has too little room.
// Null when memory is exhausted.
void* poolAlloc(std::size_t n);

// The number of blocks on the tracked list (for tests and traces).
int cmblockCount();
