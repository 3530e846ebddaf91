#pragma once
// The worker threads that draw horizontal bands of a 3D device's target.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class BandPool {
public:
    // Work split into numbered pieces, each done by exactly one thread.
    class Job {
    public:
        virtual void Do(int piece) = 0;

    protected:
        ~Job() = default;
    };

    // The one pool, started on first use with a worker per further core.
    static BandPool& Shared();
    static int MachineThreads();

    explicit BandPool(int workers);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int Workers() const { return static_cast<int>(threads_.size()); }
    // Does pieces 0 .. count - 1 of the job on the calling thread and at most
    // threads - 1 workers; returns when every piece is done. Main thread only.
    void Run(Job& job, int count, int threads);

private:
    void Work(int index);
    void Pieces(Job& job);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    uint64_t generation_ = 0;  // under mutex_
    bool stop_ = false;        // under mutex_
    Job* job_ = nullptr;       // under mutex_
    int helpers_ = 0;          // workers taking part in this generation
    int busy_ = 0;             // helpers not finished yet, under mutex_
    int count_ = 0;
    std::atomic<int> next_{0};
};

}  // namespace platform
