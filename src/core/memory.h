#pragma once
// The allocator's settings for a process with many worker threads.

namespace orv {

// Bounds what freed memory the C library keeps for reuse: at most two heap
// arenas however many threads allocate (one each by default, which
// the server's 64 workers and large request bodies turn into a gigabyte
// held), and blocks of a megabyte or more taken from and given straight back
// to the system. Called first in main, before any thread starts.
void bound_heap_memory();

}  // namespace orv
