#pragma once
// How the C library's allocator treats large blocks, for a program that
// copies a long text whole into every frame.

namespace kiv {

// glibc maps every block past 128 KiB afresh and unmaps it when it is freed,
// so each frame showing a 30 MB note faulted in its copies page by page: a
// third of a key's time. Blocks under 64 MiB come from the heap instead and
// are reused, and up to 256 MiB free at the heap's top is kept for them.
// Call once at start, before the first large block.
void reuse_large_heap_blocks();

}  // namespace kiv
