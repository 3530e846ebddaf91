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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void BandPool::Pieces(Job& job)
{
    for (int piece = next_.fetch_add(1, std::memory_order_relaxed); piece < count_; piece = next_.fetch_add(1, std::memory_order_relaxed))
        job.Do(piece);
}

void BandPool::Run(Job& job, int count, int threads)
{
    const int helpers = std::clamp(std::min(threads, count) - 1, 0, Workers());
    if (helpers == 0) {
        for (int piece = 0; piece < count; ++piece)
            job.Do(piece);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        count_ = count;
        helpers_ = helpers;
        busy_ = helpers;
        next_.store(0, std::memory_order_relaxed);
        ++generation_;
    }
    wake_.notify_all();
    Pieces(job);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    job_ = nullptr;
}

void BandPool::Work(int index)
{
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_)
            return;
        seen = generation_;
        if (index >= helpers_)
            continue;
        Job* job = job_;
        lock.unlock();
        Pieces(*job);
        lock.lock();
        if (--busy_ == 0)
            done_.notify_one();
    }
}

}  // namespace platform
