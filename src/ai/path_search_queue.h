#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// The search's open set: 64-bit orders (key above the cell), smallest first.
// Keys near the smallest one fall into buckets of a few keys each, a small
// heap per bucket; keys far above (avoided cells) or below (the estimate is
// not consistent across collapsed blocks) wait in one overflow heap. A pop
// compares the two candidates, so the order is the same total order as one
// heap's, whatever the keys.
class PathSearchQueue {
public:
    PathSearchQueue() : buckets_(kBuckets) {}

    void Clear()
    {
        for (size_t w = 0; w < kWords; ++w) {
            uint64_t bits = used_[w];
            while (bits != 0) {
                buckets_[w * 64 + static_cast<size_t>(std::countr_zero(bits))].clear();
                bits &= bits - 1;
            }
            used_[w] = 0;
        }
        overflow_.clear();
        inBuckets_ = 0;
        started_ = false;
    }

    bool Empty() const { return inBuckets_ == 0 && overflow_.empty(); }

    void Push(uint64_t order)
    {
        const int64_t band = Band(order);
        if (!started_) {
            started_ = true;
            low_ = band;
        }
        if (band >= low_ && band < low_ + static_cast<int64_t>(kBuckets)) {
            const size_t b = static_cast<size_t>(band) & (kBuckets - 1);
            HeapPush(buckets_[b], order);
            used_[b / 64] |= uint64_t{1} << (b % 64);
            ++inBuckets_;
        } else {
            HeapPush(overflow_, order);
        }
    }

    // The queue must not be empty.
    uint64_t Pop()
    {
        if (inBuckets_ == 0)
            return HeapPop(overflow_);
        const size_t b = LowestBucket();
        std::vector<uint64_t>& bucket = buckets_[b];
        if (!overflow_.empty() && overflow_[0] < bucket[0])
            return HeapPop(overflow_);
        const uint64_t top = HeapPop(bucket);
        if (bucket.empty())
            used_[b / 64] &= ~(uint64_t{1} << (b % 64));
        --inBuckets_;
        return top;
    }

    // The order the next Pop would give, or 0 when empty; the caller only
    // prefetches with it.
    uint64_t Peek()
    {
        if (inBuckets_ == 0)
            return overflow_.empty() ? 0 : overflow_[0];
        const uint64_t top = buckets_[LowestBucket()][0];
        return !overflow_.empty() && overflow_[0] < top ? overflow_[0] : top;
    }

    size_t MemoryBytes() const
    {
        size_t bytes = overflow_.capacity() * sizeof(uint64_t) + buckets_.capacity() * sizeof(buckets_[0]);
        for (const std::vector<uint64_t>& bucket : buckets_)
            bytes += bucket.capacity() * sizeof(uint64_t);
        return bytes;
    }

private:
    static constexpr int32_t kBandShift = 2;  // keys per bucket: 4
    static constexpr size_t kBuckets = 4096;
    static constexpr size_t kWords = kBuckets / 64;

    static int64_t Band(uint64_t order) { return static_cast<int64_t>(order >> 32 >> kBandShift); }

    // The bucket of the smallest band in use; the window's low end follows
    // it up, so that no two bands in use share a bucket.
    size_t LowestBucket()
    {
        const size_t start = static_cast<size_t>(low_) & (kBuckets - 1);
        size_t w = start / 64;
        uint64_t bits = used_[w] & (~uint64_t{0} << (start % 64));
        while (bits == 0) {
            w = (w + 1) % kWords;
            bits = used_[w];
        }
        const size_t b = w * 64 + static_cast<size_t>(std::countr_zero(bits));
        // Wrapped round past the start: the distance is taken modulo.
        const size_t ahead = (b - start) & (kBuckets - 1);
        low_ += static_cast<int64_t>(ahead);
        return b;
    }

    // Four-way heaps: shallower than binary ones, children in one cache line.
    static void HeapPush(std::vector<uint64_t>& heap, uint64_t v)
    {
        size_t i = heap.size();
        heap.push_back(v);
        while (i > 0) {
            const size_t parent = (i - 1) / 4;
            if (heap[parent] <= v)
                break;
            heap[i] = heap[parent];
            i = parent;
        }
        heap[i] = v;
    }

    static uint64_t HeapPop(std::vector<uint64_t>& heap)
    {
        const uint64_t top = heap[0];
        const uint64_t last = heap.back();
        heap.pop_back();
        const size_t n = heap.size();
        if (n == 0)
            return top;
        size_t i = 0;
        for (;;) {
            const size_t first = 4 * i + 1;
            if (first >= n)
                break;
            size_t best = first;
            const size_t end = std::min(first + 4, n);
            for (size_t c = first + 1; c < end; ++c)
                if (heap[c] < heap[best])
                    best = c;
            if (heap[best] >= last)
                break;
            heap[i] = heap[best];
            i = best;
        }
        heap[i] = last;
        return top;
    }

    std::vector<std::vector<uint64_t>> buckets_;
    std::array<uint64_t, kWords> used_ = {};
    std::vector<uint64_t> overflow_;
    size_t inBuckets_ = 0;
    int64_t low_ = 0;
    bool started_ = false;
};
