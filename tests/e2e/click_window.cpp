// Sends the pointer and the keyboard to a shown window of the given title.
// Usage: click_window TITLE SECONDS X Y [ACTION] [shift] [ctrl] [alt]
//   ACTION  left (the default)  a left click at X Y
//           right               a right click
//           move                the pointer moved there, nothing pressed
//           down | up           the left button pressed, or released, there
//           rdown | rup         the same with the right button
//           drag X2 Y2          the left button pressed at X Y, moved in
//                               steps to X2 Y2 and released there
//           key NAME            a key (an X key name: space, M, Escape,
//                               Left, KP_Add ...) pressed and released with
//                               the pointer at X Y
// shift, ctrl and alt hold that key down around the action.
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "x_window.h"

namespace {

struct Target {
    Display* display;
    Window window;
    unsigned int modifiers = 0;  // X state mask of the held keys
    unsigned int buttons = 0;  // X state mask of the held buttons
};

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void MovePointer(Target& t, int x, int y)
{
    // A real pointer move, so that the window sees the motion.
    XWarpPointer(t.display, None, t.window, 0, 0, 0, 0, x, y);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xmotion.type = MotionNotify;
    event.xmotion.display = t.display;
    event.xmotion.window = t.window;
    event.xmotion.root = DefaultRootWindow(t.display);
    event.xmotion.time = CurrentTime;
    event.xmotion.x = x;
    event.xmotion.y = y;
    event.xmotion.x_root = x;
    event.xmotion.y_root = y;
    event.xmotion.state = t.modifiers | t.buttons;
    event.xmotion.same_screen = True;
    XSendEvent(t.display, t.window, True, PointerMotionMask, &event);
    XFlush(t.display);
}

void SendButton(Target& t, int type, unsigned int button, int x, int y)
{
    const unsigned int mask = button == Button1 ? Button1Mask : Button3Mask;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xbutton.type = type;
    event.xbutton.display = t.display;
    event.xbutton.window = t.window;
    event.xbutton.root = DefaultRootWindow(t.display);
    event.xbutton.time = CurrentTime;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.x_root = x;
    event.xbutton.y_root = y;
    event.xbutton.button = button;
    // The state is the one before the event: a release still holds its button.
    event.xbutton.state = t.modifiers | t.buttons;
    event.xbutton.same_screen = True;
    XSendEvent(t.display, t.window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    XFlush(t.display);
    if (type == ButtonPress)
        t.buttons |= mask;
    else
        t.buttons &= ~mask;
}

// False when the key name is unknown.
bool SendKey(Target& t, int type, KeySym sym, int x, int y)
{
    const KeyCode code = XKeysymToKeycode(t.display, sym);
    if (code == 0)
        return false;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xkey.type = type;
    event.xkey.display = t.display;
    event.xkey.window = t.window;
    event.xkey.root = DefaultRootWindow(t.display);
    event.xkey.time = CurrentTime;
    event.xkey.x = x;
    event.xkey.y = y;
    event.xkey.x_root = x;
    event.xkey.y_root = y;
    event.xkey.state = t.modifiers | t.buttons;
    event.xkey.keycode = code;
    event.xkey.same_screen = True;
    XSendEvent(t.display, t.window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    XFlush(t.display);
    return true;
}

void Click(Target& t, unsigned int button, int x, int y)
{
    SendButton(t, ButtonPress, button, x, y);
    Pause(200);
    SendButton(t, ButtonRelease, button, x, y);
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: click_window TITLE SECONDS X Y [left|right|move|down|up|rdown|rup|drag X2 Y2|key NAME] "
                 "[shift] [ctrl] [alt]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return Usage();
    std::string title = argv[1];
    const int x = std::atoi(argv[3]);
    const int y = std::atoi(argv[4]);
    std::vector<std::string> rest(argv + 5, argv + argc);
    std::string action = "left";
    size_t next = 0;
    if (next < rest.size() && rest[next] != "shift" && rest[next] != "ctrl" && rest[next] != "alt")
        action = rest[next++];
    int x2 = x, y2 = y;
    std::string keyName;
    if (action == "drag") {
        if (next + 2 > rest.size())
            return Usage();
        x2 = std::atoi(rest[next].c_str());
        y2 = std::atoi(rest[next + 1].c_str());
        next += 2;
    } else if (action == "key") {
        if (next >= rest.size())
            return Usage();
        keyName = rest[next++];
    } else if (action != "left" && action != "right" && action != "move" && action != "down" && action != "up" &&
               action != "rdown" && action != "rup") {
        return Usage();
    }
    bool shift = false, ctrl = false, alt = false;
    for (; next < rest.size(); ++next) {
        if (rest[next] == "shift")
            shift = true;
        else if (rest[next] == "ctrl")
            ctrl = true;
        else if (rest[next] == "alt")
            alt = true;
        else
            return Usage();
    }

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
    Target t{display, window};
    KeySym keySym = NoSymbol;
    if (!keyName.empty()) {
        keySym = XStringToKeysym(keyName.c_str());
        if (keySym == NoSymbol) {
            std::fprintf(stderr, "click_window: no key named \"%s\"\n", keyName.c_str());
            XCloseDisplay(display);
            return 2;
        }
    }
    // The window's buttons are known to be up: a held button is told by the
    // action itself.
    if (action == "up")
        t.buttons = Button1Mask;
    if (action == "rup")
        t.buttons = Button3Mask;

    MovePointer(t, x, y);
    Pause(200);
    if (shift) {
        SendKey(t, KeyPress, XK_Shift_L, x, y);
        t.modifiers |= ShiftMask;
    }
    if (ctrl) {
        SendKey(t, KeyPress, XK_Control_L, x, y);
        t.modifiers |= ControlMask;
    }
    if (alt) {
        SendKey(t, KeyPress, XK_Alt_L, x, y);
        t.modifiers |= Mod1Mask;
    }
    if (shift || ctrl || alt)
        Pause(100);

    bool sent = true;
    if (action == "left") {
        Click(t, Button1, x, y);
    } else if (action == "right") {
        Click(t, Button3, x, y);
    } else if (action == "down") {
        SendButton(t, ButtonPress, Button1, x, y);
    } else if (action == "up") {
        SendButton(t, ButtonRelease, Button1, x, y);
    } else if (action == "rdown") {
        SendButton(t, ButtonPress, Button3, x, y);
    } else if (action == "rup") {
        SendButton(t, ButtonRelease, Button3, x, y);
    } else if (action == "drag") {
        SendButton(t, ButtonPress, Button1, x, y);
        Pause(100);
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i) {
            MovePointer(t, x + (x2 - x) * i / kSteps, y + (y2 - y) * i / kSteps);
            Pause(50);
        }
        SendButton(t, ButtonRelease, Button1, x2, y2);
    } else if (action == "key") {
        sent = SendKey(t, KeyPress, keySym, x, y);
        Pause(100);
        sent = sent && SendKey(t, KeyRelease, keySym, x, y);
    }
    // "move" sends nothing more.

    if (shift || ctrl || alt)
        Pause(100);
    if (alt)
        SendKey(t, KeyRelease, XK_Alt_L, x2, y2);
    if (ctrl)
        SendKey(t, KeyRelease, XK_Control_L, x2, y2);
    if (shift)
        SendKey(t, KeyRelease, XK_Shift_L, x2, y2);
    XCloseDisplay(display);
    if (!sent) {
        std::fprintf(stderr, "click_window: the key \"%s\" has no key code here\n", keyName.c_str());
        return 2;
    }
    return 0;
}
