#include "foundation/splay_pack.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kRoot = 1;
constexpr int kLastInternal = 256;
constexpr int kFirstLeaf = 257;
constexpr int kLastNode = 513;
constexpr int kEndSymbol = 256;
constexpr size_t kPlainHeaderSize = 1024;

// Semi-splaying prefix code: nodes 1..256 are internal, leaf 257 + s stands
// for symbol s. Both directions start from the same complete tree and splay
// after every symbol, so they stay in step.
class SplayTree {
public:
    SplayTree()
    {
        for (int n = 2; n <= kLastNode; ++n)
            parent_[n] = static_cast<uint16_t>(n / 2);
        for (int n = 1; n <= kLastInternal; ++n) {
            left_[n] = static_cast<uint16_t>(2 * n);
            right_[n] = static_cast<uint16_t>(2 * n + 1);
        }
    }

    // Semi-splays at the symbol's leaf. With code given, also records the
    // symbol's code as it stood before: bit k counted from the leaf is 1 where
    // the node k steps up is a right child. Returns the code length.
    int Splay(int symbol, uint32_t* code = nullptr)
    {
        int length = 0;
        auto record = [&](int node, int parent) {
            if (code && right_[parent] == node)
                code[length >> 5] |= 1u << (length & 31);
            ++length;
        };
        int a = kFirstLeaf + symbol;
        do {
            int c = parent_[a];
            record(a, c);
            if (c == kRoot) {
                a = c;
                continue;
            }
            int d = parent_[c];
            record(c, d);
            int b = left_[d];
            if (c == b) {
                b = right_[d];
                right_[d] = static_cast<uint16_t>(a);
            } else {
                left_[d] = static_cast<uint16_t>(a);
            }
            if (a == left_[c])
                left_[c] = static_cast<uint16_t>(b);
            else
                right_[c] = static_cast<uint16_t>(b);
            parent_[a] = static_cast<uint16_t>(d);
            parent_[b] = static_cast<uint16_t>(c);
            a = d;
        } while (a != kRoot);
        return length;
    }

    int Child(int node, int bit) const { return bit ? right_[node] : left_[node]; }

private:
    uint16_t left_[kLastInternal + 1];
    uint16_t right_[kLastInternal + 1];
    uint16_t parent_[kLastNode + 1];
};

// Packs bits into bytes from the most significant bit down.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

    // The low count bits of value (count 1 to 32), highest first.
    void Put(uint32_t value, int count)
    {
        bits_ = (bits_ << count) | value;
        pending_ += count;
        while (pending_ >= 8) {
            pending_ -= 8;
            out_.push_back(static_cast<uint8_t>(bits_ >> pending_));
        }
    }

    // The last byte is filled with 0 bits.
    void Flush()
    {
        if (pending_ > 0)
            out_.push_back(static_cast<uint8_t>(bits_ << (8 - pending_)));
        pending_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t bits_ = 0;
    int pending_ = 0;
};

// The code is read off during the splay, from the leaf up, and written from
// the root down. A path passes each of the 256 internal nodes at most once.
void PutSymbol(SplayTree& tree, int symbol, BitWriter& writer)
{
    uint32_t code[kLastInternal / 32] = {};
    int length = tree.Splay(symbol, code);
    int top = (length - 1) >> 5;
    writer.Put(code[top], length - 32 * top);
    for (int i = top - 1; i >= 0; --i)
        writer.Put(code[i], 32);
}

size_t PlainPart(size_t size, bool plainHeader)
{
    return plainHeader ? std::min(size, kPlainHeaderSize) : 0;
}

}  // namespace

std::vector<uint8_t> SplayPackBytes(const uint8_t* data, size_t size, bool plainHeader)
{
    std::vector<uint8_t> out;
    if (size == 0)
        return out;
    size_t plain = PlainPart(size, plainHeader);
    out.reserve(size + 16);
    out.assign(data, data + plain);
    SplayTree tree;
    BitWriter writer(out);
    for (size_t i = plain; i < size; ++i)
        PutSymbol(tree, data[i], writer);
    PutSymbol(tree, kEndSymbol, writer);
    writer.Flush();
    return out;
}

std::vector<uint8_t> SplayUnpackBytes(const uint8_t* data, size_t size, bool plainHeader)
{
    std::vector<uint8_t> out;
    // No end code is kept as what was complete; no limit but memory.
    SplayUnpackBytesWithin(data, size, plainHeader, SIZE_MAX, out);
    return out;
}

UnpackResult SplayUnpackBytesWithin(const uint8_t* data, size_t size, bool plainHeader, size_t limit,
                                    std::vector<uint8_t>& out, size_t* packedEnd)
{
    out.clear();
    if (size == 0)
        return UnpackResult::kComplete;  // nothing packs to nothing
    size_t plain = PlainPart(size, plainHeader);
    if (plain > limit)
        return UnpackResult::kTooLarge;
    out.reserve(std::min(2 * size, limit));
    out.assign(data, data + plain);
    SplayTree tree;
    size_t bit = plain * 8;
    const size_t bitEnd = size * 8;
    for (;;) {
        int node = kRoot;
        while (node <= kLastInternal) {
            if (bit == bitEnd)
                return UnpackResult::kNoEndCode;  // out keeps what was complete
            node = tree.Child(node, (data[bit >> 3] >> (7 - (bit & 7))) & 1);
            ++bit;
        }
        int symbol = node - kFirstLeaf;
        if (symbol == kEndSymbol) {
            if (packedEnd != nullptr)
                *packedEnd = (bit + 7) / 8;
            return (bit + 7) / 8 == size ? UnpackResult::kComplete : UnpackResult::kBytesAfterEnd;
        }
        if (out.size() == limit)
            return UnpackResult::kTooLarge;
        tree.Splay(symbol);
        out.push_back(static_cast<uint8_t>(symbol));
    }
}

const char* UnpackResultText(UnpackResult result)
{
    switch (result) {
    case UnpackResult::kComplete:
        return "complete";
    case UnpackResult::kNoEndCode:
        return "packed data cut short or not packed (no end code)";
    case UnpackResult::kBytesAfterEnd:
        return "bytes after the end of the packed data";
    case UnpackResult::kTooLarge:
        return "unpacks larger than any game file";
    }
    return "";
}
