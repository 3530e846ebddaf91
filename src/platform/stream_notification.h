#pragma once
#include <atomic>

namespace platform {

// The run loop checks at most this many notifications per pass.
constexpr int kMaxStreamNotifications = 10;

// A flag the mixer raises from the audio thread when a stream has played past
// one of its marks; the run loop takes it and refills on the main thread.
// Taking it clears it, so one signal is seen once.
class StreamNotification {
public:
    void Signal() { signalled_.store(true, std::memory_order_release); }
    bool Take() { return signalled_.exchange(false, std::memory_order_acq_rel); }
    bool IsSignalled() const { return signalled_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> signalled_{false};
};

}  // namespace platform
