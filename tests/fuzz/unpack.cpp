// Packed data from disk or the network: unpacking must neither crash nor
// hang, its output stays bounded, and what comes out packs and unpacks again
// to the same bytes.
#include "foundation/splay_pack.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out = SplayUnpackBytes(data, size, false);
    // Every code takes at least one bit.
    if (out.size() > size * 8)
        __builtin_trap();
    std::vector<uint8_t> packed = SplayPackBytes(out.data(), out.size(), false);
    if (SplayUnpackBytes(packed.data(), packed.size(), false) != out)
        __builtin_trap();

    // With a plain header the coder is the same after the first 1,024 bytes.
    std::vector<uint8_t> withHeader = SplayUnpackBytes(data, size, true);
    size_t plain = std::min<size_t>(size, 1024);
    if (withHeader.size() < plain || withHeader.size() > plain + (size - plain) * 8 ||
        !std::equal(data, data + plain, withHeader.begin()))
        __builtin_trap();
    return 0;
}
