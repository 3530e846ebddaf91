/*
 * Holds the parts of a backend that do not depend on the machine: choosing the next input, keeping
 * the back and front surfaces, and converting the front one for the screen. Drawing goes to the
 * back surface; Flip or CopyToFront brings it to the front, and Present hands that to the derived
 * class. Display calls finish queued drawing first and do nothing to the screen until
 * SetDisplayMode has succeeded.
 */
#include "platform/backend.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/memory.h"

namespace platform {

Backend* gBackend = nullptr;

namespace {
std::unique_ptr<Backend> gOwnedBackend;

// Room for a display buffer, its pages mapped at once: it is written whole.
void ReserveMapped(std::vector<uint16_t>& pixels, size_t count)
{
    if (pixels.capacity() >= count)
        return;
    // The old pixels are dropped, not copied, and the vector ends up empty with only its capacity
    // grown.
    std::vector<uint16_t> fresh;
    fresh.reserve(count);
    MapPagesForWriting(fresh.data(), count * sizeof(uint16_t));
    pixels.swap(fresh);
}

void EmptyKeepingMemory(Surface16& surface)
{
    surface.width = surface.height = surface.pitch = 0;
    surface.format = PixelFormat::k565;
    surface.pixels.clear();
}

}  // namespace

void InstallBackend(std::unique_ptr<Backend> backend)
{
    // Cleared first, so that code run by the old backend's destructor finds null and not an object
    // being destroyed.
    gBackend = nullptr;
    gOwnedBackend = std::move(backend);
    gBackend = gOwnedBackend.get();
}

Backend::Backend()
{
    colours_.Build(back_.format, gamma_);
}

Backend::~Backend() = default;

Input Backend::TakeInput(bool active, std::span<StreamNotification* const> streams)
{
    PollDevices();
    Input input;
    if (active) {
        size_t count = std::min(streams.size(), static_cast<size_t>(kMaxStreamNotifications));
        for (size_t i = 0; i < count; ++i) {
            // Take is called on one signalled entry at most, since the loop returns at once; later
            // ones keep their turn for another pass.
            if (streams[i] && streams[i]->Take()) {
                input.kind = InputKind::kStreamNotification;
                input.stream = static_cast<int>(i);
                return input;
            }
        }
    }
    if (TakeMessage(!active, input.message))
        input.kind = InputKind::kMessage;
    return input;
}

bool Backend::SetDisplayMode(Size size, PixelFormat format)
{
    FinishPendingDrawing();
    // A bad size is refused before the release, so the current display survives; if OpenScreen
    // fails afterwards, there is no display at all.
    if (size.width <= 0 || size.height <= 0 || size.width > kMaxSurfaceSide || size.height > kMaxSurfaceSide)
        return false;
    ReleaseDisplay();
    if (!OpenScreen(size))
        return false;
    const size_t count = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    ReserveMapped(back_.pixels, count);
    ReserveMapped(front_.pixels, count);
    back_.Resize(size.width, size.height);
    front_.Resize(size.width, size.height);
    back_.format = front_.format = format;
    colours_.Build(format, gamma_);
    hasDisplay_ = true;
    return true;
}

void Backend::ReleaseDisplay()
{
    FinishPendingDrawing();
    if (!hasDisplay_)
        return;
    CloseScreen();
    // The pixels' memory stays for the next display: a game sets its mode
    // again at each start and each change, and fresh pages cost more than
    // writing them.
    EmptyKeepingMemory(back_);
    EmptyKeepingMemory(front_);
    frame_.clear();
    frame_.shrink_to_fit();
    hasDisplay_ = false;
}

void Backend::Flip()
{
    FinishPendingDrawing();
    if (!hasDisplay_)
        return;
    // Only the pixel vectors change places. Both surfaces share one size and format, so the rest
    // of each object stays valid.
    std::swap(back_.pixels, front_.pixels);
    Present();
}

void Backend::CopyToFront(PixelRect rect)
{
    FinishPendingDrawing();
    if (!hasDisplay_)
        return;
    int left = std::max(rect.left, 0);
    int top = std::max(rect.top, 0);
    int right = std::min(rect.right, back_.width);
    int bottom = std::min(rect.bottom, back_.height);
    // An empty or inverted width must not reach memcpy, where the negative difference would become
    // a huge size_t. The row loop covers empty heights by itself.
    if (left < right) {
        for (int y = top; y < bottom; ++y)
            std::memcpy(front_.Row(y) + left, back_.Row(y) + left, static_cast<size_t>(right - left) * sizeof(uint16_t));
    }
    Present();
}

void Backend::Present()
{
    FinishPendingDrawing();
    if (!hasDisplay_)
        return;
    // Three routes, tried in order: the backend keeps the 16-bit surface, lends its own rows to
    // convert into, or is given frame_.
    if (KeepFront(front_, DisplaySize()))
        return;
    int pitch = 0;
    if (uint32_t* rows = LockFrame(DisplaySize(), pitch)) {
        colours_.Convert(front_, rows, pitch);
        ShowLockedFrame(DisplaySize());
        return;
    }
    colours_.Convert(front_, frame_);
    ShowFrame(frame_, DisplaySize());
}

void Backend::SetShownArea(PixelRect area)
{
    if (area.left == shownArea_.left && area.top == shownArea_.top && area.right == shownArea_.right &&
        area.bottom == shownArea_.bottom)
        return;
    shownArea_ = area;
    Present();
}

void Backend::SetGammaRamp(const GammaRamp& ramp)
{
    gamma_ = ramp;
    // The ramp is built into the colour table, so a new ramp or pixel format needs a rebuild
    // before the next conversion.
    colours_.Build(back_.format, gamma_);
    Present();
}

void Backend::WaitForInput(uint32_t ms)
{
    Delay(ms);
}

void Backend::Beep()
{
    // Counted even when the audio device is closed and no tone sounds.
    ++beeps_;
    AudioDevice& audio = Audio();
    if (audio.IsOpen())
        audio.StartBeep();
}

}  // namespace platform
