#pragma once
#include "foundation/base_object.h"

// What the run loop needs of the sound manager, which lives above the shell.
class SoundService : public BaseObject {
public:
    // Sound could be started (at least one voice exists).
    virtual bool IsInitialised() const = 0;
    // Every 333 ms: finished sounds go, waiting sounds get voices.
    virtual void Service() = 0;
    // Every pass of the run loop.
    virtual void KeepLoopsInFirstCopy() = 0;
};

// A streaming voice. It registers its two notifications with the run loop
// (Application::SetStreamEvents); the loop calls it on the main thread when
// one has fired: which is 0 for the first of the pair, 1 for the second.
class StreamEventOwner {
public:
    virtual void StreamEventSignalled(int which) = 0;

protected:
    ~StreamEventOwner() = default;
};
