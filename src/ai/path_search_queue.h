#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The search's open set: 64-bit orders (key above the cell), smallest first.
// Keys near the smallest one fall into buckets of a few keys each; keys far
// above (avoided cells) or below (the estimate is not consistent across
// collapsed blocks) wait in one overflow heap. Only the lowest bucket is
// kept in order, smallest last, and only from when it becomes the lowest:
// the others are plain lists until then, so most entries are appended and
// never moved, and a pop takes the last entry. A pop compares the lowest
// bucket's smallest with the overflow's, so the order is the same total
// order as one heap's, whatever the keys.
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
        overflowTop_ = kNone;
        inBuckets_ = 0;
        started_ = false;
        low_ = kNotStarted;
        ordered_ = false;
    }

    bool Empty() const { return inBuckets_ == 0 && overflowTop_ == kNone; }

    // Always true; the rare ways out of line are left by a jump, so that
    // the usual push keeps no register of its caller's.
    bool Push(uint64_t order)
    {
        const int64_t band = Band(order);
        const auto ahead = static_cast<uint64_t>(band - low_);
        if (__builtin_expect(ahead >= kBuckets, 0))
            return PushOutside(order);
        const size_t b = static_cast<size_t>(band) & (kBuckets - 1);
        // Into the lowest bucket (seldom): it is put in order again before
        // the next pop, which moves the one new entry only.
        if (ahead == 0)
            ordered_ = false;
        used_[b / 64] |= uint64_t{1} << (b % 64);
        ++inBuckets_;
        std::vector<uint64_t>& bucket = buckets_[b];
        if (__builtin_expect(bucket.size() == bucket.capacity(), 0))
            return Append(bucket, order);
        bucket.push_back(order);
        return true;
    }

    // The queue must not be empty.
    uint64_t Pop()
    {
        if (inBuckets_ == 0)
            return PopOverflow();
        std::vector<uint64_t>& bucket = buckets_[LowestBucket()];
        const uint64_t top = bucket.back();
        if (overflowTop_ < top)
            return PopOverflow();
        bucket.pop_back();
        if (bucket.empty()) {
            const size_t b = static_cast<size_t>(low_) & (kBuckets - 1);
            used_[b / 64] &= ~(uint64_t{1} << (b % 64));
            ordered_ = false;
        }
        --inBuckets_;
        return top;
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
    static constexpr uint64_t kNone = ~uint64_t{0};  // above every order

    static int64_t Band(uint64_t order) { return static_cast<int64_t>(order >> 32 >> kBandShift); }

    // The highest band in use; some band must be. Seldom asked, so not kept
    // up to date at every push.
    int64_t HighestBand() const
    {
        // Down from the bucket below the window's low end, round past the
        // start of the bit list.
        const size_t start = static_cast<size_t>(low_) & (kBuckets - 1);
        const size_t below = (start + kBuckets - 1) & (kBuckets - 1);
        size_t w = below / 64;
        uint64_t bits = used_[w] & (~uint64_t{0} >> (63 - below % 64));
        while (bits == 0) {
            w = (w + kWords - 1) % kWords;
            bits = used_[w];
        }
        const size_t b = w * 64 + 63 - static_cast<size_t>(std::countl_zero(bits));
        return low_ + static_cast<int64_t>((b - start) & (kBuckets - 1));
    }

    // A full bucket grows out of line.
    [[gnu::noinline]] static bool Append(std::vector<uint64_t>& bucket, uint64_t order)
    {
        bucket.push_back(order);
        return true;
    }

    // The first entry, one below every bucket, or one far above.
    [[gnu::noinline]] bool PushOutside(uint64_t order)
    {
        const int64_t band = Band(order);
        if (!started_) {
            started_ = true;
            low_ = band;
        } else if (band < low_ && (inBuckets_ == 0 || band > HighestBand() - static_cast<int64_t>(kBuckets))) {
            // Below every bucket in use but near enough: the window moves
            // down to it rather than send a run of ties to the overflow.
            low_ = band;
            ordered_ = false;
        }
        if (band >= low_ && band < low_ + static_cast<int64_t>(kBuckets))
            return Push(order);
        HeapPush(overflow_, order);
        overflowTop_ = overflow_[0];
        return true;
    }

    uint64_t PopOverflow()
    {
        const uint64_t top = HeapPop(overflow_);
        overflowTop_ = overflow_.empty() ? kNone : overflow_[0];
        return top;
    }

    // The bucket of the smallest band in use, in order; the window's
    // low end follows it up, so that no two bands in use share a bucket.
    size_t LowestBucket()
    {
        const size_t start = static_cast<size_t>(low_) & (kBuckets - 1);
        if (ordered_)
            return start;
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
        SortDescending(buckets_[b]);
        ordered_ = true;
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

    // v goes down from slot i of a heap of n entries.
    static void SiftDown(uint64_t* heap, size_t n, size_t i, uint64_t v)
    {
        for (;;) {
            const size_t first = 4 * i + 1;
            if (first >= n)
                break;
            size_t best = first;
            const size_t end = std::min(first + 4, n);
            for (size_t c = first + 1; c < end; ++c)
                if (heap[c] < heap[best])
                    best = c;
            if (heap[best] >= v)
                break;
            heap[i] = heap[best];
            i = best;
        }
        heap[i] = v;
    }

    static uint64_t HeapPop(std::vector<uint64_t>& heap)
    {
        const uint64_t top = heap[0];
        const uint64_t last = heap.back();
        heap.pop_back();
        if (!heap.empty())
            SiftDown(heap.data(), heap.size(), 0, last);
        return top;
    }

    // Orders are distinct, so any sort gives the one order. Buckets seldom
    // hold more than a few.
    static void SortDescending(std::vector<uint64_t>& list)
    {
        const size_t n = list.size();
        if (n > 24) {
            std::sort(list.begin(), list.end(), std::greater<>());
            return;
        }
        uint64_t* const v = list.data();
        // Up to four, the most common, by exchanges without a branch on
        // the values, as they fall in no order a branch could learn.
        if (n <= 4) {
            auto exchange = [v](size_t i, size_t j) {
                const uint64_t a = v[i];
                const uint64_t b = v[j];
                v[i] = a > b ? a : b;
                v[j] = a > b ? b : a;
            };
            switch (n) {
            case 4:
                exchange(0, 1);
                exchange(2, 3);
                exchange(0, 2);
                exchange(1, 3);
                exchange(1, 2);
                break;
            case 3:
                exchange(0, 1);
                exchange(1, 2);
                exchange(0, 1);
                break;
            case 2:
                exchange(0, 1);
                break;
            default:
                break;
            }
            return;
        }
        for (size_t i = 1; i < n; ++i) {
            const uint64_t x = v[i];
            size_t j = i;
            for (; j > 0 && v[j - 1] < x; --j)
                v[j] = v[j - 1];
            v[j] = x;
        }
    }

    std::vector<std::vector<uint64_t>> buckets_;
    std::array<uint64_t, kWords> used_ = {};
    std::vector<uint64_t> overflow_;
    uint64_t overflowTop_ = kNone;
    size_t inBuckets_ = 0;
    // Far below any band, so that the first entry takes the outside way.
    static constexpr int64_t kNotStarted = INT64_MIN / 2;
    int64_t low_ = kNotStarted;  // no band in use lies below
    bool started_ = false;
    bool ordered_ = false;  // the bucket of band low_ is in use and in order, smallest last
};
