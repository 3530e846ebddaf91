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

    // The one pool, started on first use with a worker per further core the
    // process may run on.
    static BandPool& Shared();
    static int MachineThreads();

    explicit BandPool(int workers);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int Workers() const { return static_cast<int>(threads_.size()); }
    // Does pieces 0 .. count - 1 (count below 65536) of the job on the calling
    // thread and at most threads - 1 workers; returns when every piece is
    // done. Main thread only.
    void Run(Job& job, int count, int threads);
    // Hands pieces 0 .. count - 1 (count below 65536) to at most `workers`
    // workers and returns at once, so that the caller can prepare the next
    // job meanwhile; a job still running is finished first. Main thread only.
    void Start(Job& job, int count, int workers);
    // Joins in the job if it is still running and returns when it is done.
    void Wait(const Job& job);

private:
    void Work(int index);
    void Pieces(Job& job, uint32_t generation, int first);
    void Finish();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    // Written under mutex_; workers watching for the next job read them
    // without it. A worker that reads a job of a later generation takes no
    // piece of it, as the runs below tell.
    std::atomic<uint32_t> generation_{0};
    std::atomic<Job*> job_{nullptr};
    std::atomic<int> helpers_{0};  // workers taking part in this generation
    bool stop_ = false;            // under mutex_
    int sleeping_ = 0;             // workers waiting on wake_, under mutex_
    bool waiting_ = false;         // the main thread waits on done_, under mutex_
    // The pieces are split into one run per worker, which that worker takes
    // first, so that it draws the same bands job after job (their rows stay
    // in its cache); then it helps with the others. A run is one word: the
    // generation in the high half, then the run's end and its next piece,
    // so that a worker that wakes late never takes a piece of a later job.
    struct alignas(64) PieceRun {
        std::atomic<uint64_t> next{0};
    };
    static constexpr uint64_t kPieceMask = 0xFFFF;
    std::vector<PieceRun> runs_;
    std::atomic<int> runCount_{1};  // runs of this generation
    std::atomic<int> count_{0};     // pieces of this generation
    std::atomic<int> finished_{0};  // pieces of this generation done
    Job* running_ = nullptr;        // started and not yet waited for; main thread only
};

}  // namespace platform
