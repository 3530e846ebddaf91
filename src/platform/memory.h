#pragma once
#include <cstddef>

namespace platform {

// Maps the whole pages inside [data, data + bytes) for writing in one call.
// For a large buffer about to be written whole: faulting its pages in one at
// a time costs more than the writing, above all in a virtual machine. Where
// the system cannot, the pages come as they are first written.
void MapPagesForWriting(void* data, size_t bytes);

// Readies the heap for a program that makes and frees many objects and large
// buffers: freed memory stays with the heap for the next allocation instead
// of going back to the system, the heap grows in large steps, and what it
// grows by is backed by large pages where the system allows. A page met for
// the first time costs more than the work done in it, above all in a virtual
// machine, and a buffer given back is met for the first time again when it
// is made anew. Call once, early, from the main thread; addresses change,
// nothing else.
void PrepareHeap();

}  // namespace platform
