#include "platform/band_pool.h"

#include <algorithm>
#include <chrono>

#include <sched.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

// Jobs of one frame follow each other within a fraction of a millisecond;
// waking a sleeping thread can take longer than that on a loaded or virtual
// machine. So threads watch for the next job this long before they sleep:
// busily at first, then yielding to whatever else wants the core.
constexpr auto kBusyWatch = std::chrono::microseconds(30);
constexpr auto kWatch = std::chrono::microseconds(300);

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Calls done() until it is true or kWatch has passed; true when it came true.
template <class Done>
bool Watch(Done&& done)
{
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        for (int i = 0; i < 64; ++i) {
            if (done())
                return true;
            Pause();
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= kWatch)
            return done();
        if (waited >= kBusyWatch)
            std::this_thread::yield();
    }
}

}  // namespace

BandPool& BandPool::Shared()
{
    static BandPool pool(MachineThreads() - 1);
    return pool;
}

namespace {
// A process held to fewer cores than the machine has (taskset, a
// container's quota) gains nothing from more workers: they only take turns.
int AllowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}
}  // namespace

int BandPool::MachineThreads()
{
    // More threads than this only add bands too thin to pay for their set-up.
    constexpr int kMostThreads = 32;
    // Asking the system reads files each time.
    static const int threads = std::clamp(AllowedCpus(), 1, kMostThreads);
    return threads;
}

BandPool::BandPool(int workers) : runs_(static_cast<size_t>(std::max(workers, 1)))
{
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this, i] { Work(i); });
}

BandPool::~BandPool()
{
    Finish();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void BandPool::Pieces(Job& job, uint32_t generation, int first)
{
    const uint64_t mine = uint64_t{generation} << 32;
    const int runs = runCount_.load(std::memory_order_relaxed);
    for (int i = 0; i < runs; ++i) {
        std::atomic<uint64_t>& run = runs_[static_cast<size_t>((first + i) % runs)].next;
        uint64_t next = run.load(std::memory_order_relaxed);
        while (true) {
            if ((next & ~uint64_t{0xFFFFFFFF}) != mine || (next & kPieceMask) >= ((next >> 16) & kPieceMask))
                break;
            if (!run.compare_exchange_weak(next, next + 1, std::memory_order_acquire, std::memory_order_relaxed))
                continue;
            job.Do(static_cast<int>(next & kPieceMask));
            if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count_.load(std::memory_order_relaxed)) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (waiting_)
                    done_.notify_one();
                return;
            }
            next = run.load(std::memory_order_relaxed);
        }
    }
}

void BandPool::Run(Job& job, int count, int threads)
{
    Start(job, count, threads - 1);
    Wait(job);
}

void BandPool::Start(Job& job, int count, int workers)
{
    Finish();
    if (count <= 0)
        return;
    const int helpers = std::clamp(std::min(workers, count), 0, Workers());
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
        job_.store(&job, std::memory_order_relaxed);
        count_.store(count, std::memory_order_relaxed);
        helpers_.store(helpers, std::memory_order_relaxed);
        finished_.store(0, std::memory_order_relaxed);
        const int runs = std::max(helpers, 1);
        runCount_.store(runs, std::memory_order_relaxed);
        for (int r = 0; r < runs; ++r) {
            const uint64_t begin = static_cast<uint64_t>(r * count / runs), end = static_cast<uint64_t>((r + 1) * count / runs);
            runs_[static_cast<size_t>(r)].next.store(uint64_t{generation} << 32 | end << 16 | begin, std::memory_order_relaxed);
        }
        // Publishes the fields above to the workers watching it.
        generation_.store(generation, std::memory_order_release);
        wake = helpers > 0 && sleeping_ > 0;
    }
    running_ = &job;
    if (wake)
        wake_.notify_all();
}

void BandPool::Wait(const Job& job)
{
    if (running_ == &job)
        Finish();
}

void BandPool::Finish()
{
    if (!running_)
        return;
    // The pieces no worker has taken yet are done here rather than waiting
    // for a worker to be scheduled.
    Pieces(*running_, generation_.load(std::memory_order_relaxed), 0);
    // The pieces still being drawn end soon.
    auto done = [this] { return finished_.load(std::memory_order_acquire) == count_.load(std::memory_order_relaxed); };
    if (!Watch(done)) {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = true;
        done_.wait(lock, done);
        waiting_ = false;
    }
    running_ = nullptr;
}

void BandPool::Work(int index)
{
    uint32_t seen = 0;
    while (true) {
        const auto fresh = [&] { return generation_.load(std::memory_order_acquire) != seen; };
        if (!Watch(fresh)) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++sleeping_;
            wake_.wait(lock, [&] { return stop_ || fresh(); });
            --sleeping_;
            if (stop_)
                return;
        }
        seen = generation_.load(std::memory_order_acquire);
        if (index >= helpers_.load(std::memory_order_relaxed))
            continue;
        if (Job* job = job_.load(std::memory_order_relaxed))
            Pieces(*job, seen, index);
    }
}

}  // namespace platform
