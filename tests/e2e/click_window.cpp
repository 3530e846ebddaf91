// Clicks the left button at a point of a shown window of the given title:
// the pointer is moved there, then a press and a release are sent to the
// window. Usage: click_window TITLE SECONDS X Y
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "x_window.h"

namespace {

void SendButton(Display* display, Window window, int type, int x, int y)
{
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.time = CurrentTime;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.x_root = x;
    event.xbutton.y_root = y;
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: click_window TITLE SECONDS X Y\n");
        return 2;
    }
    std::string title = argv[1];
    int x = std::atoi(argv[3]);
    int y = std::atoi(argv[4]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "click_window: no X display\n");
        return 3;
    }
    Window window = xwindow::WaitFor(display, title, std::atoi(argv[2]));
    if (window == 0) {
        std::fprintf(stderr, "click_window: no window \"%s\" was shown\n", title.c_str());
        XCloseDisplay(display);
        return 4;
    }
    // A real pointer move, so that the window sees the motion first.
    XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    SendButton(display, window, ButtonPress, x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    SendButton(display, window, ButtonRelease, x, y);
    XCloseDisplay(display);
    return 0;
}
