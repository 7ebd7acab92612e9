#pragma once
// The heap underneath every container: blocks whose usable size the containers
// read back as their capacity, and the two ways the process stops when the heap
// runs dry.
#include <cstddef>
#include "foundation/export.h"

// Every block carries a header of kBlockHeader bytes in front of it; its first word
// is the size that was asked for.
const size_t kBlockHeader = 16;  // keeps the block 16-byte aligned, as malloc's are

// Usable size of a block from blockAlloc/blockRealloc, 0 for a null pointer.
// It is the one record of a container's capacity: nothing stores capacities.
// Inline, and exported all the same: every push_back and append asks it.
RUVELO_EXPORT inline size_t blockSize(const void* block)
{
    return block ? static_cast<const size_t*>(block)[-2] : 0;
}

// malloc, realloc and free for container blocks. They keep blockSize exact:
// a block reports the size it was asked for, in every build.
RUVELO_EXPORT void* blockAlloc(size_t bytes);
RUVELO_EXPORT void* blockRealloc(void* block, size_t bytes);
RUVELO_EXPORT void blockFree(void* block);

// The texts the descriptor engine keeps (names, titles, condition names: a package
// holds tens of thousands): a copy of n bytes and a NUL in a container block, so
// that they come from the heap's size lists. Null for null; an exhausted heap stops
// the process. Such a text is freed with freeText, never with free.
RUVELO_EXPORT char* keepText(const char* text, size_t n);
inline void freeText(const char* text)
{
    blockFree(const_cast<char*>(text));
}

// malloc and free for the nodes of lists and trees: fixed-size blocks whose size
// nobody asks, so they carry no size of their own (a table of 100,000 rows has as
// many nodes).
RUVELO_EXPORT void* nodeAlloc(size_t bytes);
RUVELO_EXPORT void nodeFree(void* node);

// malloc and free for the blocks of the descriptor parser's arenas, all of one size
// but for long texts. The Windows heap hands a freed run of such blocks back to the
// system and takes it again for the next document, a page fault for every page: in
// the Windows build blocks of kArenaBlockBytes made and freed on the thread of the
// heap's size lists are kept for the next document instead (at most kArenaKeptBytes
// of them). Other sizes, other threads and the other builds use the C runtime.
const size_t kArenaBlockBytes = 4096;
const size_t kArenaKeptBytes = 8u << 20;
RUVELO_EXPORT void* arenaBlockAlloc(size_t bytes);
RUVELO_EXPORT void arenaBlockFree(void* block, size_t bytes);

// Set just before a fatal stop, for whoever inspects the dead process: the
// allocators' out-of-memory texts and "pure virtual function called".
RUVELO_EXPORT extern const char* abortMessage;

// Stops the process at once with an access fault, which the crash handler reports.
[[noreturn]] RUVELO_EXPORT void crash();

// Stops the process through the C runtime's abort, without any dialog.
[[noreturn]] RUVELO_EXPORT void abortProcess();
