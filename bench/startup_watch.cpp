// Start-up time of the game on an X display, as a player sees it: starts the
// program, watches for its window and for the first picture in it (the main
// menu when a display is remembered), then closes it as a window manager
// would. Prints the milliseconds from the launch to the window and to the
// picture. Run by bench/startup.sh under Xvfb.
// Usage: bench_startup_watch TITLE PROGRAM [ARGUMENTS...]
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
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

// Whether a 24-bit picture (in 32-bit pixels) or any other holds a lit pixel.
bool AnyPixelLit(XImage* image)
{
    if (image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff) {
        // The usual 24-bit display read straight from the rows: a pixel at a
        // time through XGetPixel kept a core busy beside the program measured.
        for (int y = 0; y < image->height; ++y) {
            const char* row = image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line;
            for (int x = 0; x < image->width; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, row + 4 * x, sizeof pixel);
                if ((pixel & 0xffffff) != 0)
                    return true;
            }
        }
        return false;
    }
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if ((XGetPixel(image, x, y) & 0xffffff) != 0)
                return true;
    return false;
}

// Copies of the window's contents. Through shared memory where the server
// offers it: a plain copy of a full-screen window crosses the socket, and
// the server, busy with it, answered the program measured that much later.
class WindowLooker {
public:
    explicit WindowLooker(Display* display) : display_(display), shared_(XShmQueryExtension(display) == True) {}
    WindowLooker(const WindowLooker&) = delete;
    WindowLooker& operator=(const WindowLooker&) = delete;
    // Before the display closes.
    ~WindowLooker() { Release(); }

    // Whether any pixel of the window is lit.
    bool ShowsAPicture(Window window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes) || attributes.width <= 0 || attributes.height <= 0)
            return false;
        if (shared_ && Prepare(attributes)) {
            if (XShmGetImage(display_, window, image_, 0, 0, AllPlanes))
                return AnyPixelLit(image_);
            Release();
        }
        XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        const bool lit = AnyPixelLit(image);
        XDestroyImage(image);
        return lit;
    }

private:
    // A shared image of the window's size and depth, made once.
    bool Prepare(const XWindowAttributes& attributes)
    {
        if (image_ != nullptr && image_->width == attributes.width && image_->height == attributes.height &&
            image_->depth == attributes.depth)
            return true;
        Release();
        image_ = XShmCreateImage(display_, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                                 &segment_, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height));
        if (image_ == nullptr)
            return false;
        segment_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
        segment_.shmaddr = segment_.shmid < 0 ? reinterpret_cast<char*>(-1) : static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
            Release();
            return false;
        }
        image_->data = segment_.shmaddr;
        segment_.readOnly = False;
        attached_ = XShmAttach(display_, &segment_) == True;
        XSync(display_, False);
        // Gone with the last detach: nothing is left behind if this ends early.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        if (!attached_) {
            Release();
            return false;
        }
        return true;
    }

    void Release()
    {
        if (image_ == nullptr)
            return;
        if (attached_)
            XShmDetach(display_, &segment_);
        attached_ = false;
        if (segment_.shmaddr != nullptr && segment_.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(segment_.shmaddr);
        segment_ = {};
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
    }

    Display* display_;
    bool shared_;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool attached_ = false;
};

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

    auto looker = std::make_unique<WindowLooker>(display);
    Window window = 0;
    double shown = -1.0, picture = -1.0;
    while (MillisecondsSince(start) < 20000.0) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "bench_startup_watch: the program ended before its picture\n");
            looker.reset();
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
            } else if (looker->ShowsAPicture(window)) {
                picture = MillisecondsSince(start);
                break;
            }
        }
        // Each look has the X server copy the whole window, while the program
        // needs it for its own drawing: a few milliseconds apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(window != 0 ? 4 : 1));
    }
    if (window != 0)
        xwindow::SendCloseRequest(display, window);
    looker.reset();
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
