#include "platform/sdl/sdl_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/sdl/create_sdl_backend.h"

namespace platform {

namespace {

// The backend alive now; one at a time.
SdlBackend* gLiveBackend = nullptr;
bool gAbandoned = false;

// A normal end takes the backend down before the program exits. One that is
// still alive when the exit handlers run belongs to a program ended from
// elsewhere, as the window system's library does when the display goes
// away: talking to that display again would wait for it for ever.
void AbandonLiveBackend()
{
    if (gLiveBackend != nullptr)
        gAbandoned = true;
}

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend()
{
    static const bool registered = std::atexit(AbandonLiveBackend) == 0;
    (void)registered;
    auto backend = std::make_unique<SdlBackend>();
    gLiveBackend = backend.get();
    return backend;
}

SdlBackend::~SdlBackend()
{
    if (gLiveBackend == this)
        gLiveBackend = nullptr;
    if (gAbandoned)
        return;
    audio_.Close();
    ReleaseDisplay();
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool SdlBackend::StartVideo()
{
    if (videoStarted_)
        return true;
    // Closing the window is a request the game answers; it must not also
    // arrive a second time as the end of the program.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    videoStarted_ = true;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
        desktop_ = {mode.w, mode.h};
    return true;
}

Size SdlBackend::DesktopSize()
{
    StartVideo();
    return desktop_;
}

bool SdlBackend::OpenWindow(std::string_view title)
{
    if (window_)
        return true;
    if (!StartVideo() || desktop_.width <= 0 || desktop_.height <= 0)
        return false;
    titleUtf8_ = Cp1252ToUtf8(title);
    // Hidden until the renderer exists: a renderer that needs other window
    // flags replaces the window, and whatever the window system sent to the
    // first one, a close request among it, would be lost with it.
    window_ = SDL_CreateWindow(titleUtf8_.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, desktop_.width,
                               desktop_.height, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_HIDDEN);
    if (!window_)
        return false;
    // Every picture is drawn by our own rasterizer: SDL only scales the frame
    // into the window, which its software renderer does as well as a GL one
    // without loading a GL driver (a software one under Xvfb, compiling its
    // shaders at every start). Its window surface is then the plain X one,
    // not a GL texture again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    SDL_ShowWindow(window_);
    // Square pixels, however far a small mode is blown up.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    SDL_StartTextInput();
    return true;
}

void SdlBackend::Minimise()
{
    if (window_)
        SDL_MinimizeWindow(window_);
}

void SdlBackend::WaitForInput(uint32_t ms)
{
    // An event seen here stays queued for the next pass.
    if (pending_.empty())
        SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
}

int SdlBackend::RefreshRate()
{
    const int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0)
        return 0;
    return mode.refresh_rate;
}

void SdlBackend::Translate(const SDL_Event& event, std::deque<Message>& out)
{
    translator_.SetLetterbox(CurrentLetterbox());
    translator_.Translate(event, out);
}

bool SdlBackend::TakeMessage(bool wait, Message& out)
{
    if (pending_.empty()) {
        SDL_Event event;
        if (!(wait ? SDL_WaitEvent(&event) : SDL_PollEvent(&event)))
            return false;
        if (event.type == SDL_WINDOWEVENT &&
            (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            Present();
        Translate(event, pending_);
    }
    out = pending_.front();
    pending_.pop_front();
    return true;
}

bool SdlBackend::RemoveQueuedKeyUp()
{
    auto it = std::find_if(pending_.begin(), pending_.end(), [](const Message& m) { return m.kind == MessageKind::kKeyUp; });
    if (it != pending_.end()) {
        pending_.erase(it);
        return true;
    }
    SDL_PumpEvents();
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_KEYUP, SDL_KEYUP) != 1)
        return false;
    std::deque<Message> dropped;
    Translate(event, dropped);   // the key state must still see the release
    return true;
}

bool SdlBackend::IsKeyQueued(bool down)
{
    bool pending = std::any_of(pending_.begin(), pending_.end(), [down](const Message& m) {
        return down ? IsKeyPressMessage(m.kind) : m.kind == MessageKind::kKeyUp;
    });
    if (pending)
        return true;
    SDL_PumpEvents();
    Uint32 type = down ? SDL_KEYDOWN : SDL_KEYUP;
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type) > 0;
}

Point SdlBackend::CursorPosition()
{
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return CurrentLetterbox().ToSurface({x, y});
}

void SdlBackend::SetCursorPosition(Point position)
{
    if (!window_)
        return;
    Point p = CurrentLetterbox().ToWindow(position);
    SDL_WarpMouseInWindow(window_, p.x, p.y);
}

void SdlBackend::ShowCursor(bool show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

Size SdlBackend::WindowSize()
{
    if (!window_)
        return desktop_;
    Size s;
    SDL_GetWindowSize(window_, &s.width, &s.height);
    return s;
}

bool SdlBackend::OpenScreen(Size size)
{
    if (!renderer_)
        return false;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, size.width,
                                 size.height);
    return texture_ != nullptr;
}

void SdlBackend::CloseScreen()
{
    if (texture_)
        SDL_DestroyTexture(texture_);
    texture_ = nullptr;
}

void SdlBackend::ShowFrame(const std::vector<uint32_t>& frame, Size size)
{
    if (!texture_)
        return;
    SDL_UpdateTexture(texture_, nullptr, frame.data(), size.width * static_cast<int>(sizeof(uint32_t)));
    ShowTexture(size);
}

// The frame is converted straight into the streaming texture's memory, saving
// a pass over a frame-sized buffer.
uint32_t* SdlBackend::LockFrame(Size /*size*/, int& pitch)
{
    void* pixels = nullptr;
    int bytes = 0;
    if (!texture_ || SDL_LockTexture(texture_, nullptr, &pixels, &bytes) != 0)
        return nullptr;
    pitch = bytes / static_cast<int>(sizeof(uint32_t));
    return static_cast<uint32_t*>(pixels);
}

void SdlBackend::ShowLockedFrame(Size size)
{
    SDL_UnlockTexture(texture_);
    ShowTexture(size);
}

void SdlBackend::ShowTexture(Size size)
{
    Size output;
    if (SDL_GetRendererOutputSize(renderer_, &output.width, &output.height) != 0)
        output = WindowSize();
    Letterbox box = Letterbox::Fit(output, size, ShownArea());
    SDL_Rect source{box.origin.x, box.origin.y, box.surface.width, box.surface.height};
    SDL_Rect target{box.x, box.y, box.width, box.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, &source, &target);
    SDL_RenderPresent(renderer_);
}

void SdlBackend::FatalExit(std::string_view message)
{
    std::string text = Cp1252ToUtf8(message);
    std::fprintf(stderr, "%s\n", text.c_str());
    audio_.Close();
    // The full-screen window would hide the message box.
    if (window_)
        SDL_HideWindow(window_);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, titleUtf8_.c_str(), text.c_str(), nullptr);
    SDL_Quit();
    // Nothing of the program is torn down: its state is not to be trusted.
    std::_Exit(1);
}

}  // namespace platform
