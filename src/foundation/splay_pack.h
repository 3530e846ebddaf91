#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Semi-splay-tree packing of whole files. With plainHeader the first
// min(size, 1,024) bytes stay as they are, so a header stays readable.
std::vector<uint8_t> SplayPackBytes(const uint8_t* data, size_t size, bool plainHeader);
// Stops at the end code or where the packed data runs out.
std::vector<uint8_t> SplayUnpackBytes(const uint8_t* data, size_t size, bool plainHeader);

// How a strict unpack ended.
enum class UnpackResult {
    kComplete,      // the end code, then nothing but the last byte's padding
    kNoEndCode,     // the packed data ran out first: cut short, or not packed
    kBytesAfterEnd, // more bytes after the end code
    kTooLarge,      // the unpacked data would pass the limit
};
// Unpacks into out, stopping as soon as out would pass limit bytes, so that
// a small hostile file cannot unpack into an unbounded one.
// With packedEnd, also where the packed data ends: the byte after the end
// code's last bit.
UnpackResult SplayUnpackBytesWithin(const uint8_t* data, size_t size, bool plainHeader, size_t limit,
                                    std::vector<uint8_t>& out, size_t* packedEnd = nullptr);
const char* UnpackResultText(UnpackResult result);
