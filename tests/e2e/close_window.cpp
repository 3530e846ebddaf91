// Waits until a window of the given title is shown, then asks it to close as
// a window manager's close button does: a WM_DELETE_WINDOW message. With
// --wait it only waits. Usage: close_window TITLE SECONDS [--wait]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string TitleOf(Display* display, Window window)
{
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

Window Find(Display* display, Window window, const std::string& title)
{
    XWindowAttributes attributes;
    if (TitleOf(display, window) == title && XGetWindowAttributes(display, window, &attributes) &&
        attributes.map_state == IsViewable)
        return window;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &n))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && found == 0; ++i)
        found = Find(display, children[i], title);
    if (children != nullptr)
        XFree(children);
    return found;
}

}  // namespace

int main(int argc, char** argv)
{
    bool waitOnly = argc == 4 && std::strcmp(argv[3], "--wait") == 0;
    if (argc != 3 && !waitOnly) {
        std::fprintf(stderr, "usage: close_window TITLE SECONDS [--wait]\n");
        return 2;
    }
    std::string title = argv[1];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "close_window: no X display\n");
        return 3;
    }
    Window window = 0;
    while ((window = Find(display, DefaultRootWindow(display), title)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "close_window: no window \"%s\" was shown\n", title.c_str());
            XCloseDisplay(display);
            return 4;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (waitOnly) {
        XCloseDisplay(display);
        return 0;
    }
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
