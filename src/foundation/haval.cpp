/*
 * Turns a byte sequence into a 32-byte HAVAL digest. HavalInit sets the state, HavalUpdate gathers
 * bytes in the 128-byte block and runs HavalTransform whenever it is full, and HavalFinal pads the
 * last block and writes out the chaining words. The calls must come in that order, with as many
 * updates as the caller likes, since the split between them does not alter the digest. The helpers
 * at the end do it all in one call.
 */
#include "foundation/haval.h"

#include <cstring>

namespace {

// The initial chaining words and the pass constants are successive fraction
// words of pi.
constexpr uint32_t kInitialFingerprint[8] = {
    0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344, 0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89,
};

constexpr uint32_t kPass2Constants[32] = {
    0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C, 0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917,
    0x9216D5D9, 0x8979FB1B, 0xD1310BA6, 0x98DFB5AC, 0x2FFD72DB, 0xD01ADFB7, 0xB8E1AFED, 0x6A267E96,
    0xBA7C9045, 0xF12C7F99, 0x24A19947, 0xB3916CF7, 0x0801F2E2, 0x858EFC16, 0x636920D8, 0x71574E69,
    0xA458FEA3, 0xF4933D7E, 0x0D95748F, 0x728EB658, 0x718BCD58, 0x82154AEE, 0x7B54A41D, 0xC25A59B5,
};

constexpr uint32_t kPass3Constants[32] = {
    0x9C30D539, 0x2AF26013, 0xC5D1B023, 0x286085F0, 0xCA417918, 0xB8DB38EF, 0x8E79DCB0, 0x603A180E,
    0x6C9E0E8B, 0xB01E8A3E, 0xD71577C1, 0xBD314B27, 0x78AF2FDA, 0x55605C60, 0xE65525F3, 0xAA55AB94,
    0x57489862, 0x63E81440, 0x55CA396A, 0x2AAB10B6, 0xB4CC5C34, 0x1141E8CE, 0xA15486AF, 0x7C72E993,
    0xB3EE1411, 0x636FBC2A, 0x2BA9C55D, 0x741831F6, 0xCE5C3E16, 0x9B87931E, 0xAFD6BA33, 0x6C24CF5C,
};

// Step i of the second pass reads message word kPass2Order[i], so word 5 comes first, then 14.
// Each of the 32 words must stand here exactly once, or part of the message would not count in
// this pass.
constexpr uint8_t kPass2Order[32] = {
    5, 14, 26, 18, 11, 28, 7, 16, 0, 23, 20, 22, 1, 10, 4, 8, 30, 3, 21, 9, 17, 24, 29, 6, 19, 12, 15, 13, 2, 25, 31, 27,
};

constexpr uint8_t kPass3Order[32] = {
    19, 9, 4, 20, 28, 17, 8, 22, 29, 14, 25, 12, 24, 30, 16, 26, 31, 15, 7, 3, 1, 0, 18, 27, 13, 6, 21, 10, 23, 11, 5, 2,
};

// Version 1, 3 passes, 256-bit output.
constexpr uint8_t kTail0 = 0x19;
// 0x19 is 1 + 8 * 3 and 0x40 is 256 / 4. Both bytes are hashed with every message, so changing
// either changes every digest.
constexpr uint8_t kTail1 = 0x40;

// n must lie from 1 to 31, because shifting a 32-bit word by 32 is undefined.
uint32_t RotateRight(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// The boolean functions of the three passes.
uint32_t F1(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0)
{
    return (x1 & (x0 ^ x4)) ^ (x2 & x5) ^ (x3 & x6) ^ x0;
}

uint32_t F2(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0)
{
    return (x2 & ((x1 & ~x3) ^ (x4 & x5) ^ x6 ^ x0)) ^ (x4 & (x1 ^ x5)) ^ (x3 & x5) ^ x0;
}

uint32_t F3(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1, uint32_t x0)
{
    return (x3 & ((x1 & x2) ^ x6 ^ x0)) ^ (x1 & x4) ^ (x2 & x5) ^ x0;
}

// Their inputs permuted as the 3-pass variant wants; x[k] is word x_k.
uint32_t Phi1(const uint32_t* x)
{
    // The parameters run from x6 down to x0, so word 1 arrives as x6 and word 4 as x0. Word 7 is
    // in none of the three lists, as Pass adds it separately.
    return F1(x[1], x[0], x[3], x[5], x[6], x[2], x[4]);
}

uint32_t Phi2(const uint32_t* x)
{
    return F2(x[4], x[2], x[1], x[0], x[5], x[3], x[6]);
}

uint32_t Phi3(const uint32_t* x)
{
    return F3(x[6], x[1], x[2], x[3], x[4], x[5], x[0]);
}

// One pass of 32 steps; step i updates word 7 - i mod 8, seeing the
// eight words rotated by i.
template <uint32_t (*Phi)(const uint32_t*)>
void Pass(uint32_t t[8], const uint32_t w[32], const uint8_t* order, const uint32_t* constants)
{
    for (int i = 0; i < 32; ++i) {
        uint32_t x[8];
        for (int k = 0; k < 8; ++k)
            x[k] = t[(k - i + 32) & 7];
        uint32_t f = Phi(x);
        uint32_t word = w[order ? order[i] : i];
        uint32_t c = constants ? constants[i] : 0;
        // This is the slot x[7] was read from: at step 1 both are t[6]. The + 32 keeps the index
        // from going negative before the mask.
        t[(7 - i + 32) & 7] = RotateRight(f, 7) + RotateRight(x[7], 11) + word + c;
    }
}

void PutWordsLittleEndian(const uint32_t* words, int n, uint8_t* out)
{
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = static_cast<uint8_t>(words[i] >> (8 * k));
}

}  // namespace

void HavalInit(HavalState& state)
{
    state.count[0] = 0;
    state.count[1] = 0;
    std::memcpy(state.fingerprint, kInitialFingerprint, sizeof state.fingerprint);
    std::memset(state.block, 0, sizeof state.block);
}

void HavalTransform(HavalState& state)
{
    uint32_t w[32];
    for (int i = 0; i < 32; ++i) {
        const uint8_t* b = state.block + 4 * i;
        w[i] = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
               static_cast<uint32_t>(b[3]) << 24;
    }
    uint32_t t[8];
    std::memcpy(t, state.fingerprint, sizeof t);
    Pass<Phi1>(t, w, nullptr, nullptr);
    Pass<Phi2>(t, w, kPass2Order, kPass2Constants);
    Pass<Phi3>(t, w, kPass3Order, kPass3Constants);
    for (int i = 0; i < 8; ++i)
        state.fingerprint[i] += t[i];
}

void HavalUpdate(HavalState& state, const uint8_t* bytes, size_t count)
{
    // The count is in bits, so 1040 bits are 130 bytes, of which 2 wait in the block.
    size_t used = (state.count[0] >> 3) & 0x7F;
    uint64_t bits = (static_cast<uint64_t>(state.count[1]) << 32 | state.count[0]) + (static_cast<uint64_t>(count) << 3);
    state.count[0] = static_cast<uint32_t>(bits);
    state.count[1] = static_cast<uint32_t>(bits >> 32);
    while (count > 0) {
        size_t take = sizeof state.block - used;
        if (take > count)
            take = count;
        std::memcpy(state.block + used, bytes, take);
        used += take;
        bytes += take;
        count -= take;
        // A full block is hashed at once, so used is below 128 between calls, which HavalFinal's
        // padding relies on.
        if (used == sizeof state.block) {
            HavalTransform(state);
            used = 0;
        }
    }
}

void HavalFinal(HavalState& state, uint8_t out[32])
{
    // The tail is taken before padding: the bit count is the message's.
    uint8_t tail[10] = {kTail0, kTail1};
    PutWordsLittleEndian(state.count, 2, tail + 2);
    size_t used = (state.count[0] >> 3) & 0x7F;
    // Fills up to byte 118 so that the 10 tail bytes end a block: a 3-byte message gets 115 bytes
    // of padding. From 118 on, the tail no longer fits after at least one padding byte, so it goes
    // to the next block; 118 itself gives 128, the full size of pad.
    size_t padding = used < 118 ? 118 - used : 246 - used;
    uint8_t pad[128] = {0x01};
    HavalUpdate(state, pad, padding);
    HavalUpdate(state, tail, sizeof tail);
    PutWordsLittleEndian(state.fingerprint, 8, out);
    std::memset(&state, 0, sizeof state);
}

void HavalDigest(const uint8_t* bytes, size_t count, uint8_t out[32])
{
    HavalState state;
    HavalInit(state);
    HavalUpdate(state, bytes, count);
    HavalFinal(state, out);
}

std::string PasswordDigestBytes(std::string_view text)
{
    uint8_t digest[32];
    HavalDigest(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
    // The explicit length keeps zero bytes, where a pointer alone would end the string at the
    // first one.
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string HavalDigestHex(const uint8_t* bytes, size_t count)
{
    uint8_t digest[32];
    HavalDigest(bytes, count, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}
