// Watches, as a window manager would, every top-level window the SDL backend
// shows on the X display while it opens its window and sets a display mode,
// then asks the window it saw to close. Only one window may ever be shown and
// it must live on: a close request sent to a window that is later replaced is
// lost, and the program keeps running. The request must come out as the
// backend's close message. Run on a display of its own (xvfb-run).
#include <cstdio>
#include <set>

#include "e2e/x_window.h"

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/sdl/create_sdl_backend.h"

namespace {

int Fail(const char* what)
{
    std::fprintf(stderr, "sdl_window_close: %s\n", what);
    return 1;
}

struct Watched {
    std::set<Window> shown;
    std::set<Window> destroyed;
};

void Drain(Display* display, Watched& watched)
{
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            watched.shown.insert(event.xmap.window);
        else if (event.type == DestroyNotify)
            watched.destroyed.insert(event.xdestroywindow.window);
    }
}

}  // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return Fail("no X display");
    XSetErrorHandler(xwindow::IgnoreError);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    platform::InstallBackend(platform::CreateSdlBackend());
    platform::Backend& backend = *platform::gBackend;
    if (!backend.OpenWindow("Varnholt \xE9preuve"))
        return Fail("no window");
    if (!backend.SetDisplayMode(backend.DesktopSize()))
        return Fail("no display mode");
    backend.Flip();
    Watched watched;
    Drain(display, watched);
    if (watched.shown.size() != 1) {
        std::fprintf(stderr, "sdl_window_close: %zu windows were shown\n", watched.shown.size());
        return 1;
    }
    Window window = *watched.shown.begin();
    if (watched.destroyed.count(window) != 0)
        return Fail("the window shown was destroyed");

    xwindow::SendCloseRequest(display, window);
    uint32_t start = platform::TickCount();
    bool closed = false;
    while (!closed && platform::TickCount() - start < 20000) {
        platform::Input in = backend.TakeInput(true);
        closed = in.kind == platform::InputKind::kMessage && in.message.kind == platform::MessageKind::kCloseRequest;
        if (in.kind == platform::InputKind::kNothing)
            platform::Delay(10);
    }
    Drain(display, watched);
    if (watched.shown.size() != 1 || watched.destroyed.count(window) != 0)
        return Fail("the window was replaced while it ran");
    platform::InstallBackend(nullptr);
    XCloseDisplay(display);
    return closed ? 0 : Fail("the close request never came through");
}
