#include "platform/band_pool.h"

#include <algorithm>

namespace platform {

BandPool& BandPool::Shared()
{
    static BandPool pool(MachineThreads() - 1);
    return pool;
}

int BandPool::MachineThreads()
{
    // More threads than this only add bands too thin to pay for their set-up.
    constexpr int kMostThreads = 32;
    // Asking the system reads files each time.
    static const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostThreads);
    return threads;
}

BandPool::BandPool(int workers)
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

void BandPool::Pieces(Job& job, uint32_t generation)
{
    const uint64_t mine = uint64_t{generation} << 32;
    uint64_t next = next_.load(std::memory_order_relaxed);
    while (true) {
        if ((next & ~uint64_t{0xFFFFFFFF}) != mine || static_cast<int>(next & 0xFFFFFFFF) >= count_.load(std::memory_order_relaxed))
            return;
        if (!next_.compare_exchange_weak(next, next + 1, std::memory_order_acquire, std::memory_order_relaxed))
            continue;
        job.Do(static_cast<int>(next & 0xFFFFFFFF));
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count_.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_one();
            return;
        }
        next = next_.load(std::memory_order_relaxed);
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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        job_ = &job;
        count_.store(count, std::memory_order_relaxed);
        helpers_ = helpers;
        finished_.store(0, std::memory_order_relaxed);
        next_.store(uint64_t{generation_} << 32, std::memory_order_release);
    }
    running_ = &job;
    if (helpers > 0)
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
    Pieces(*running_, generation_);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return finished_.load(std::memory_order_acquire) == count_.load(std::memory_order_relaxed); });
    job_ = nullptr;
    running_ = nullptr;
}

void BandPool::Work(int index)
{
    uint32_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_)
            return;
        seen = generation_;
        if (index >= helpers_ || !job_)
            continue;
        Job* job = job_;
        lock.unlock();
        Pieces(*job, seen);
        lock.lock();
    }
}

}  // namespace platform
