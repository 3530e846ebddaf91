// Start-up time of the game on an X display, as a player sees it: starts the
// program, watches for its window and for the first picture in it (the main
// menu when a display is remembered), then closes it as a window manager
// would. Prints the milliseconds from the launch to the window and to the
// picture. Run by bench/startup.sh under Xvfb.
// Usage: bench_startup_watch TITLE PROGRAM [ARGUMENTS...]
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "../tests/e2e/x_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// A window may go while it is looked at (the program replaces it when it
// sets its display up): that is no error here.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Whether any pixel of the window is lit.
bool ShowsAPicture(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.width <= 0 || attributes.height <= 0)
        return false;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    bool lit = false;
    if (image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff) {
        // The usual 24-bit display read straight from the rows: a pixel at a
        // time through XGetPixel kept a core busy beside the program measured.
        for (int y = 0; y < image->height && !lit; ++y) {
            const char* row = image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line;
            for (int x = 0; x < image->width && !lit; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, row + 4 * x, sizeof pixel);
                lit = (pixel & 0xffffff) != 0;
            }
        }
    } else {
        for (int y = 0; y < image->height && !lit; ++y)
            for (int x = 0; x < image->width && !lit; ++x)
                lit = (XGetPixel(image, x, y) & 0xffffff) != 0;
    }
    XDestroyImage(image);
    return lit;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup_watch TITLE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const std::string title = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "bench_startup_watch: no X display\n");
        return 3;
    }
    XSetErrorHandler(IgnoreErrors);
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    if (child < 0)
        return 4;

    Window window = 0;
    double shown = -1.0, picture = -1.0;
    while (MillisecondsSince(start) < 20000.0) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "bench_startup_watch: the program ended before its picture\n");
            XCloseDisplay(display);
            return 5;
        }
        if (window == 0) {
            window = xwindow::Find(display, DefaultRootWindow(display), title);
            if (window != 0)
                shown = MillisecondsSince(start);
        }
        if (window != 0) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
                window = 0;
            } else if (ShowsAPicture(display, window)) {
                picture = MillisecondsSince(start);
                break;
            }
        }
        // Each look copies the whole window out of the X server, which the
        // program needs for its own drawing: a few milliseconds apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(window != 0 ? 4 : 1));
    }
    if (window != 0)
        xwindow::SendCloseRequest(display, window);
    XCloseDisplay(display);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(child, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (picture < 0.0) {
        std::fprintf(stderr, "bench_startup_watch: no picture within 20 s\n");
        return 6;
    }
    std::printf("window %.1f ms picture %.1f ms\n", shown, picture);
    return 0;
}
