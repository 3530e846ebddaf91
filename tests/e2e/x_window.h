#pragma once
// Finding the game's window on an X display by its title, for the small X
// clients of the end-to-end tests.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace xwindow {

inline std::string TitleOf(Display* display, Window window)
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

// The first shown window of that title under window, or 0.
inline Window Find(Display* display, Window window, const std::string& title)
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

// A window can go while the tree is walked; the default handler would end
// the program on the request that names it.
inline int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// Waits up to seconds for the window to be shown; 0 when it never was.
inline Window WaitFor(Display* display, const std::string& title, int seconds)
{
    XSetErrorHandler(IgnoreError);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Window window = 0;
    while ((window = Find(display, DefaultRootWindow(display), title)) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return window;
}

// Asks the window to close as a window manager's close button does: a
// WM_DELETE_WINDOW message.
inline void SendCloseRequest(Display* display, Window window)
{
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
}

}  // namespace xwindow
