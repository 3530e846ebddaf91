#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Semi-splay-tree packing of whole files. With plainHeader the first
// min(size, 1,024) bytes stay as they are, so a header stays readable.
std::vector<uint8_t> SplayPackBytes(const uint8_t* data, size_t size, bool plainHeader);
// Stops at the end code or where the packed data runs out.
std::vector<uint8_t> SplayUnpackBytes(const uint8_t* data, size_t size, bool plainHeader);
