// One pass of the run loop, its idle work and the drawing of a frame.
#include <algorithm>
#include <iterator>
#include <span>

#include "foundation/clock.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "shell/application.h"
#include "shell/display_service.h"
#include "shell/sound_service.h"
#include "shell/subsystems.h"

void Application::MainLoopStep()
{
    if (quitRequested_)
        return;
    // Panes deleted anywhere in this pass go at its end.
    DeferralScope scope(*this);
    platform::Backend& backend = *platform::gBackend;
    subsystems_.NetPoll();

    std::span<platform::StreamNotification* const> streams;
    if (active_ && streamEventCount_ > 0 && soundManager_ != nullptr && soundManager_->IsInitialised() &&
        !moviePlaying_)
        streams = std::span(streamEvents_, static_cast<size_t>(streamEventCount_));
    platform::Input input = backend.TakeInput(active_, streams);
    if (input.kind == platform::InputKind::kStreamNotification) {
        int i = input.stream;
        if (StreamEventOwner* owner = streamEventOwners_[i])
            owner->StreamEventSignalled(i % 2);
    }
    bool tookMessage = input.kind == platform::InputKind::kMessage;

    platform::Point cursor = backend.CursorPosition();
    SampleModifierKeys();

    if (tookMessage) {
        WindowProc(input.message);
    } else if (capturePane_ != nullptr) {
        // A captured pane is tracked in every pass, moved or not.
        platform::Message move;
        move.kind = platform::MessageKind::kMouseMove;
        move.position = cursor;
        WindowProc(move);
    }

    if (moviePlaying_)
        return;

    if (tookMessage && input.message.kind == platform::MessageKind::kCharacter && focusedField_ != nullptr) {
        backend.RemoveQueuedKeyUp();
        PumpKeyRepeat();
    }

    drawToFront_ = false;
    const uint32_t now = TickCount();
    if (tookMessage)
        lastInputTick_ = now;

    bool drew = false;
    if (tookMessage && passedToDefault_)
        passedToDefault_ = false;
    else
        drew = FramePass(now, cursor);

    SoundTick();
    RestAfterPass(input.kind != platform::InputKind::kNothing, drew);
}

bool Application::FramePass(uint32_t now, platform::Point cursor)
{
    // The edges are looked at in every pass: a pointer resting on one scrolls
    // the view, which is no rest.
    UpdateEdgeScroll(cursor.x, cursor.y);
    if (frameInterval_ != 0) {
        const bool rest = AtRest(now);
        const uint32_t interval = rest ? restFrameInterval_ : frameInterval_;
        const uint32_t since = now - lastFramePass_;
        if (since < interval)
            return false;
        // Late wake-ups are made up at the next frame, so that the rate
        // holds on average; a longer stall starts the cadence afresh.
        lastFramePass_ = since < 2 * interval ? lastFramePass_ + interval : now;
        if (restingFrames_ && !rest) {
            // The slow frames of the rest say nothing of the rate the camera
            // is about to move at: measure it anew from the paced rate.
            std::fill(std::begin(frameStamps_), std::end(frameStamps_), 0u);
            frameStampIndex_ = 0;
            framesPerSecond_ = 1000.0f / static_cast<float>(frameInterval_);
        }
        restingFrames_ = rest;
    }
    IdleStep();
    KeepFocusValid();
    return DrawFrame();
}

bool Application::AtRest(uint32_t now) const
{
    // The playback keeps its counter above 0 while it runs.
    return activityCounter_ == 0 && capturePane_ == nullptr && horizontalEdge_ == 0 && verticalEdge_ == 0 &&
           now - lastInputTick_ >= kRestAfterInput;
}

void Application::SetFramePacing(uint32_t interval, uint32_t restInterval)
{
    frameInterval_ = interval;
    restFrameInterval_ = std::max(interval, restInterval);
    // The next pass draws.
    lastFramePass_ = TickCount() - restFrameInterval_;
    restingFrames_ = false;
}

uint32_t Application::FrameIntervalFor(int refreshRate)
{
    const int rate = refreshRate > 0 ? refreshRate : 60;
    return static_cast<uint32_t>((1000 + rate - 1) / rate);
}

uint32_t Application::TimeToNextFrame(uint32_t now) const
{
    if (frameInterval_ == 0)
        return 0;
    const uint32_t interval = AtRest(now) ? restFrameInterval_ : frameInterval_;
    const uint32_t since = now - lastFramePass_;
    return since >= interval ? 0 : interval - since;
}

void Application::RestAfterPass(bool tookInput, bool drew)
{
    // Input waiting is taken at once.
    if (tookInput)
        return;
    if (frameInterval_ == 0) {
        // Nothing came and nothing changed on screen: a moment's rest instead
        // of turning at full speed. The tests' unpaced passes leave their
        // virtual clock alone.
        if (!drew && !platform::UsingVirtualClock())
            platform::Delay(1);
        return;
    }
    // Passes between frames still serve the sound's loops and the network.
    const uint32_t wait = std::min(TimeToNextFrame(TickCount()), kLongestRest);
    if (wait > 0)
        platform::gBackend->WaitForInput(wait);
}

void Application::PumpKeyRepeat()
{
    // Held keys repeat as characters of their own on this platform, so typing
    // into a field stays responsive without pumping the queue.
    characterTaken_ = false;
}

void Application::IdleStep()
{
    RunPaneTimers(*rootPane_);
    if (game_ != nullptr) {
        DeferralScope scope(*this);
        game_->Idle();
    }
    if (gPendingDisplayChange > 0) {
        int32_t code = gPendingDisplayChange;
        gPendingDisplayChange = 0;
        SwitchDisplayMode(code % 2 == 1, code >= 3);
    }
}

void Application::RunPaneTimers(Pane& pane)
{
    DeferralScope scope(*this);
    // A pass may run inside another, from a loop that a tick opened.
    bool outer = inTimerPass_;
    inTimerPass_ = true;
    pane.RunTimers(TickCount());
    inTimerPass_ = outer;
}

void Application::UpdateFrameRate(uint32_t now)
{
    lastFrameTime_ = static_cast<int32_t>(now - lastFrameTick_);
    lastFrameTick_ = now;
    if (!frameRateMeasuring_)
        return;
    uint32_t stamp = frameStamps_[frameStampIndex_];
    if (stamp > 0) {
        // Two frames within one millisecond give no estimate.
        if (now != stamp)
            framesPerSecond_ = 6000.0f / static_cast<float>(now - stamp);
    } else if (frameStampIndex_ > 0 && now > frameStamps_[0]) {
        framesPerSecond_ = static_cast<float>(frameStampIndex_) * 1000.0f / static_cast<float>(now - frameStamps_[0]);
    }
    frameStamps_[frameStampIndex_] = now;
    frameStampIndex_ = (frameStampIndex_ + 1) % kFrameStamps;
}

namespace {

bool Overlap(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A pane drawn again alone would cover whatever lies over it (a dialog over
// a screen's button): every visible pane drawn after it, a later sibling of
// it or of one of its parents, that overlaps it is drawn again on top.
void DrawPanesAbove(Pane& pane)
{
    const Rect bounds = pane.GetScreenBounds();
    for (Pane* p = &pane; p->Parent() != nullptr; p = p->Parent()) {
        Pane* parent = p->Parent();
        bool above = false;
        for (int32_t i = 0; i < parent->ChildCount(); ++i) {
            Pane* sibling = parent->ChildAtIndex(i);
            if (sibling == p)
                above = true;
            else if (above && sibling->IsVisible() && Overlap(sibling->GetScreenBounds(), bounds))
                sibling->DrawTree();
        }
    }
}

}  // namespace

bool Application::DrawFrame()
{
    if (!active_ || (!threeDMode_ && dirtyList_->Count() == 0))
        return false;
    UpdateFrameRate(TickCount());
    DeferralScope scope(*this);
    if (threeDMode_) {
        FrameRenderer* renderer = ActiveRenderer();
        bool began = renderer != nullptr && renderer->BeginFrame();
        if (began) {
            rootPane_->DrawTree();
            if (separate3DDevice_) {
                platform::Point cursor = platform::gBackend->CursorPosition();
                renderer->DrawCursor(cursor.x, cursor.y);
            }
        }
        if (gFirstDisplaySetUp == 0 && game_ != nullptr)
            game_->Frame();
        if (began)
            renderer->EndFrame();
        else
            RestoreSurfaces();
    } else {
        Rect area{32767, 32767, -32767, -32767};
        for (int32_t i = 0; i < dirtyList_->Count(); ++i) {
            Rect b = dirtyList_->GetAs<Pane>(i)->GetScreenBounds();
            area.left = std::min(area.left, b.left);
            area.top = std::min(area.top, b.top);
            area.right = std::max(area.right, b.right);
            area.bottom = std::max(area.bottom, b.bottom);
        }
        for (int32_t i = 0; i < dirtyList_->Count(); ++i) {
            Pane* pane = dirtyList_->GetAs<Pane>(i);
            pane->DrawTree();
            DrawPanesAbove(*pane);
        }
        CopyToFront(area);
        if (gFirstDisplaySetUp == 0 && game_ != nullptr)
            game_->Frame();
    }
    dirtyList_->Clear(false);
    return true;
}

void Application::SoundTick()
{
    if (soundManager_ == nullptr)
        return;
    uint32_t now = TickCount();
    if (now < lastSoundService_ || now - lastSoundService_ >= kSoundServiceInterval) {
        lastSoundService_ = now;
        soundManager_->Service();
    }
    soundManager_->KeepLoopsInFirstCopy();
}

void Application::UpdateEdgeScroll(int32_t x, int32_t y)
{
    if (!active_) {
        horizontalEdge_ = 0;
        verticalEdge_ = 0;
        return;
    }
    // A separate 3D device draws its own cursor, which stops short of the
    // right and bottom edges.
    int32_t rightMargin = separate3DDevice_ ? 2 : 1;
    int32_t bottomMargin = separate3DDevice_ ? 3 : 1;
    horizontalEdge_ = x <= 0 ? -1 : (x >= screenWidth_ - rightMargin ? 1 : 0);
    verticalEdge_ = y <= 0 ? -1 : (y >= screenHeight_ - bottomMargin ? 1 : 0);
}

void Application::SetStreamEvents(StreamEventOwner* owner, platform::StreamNotification* first,
                                  platform::StreamNotification* second)
{
    if (first != nullptr && second != nullptr) {
        if (streamEventCount_ + 2 > kMaxStreamEvents)
            return;
        streamEvents_[streamEventCount_] = first;
        streamEvents_[streamEventCount_ + 1] = second;
        streamEventOwners_[streamEventCount_] = owner;
        streamEventOwners_[streamEventCount_ + 1] = owner;
        streamEventCount_ += 2;
        return;
    }
    for (int32_t i = streamEventCount_ - 2; i >= 0; i -= 2) {
        if (streamEventOwners_[i] != owner)
            continue;
        int32_t last = streamEventCount_ - 2;
        for (int32_t k = 0; k < 2; ++k) {
            streamEvents_[i + k] = streamEvents_[last + k];
            streamEventOwners_[i + k] = streamEventOwners_[last + k];
            streamEvents_[last + k] = nullptr;
            streamEventOwners_[last + k] = nullptr;
        }
        streamEventCount_ -= 2;
        return;
    }
}
