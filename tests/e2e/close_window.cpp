// Waits until a window of the given title is shown, then asks it to close as
// a window manager's close button does: a WM_DELETE_WINDOW message. With
// --wait it only waits. Usage: close_window TITLE SECONDS [--wait]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "x_window.h"

int main(int argc, char** argv)
{
    bool waitOnly = argc == 4 && std::strcmp(argv[3], "--wait") == 0;
    if (argc != 3 && !waitOnly) {
        std::fprintf(stderr, "usage: close_window TITLE SECONDS [--wait]\n");
        return 2;
    }
    std::string title = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "close_window: no X display\n");
        return 3;
    }
    Window window = xwindow::WaitFor(display, title, std::atoi(argv[2]));
    if (window == 0) {
        std::fprintf(stderr, "close_window: no window \"%s\" was shown\n", title.c_str());
        XCloseDisplay(display);
        return 4;
    }
    if (waitOnly) {
        XCloseDisplay(display);
        return 0;
    }
    xwindow::SendCloseRequest(display, window);
    XCloseDisplay(display);
    return 0;
}
