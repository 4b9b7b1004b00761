#include "KeyRepeat.h"

#include "TavoDriver.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace tavo::testing {

namespace {

using DisplayHandle = std::unique_ptr<Display, int (*)(Display*)>;

// The presses of the key the window has been sent since the count began (its repeats included).
int pressesOf(Display* display, KeyCode key)
{
    int presses = 0;
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress && event.xkey.keycode == key)
            ++presses;
    }
    return presses;
}

} // namespace

bool holdUntilRepeated(const std::string& window, const std::string& keys, int repeats)
{
    const DisplayHandle display(XOpenDisplay(nullptr), XCloseDisplay);
    if (display == nullptr)
        return false;
    const auto target = static_cast<Window>(std::strtoul(window.c_str(), nullptr, 0));
    const auto lastPlus = keys.rfind('+');
    const auto keySym = XStringToKeysym(keys.substr(lastPlus == std::string::npos ? 0 : lastPlus + 1).c_str());
    const KeyCode key = XKeysymToKeycode(display.get(), keySym);
    if (key == 0)
        return false;

    // Key events go to every client that asks for them, the window's own included.
    XSelectInput(display.get(), target, KeyPressMask);
    XKeyboardControl repeat {};
    repeat.auto_repeat_mode = AutoRepeatModeOn;
    XChangeKeyboardControl(display.get(), KBAutoRepeatMode, &repeat);
    XSync(display.get(), False);

    xdotool("keydown " + keys);
    int presses = 0;
    const bool repeated = waitFor([&] {
        presses += pressesOf(display.get(), key);
        return presses >= 1 + repeats;
    });
    xdotool("keyup " + keys);
    XSelectInput(display.get(), target, NoEventMask);
    XSync(display.get(), False);
    return repeated;
}

} // namespace tavo::testing
