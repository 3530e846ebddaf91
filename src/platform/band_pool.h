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
    // Hands pieces 0 .. count - 1 to at most `workers` workers and returns at
    // once, so that the caller can prepare the next job meanwhile; a job still
    // running is finished first. Main thread only.
    void Start(Job& job, int count, int workers);
    // Joins in the job if it is still running and returns when it is done.
    void Wait(const Job& job);

private:
    void Work(int index);
    void Pieces(Job& job, uint32_t generation);
    void Finish();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    // Written under mutex_; workers watching for the next job read them
    // without it. A worker that reads a job of a later generation takes no
    // piece of it, as next_ tells.
    std::atomic<uint32_t> generation_{0};
    std::atomic<Job*> job_{nullptr};
    std::atomic<int> helpers_{0};  // workers taking part in this generation
    bool stop_ = false;            // under mutex_
    int sleeping_ = 0;             // workers waiting on wake_, under mutex_
    bool waiting_ = false;         // the main thread waits on done_, under mutex_
    // The generation in the high half and its next piece in the low one: a
    // worker that wakes late never takes a piece of a later job.
    std::atomic<uint64_t> next_{0};
    std::atomic<int> count_{0};     // pieces of this generation
    std::atomic<int> finished_{0};  // pieces of this generation done
    Job* running_ = nullptr;        // started and not yet waited for; main thread only
};

}  // namespace platform
