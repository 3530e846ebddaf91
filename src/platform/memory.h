#pragma once
#include <cstddef>

namespace platform {

// Maps the whole pages inside [data, data + bytes) for writing in one call.
// For a large buffer about to be written whole: faulting its pages in one at
// a time costs more than the writing, above all in a virtual machine. Where
// the system cannot, the pages come as they are first written.
void MapPagesForWriting(void* data, size_t bytes);

}  // namespace platform
