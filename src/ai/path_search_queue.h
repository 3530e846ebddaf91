#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

// The search's open set: 64-bit orders (key above the cell), smallest first.
// Keys just above the smallest one fall into buckets of a few keys each,
// kept in one flat array, a fixed number of slots a bucket (a full bucket
// goes on in a list of its own), and appended to in no order. The bucket of
// the smallest band is taken out whole and put in order in the current list,
// smallest last, above an entry larger than any order; a pop takes the last
// entry of that list. Keys far above or below the buckets wait in one
// overflow heap. A pop compares its entry with the overflow's smallest, so
// the order is the same total order as one heap's, whatever the keys.
class PathSearchQueue {
public:
    PathSearchQueue() : slots_(kBuckets * kSlots), spills_(kBuckets), current_(kCurrentSlots) { Clear(); }

    void Clear()
    {
        if (inBuckets_ != 0)
            counts_.fill(0);
        inBuckets_ = 0;
        for (const uint32_t b : spilled_)
            spills_[b].clear();
        spilled_.clear();
        overflow_.clear();
        overflowTop_ = kNone;
        current_[0] = kNone;
        top_ = 0;
        low_ = kNotStarted;
    }

    bool Empty() const
    {
        return top_ == 0 && inBuckets_ == 0 && overflowTop_ == kNone;
    }

    // Always true. The current band (seldom) and the ways out of the window
    // are left by one comparison.
    bool Push(uint64_t order)
    {
        const uint64_t band = Band(order);
        const uint64_t ahead = band - low_;
        if (__builtin_expect(ahead - 1 >= kBuckets - 1, 0))
            return PushRare(order);
        const size_t b = static_cast<size_t>(band) & (kBuckets - 1);
        const size_t n = counts_[b];
        if (__builtin_expect(n == kSlots, 0))
            return Spill(b, order);
        slots_[b * kSlots + n] = order;
        counts_[b] = static_cast<uint8_t>(n + 1);
        ++inBuckets_;
        return true;
    }

    // The queue must not be empty. The entry under the current list is
    // larger than any order, so one comparison finds both an exhausted list
    // and a smaller overflow entry.
    uint64_t Pop()
    {
        const size_t i = top_;
        const uint64_t top = current_[i];
        if (__builtin_expect(top >= overflowTop_, 0))
            return PopRare();
        top_ = i - 1;
        return top;
    }

    size_t MemoryBytes() const
    {
        size_t entries = slots_.capacity() + current_.capacity() + overflow_.capacity();
        for (const std::vector<uint64_t>& spill : spills_)
            entries += spill.capacity();
        return entries * sizeof(uint64_t) + spills_.capacity() * sizeof(spills_[0]) + spilled_.capacity() * sizeof(uint32_t);
    }

private:
    static constexpr int32_t kBandShift = 2;  // keys per bucket: 4
    static constexpr size_t kBuckets = 4096;
    static constexpr size_t kSlots = 32;
    static constexpr size_t kCurrentSlots = 4 * kSlots;  // to begin with
    static constexpr uint64_t kNone = ~uint64_t{0};  // above every order
    // Far from any band, so that the first entry takes the rare way.
    static constexpr uint64_t kNotStarted = uint64_t{1} << 63;

    static uint64_t Band(uint64_t order) { return order >> 32 >> kBandShift; }

    // The current band's own entries, an entry below the window's bands, or
    // one far above.
    [[gnu::noinline]] bool PushRare(uint64_t order)
    {
        const uint64_t band = Band(order);
        if (low_ == kNotStarted)
            low_ = band;
        else if (band < low_ && FitsBelow(band))
            MoveDown(band);
        if (band == low_) {
            if (top_ + 2 > current_.size())
                current_.resize(2 * current_.size());
            size_t i = top_;
            for (; current_[i] < order; --i)
                current_[i + 1] = current_[i];
            current_[i + 1] = order;
            ++top_;
            return true;
        }
        return OverflowPush(order);
    }

    // A full bucket goes on in its own list.
    [[gnu::noinline]] bool Spill(size_t b, uint64_t order)
    {
        if (spills_[b].empty())
            spilled_.push_back(static_cast<uint32_t>(b));
        spills_[b].push_back(order);
        ++inBuckets_;
        return true;
    }

    // Whether the window may move down to start at band with every band in
    // use, the current one included, still inside it: rather than send a run
    // of ties below the window to the overflow.
    bool FitsBelow(uint64_t band) const
    {
        const uint64_t limit = band + kBuckets;
        if (top_ != 0 && low_ >= limit)
            return false;
        if (inBuckets_ == 0)
            return true;
        // Down from the window's high end to the first bucket in use.
        size_t b = (static_cast<size_t>(low_) + kBuckets - 1) & (kBuckets - 1);
        uint64_t eight;
        std::memcpy(&eight, &counts_[b & ~size_t{7}], sizeof eight);
        eight &= ~uint64_t{0} >> (56 - b % 8 * 8);
        while (eight == 0) {
            b = (b - 8) & (kBuckets - 1);
            std::memcpy(&eight, &counts_[b & ~size_t{7}], sizeof eight);
        }
        const size_t found = (b & ~size_t{7}) + 7 - static_cast<size_t>(std::countl_zero(eight)) / 8;
        return low_ + ((found - static_cast<size_t>(low_)) & (kBuckets - 1)) < limit;
    }

    // The current list goes back to its bucket, and the window starts at
    // band, with no current list.
    void MoveDown(uint64_t band)
    {
        const size_t b = static_cast<size_t>(low_) & (kBuckets - 1);
        for (size_t i = 1; i <= top_; ++i) {
            if (counts_[b] == kSlots) {
                Spill(b, current_[i]);
                continue;
            }
            slots_[b * kSlots + counts_[b]] = current_[i];
            ++counts_[b];
            ++inBuckets_;
        }
        top_ = 0;
        low_ = band;
    }

    [[gnu::noinline]] uint64_t PopRare()
    {
        if (top_ != 0)
            return OverflowPop();
        const size_t n = TakeLowestBucket();
        if (n == 0) {
            // Only the overflow holds entries: the window moves to the
            // smallest, so that the entries pushed near it go to buckets.
            const uint64_t top = OverflowPop();
            low_ = Band(top);
            return top;
        }
        const uint64_t top = current_[n];
        if (top >= overflowTop_) {
            top_ = n;
            return OverflowPop();
        }
        top_ = n - 1;
        return top;
    }

    // Makes the bucket of the smallest band in use the current list, in
    // order, and gives its length; 0 if no bucket is in use.
    size_t TakeLowestBucket()
    {
        if (inBuckets_ == 0)
            return 0;
        // Bands in use are seldom more than one or two apart: the counts
        // are looked at eight at a time.
        size_t b = static_cast<size_t>(low_) & (kBuckets - 1);
        uint64_t eight;
        std::memcpy(&eight, &counts_[b & ~size_t{7}], sizeof eight);
        eight &= ~uint64_t{0} << (b % 8 * 8);
        while (eight == 0) {
            b = (b + 8) & (kBuckets - 1);
            std::memcpy(&eight, &counts_[b & ~size_t{7}], sizeof eight);
        }
        const size_t found = (b & ~size_t{7}) + static_cast<size_t>(std::countr_zero(eight)) / 8;
        // Wrapped round past the start: the distance is taken modulo.
        low_ += (found - static_cast<size_t>(low_)) & (kBuckets - 1);
        const size_t n = counts_[found];
        counts_[found] = 0;
        if (n == kSlots)
            return TakeFullBucket(found);
        inBuckets_ -= n;
        SortDescending(&slots_[found * kSlots], n);
        return n;
    }

    // A full bucket and the rest of its entries, in order: seldom, and
    // crowded.
    [[gnu::noinline]] size_t TakeFullBucket(size_t b)
    {
        std::vector<uint64_t>& spill = spills_[b];
        const size_t n = kSlots + spill.size();
        inBuckets_ -= n;
        if (n + 2 > current_.size())
            current_.resize(2 * n);
        uint64_t* const first = current_.data() + 1;
        std::copy_n(&slots_[b * kSlots], kSlots, first);
        std::copy(spill.begin(), spill.end(), first + kSlots);
        spill.clear();
        std::sort(first, first + n, std::greater<>());
        return n;
    }

    // The larger of two into hi, without a branch: bucket entries fall in
    // no order a branch could learn.
    static void Order(uint64_t& hi, uint64_t& lo)
    {
        const uint64_t a = hi;
        const uint64_t b = lo;
        hi = a > b ? a : b;
        lo = a > b ? b : a;
    }

    // Into current_[1..n], smallest last, above the larger-than-any entry
    // that stops the insertion.
    void SortDescending(const uint64_t* from, size_t n)
    {
        uint64_t* const to = current_.data();
        uint64_t a = from[0];
        if (n == 1) {
            to[1] = a;
            return;
        }
        uint64_t b = from[1];
        Order(a, b);
        if (n == 2) {
            to[1] = a;
            to[2] = b;
            return;
        }
        uint64_t c = from[2];
        if (n == 3) {
            Order(b, c);
            Order(a, b);
            to[1] = a;
            to[2] = b;
            to[3] = c;
            return;
        }
        if (n == 4) {
            uint64_t d = from[3];
            Order(c, d);
            Order(a, c);
            Order(b, d);
            Order(b, c);
            to[1] = a;
            to[2] = b;
            to[3] = c;
            to[4] = d;
            return;
        }
        InsertionSort(from, n);
    }

    // The entries come mostly in rising runs, so they are taken from the
    // last.
    [[gnu::noinline]] void InsertionSort(const uint64_t* from, size_t n)
    {
        uint64_t* const to = current_.data();
        for (size_t k = 1; k <= n; ++k) {
            const uint64_t v = from[n - k];
            uint64_t* p = to + k - 1;
            for (; *p < v; --p)
                p[1] = *p;
            p[1] = v;
        }
    }

    [[gnu::noinline]] bool OverflowPush(uint64_t order)
    {
        // Four-way heap: shallower than a binary one, children in one line.
        size_t i = overflow_.size();
        overflow_.push_back(order);
        while (i > 0) {
            const size_t parent = (i - 1) / 4;
            if (overflow_[parent] <= order)
                break;
            overflow_[i] = overflow_[parent];
            i = parent;
        }
        overflow_[i] = order;
        overflowTop_ = overflow_[0];
        return true;
    }

    [[gnu::noinline]] uint64_t OverflowPop()
    {
        const uint64_t top = overflow_[0];
        const uint64_t last = overflow_.back();
        overflow_.pop_back();
        const size_t n = overflow_.size();
        if (n == 0) {
            overflowTop_ = kNone;
            return top;
        }
        uint64_t* const heap = overflow_.data();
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
        overflowTop_ = heap[0];
        return top;
    }

    std::vector<uint64_t> slots_;  // kSlots a bucket
    std::array<uint8_t, kBuckets> counts_ = {};
    size_t inBuckets_ = 0;
    std::vector<std::vector<uint64_t>> spills_;  // a full bucket's further entries
    std::vector<uint32_t> spilled_;              // buckets whose spills may hold entries
    // A list that keeps the address of its entries at hand, so that a pop
    // reads one number less.
    class List {
    public:
        explicit List(size_t n) : entries_(n), data_(entries_.data()) {}
        List(const List& other) : entries_(other.entries_), data_(entries_.data()) {}
        List(List&& other) noexcept : entries_(std::move(other.entries_)), data_(entries_.data()) { other.data_ = other.entries_.data(); }
        List& operator=(const List& other)
        {
            entries_ = other.entries_;
            data_ = entries_.data();
            return *this;
        }
        List& operator=(List&& other) noexcept
        {
            entries_ = std::move(other.entries_);
            data_ = entries_.data();
            other.data_ = other.entries_.data();
            return *this;
        }
        uint64_t& operator[](size_t i) { return data_[i]; }
        uint64_t* data() { return data_; }
        size_t size() const { return entries_.size(); }
        size_t capacity() const { return entries_.capacity(); }
        void resize(size_t n)
        {
            entries_.resize(n);
            data_ = entries_.data();
        }

    private:
        std::vector<uint64_t> entries_;
        uint64_t* data_;
    };

    List current_;
    size_t top_ = 0;  // current_[1..top_] is the current band's list
    uint64_t overflowTop_ = kNone;
    uint64_t low_ = kNotStarted;  // the current band; none in use lies below
    std::vector<uint64_t> overflow_;
};
