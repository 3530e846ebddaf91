#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The text armour of e-mail turn files. Empty input gives empty output.
std::vector<uint8_t> MailArmourBytes(const uint8_t* data, size_t size);

// Finds the marker anywhere in the text and reads the data back. On failure
// returns false and, when reason is given, a short English reason for tools.
bool MailUnarmourBytes(const uint8_t* text, size_t size, std::vector<uint8_t>& out, uint32_t& checksum,
                       const char** reason = nullptr);
