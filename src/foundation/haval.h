#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// HAVAL with 3 passes and a 256-bit digest; passwords are kept only as digests.
struct HavalState {
    uint32_t count[2];        // bits processed, low word first
    uint32_t fingerprint[8];  // chaining words
    uint8_t block[128];
};

void HavalInit(HavalState& state);
void HavalUpdate(HavalState& state, const uint8_t* bytes, size_t count);
// Pads, writes the 32 digest bytes and clears the state.
void HavalFinal(HavalState& state, uint8_t out[32]);
// Runs the three passes over the block buffer.
void HavalTransform(HavalState& state);

void HavalDigest(const uint8_t* bytes, size_t count, uint8_t out[32]);
// The digest as 64 lowercase hexadecimal digits.
std::string HavalDigestHex(const uint8_t* bytes, size_t count);

// The string stored for a side's password: all 32 digest bytes, zeros
// included, so that a digest with an early zero byte cannot stand for
// other passwords.
std::string PasswordDigestBytes(std::string_view text);
