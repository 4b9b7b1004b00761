#include "app/WindowPlacement.h"

#include "app/DesktopWorkArea.h"
#include "visuals/X11Connection.h"

#include <X11/Xatom.h>

#include <cstdint>

namespace tavo {

namespace {

// A window manager that will not take a place asked for is not asked again and again.
constexpr int mostPlacesAskedAgain = 20;

::Window handleOf(const juce::Component& window)
{
    if (auto* peer = window.getPeer())
        return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(peer->getNativeHandle()));
    return 0;
}

bool windowManagerRuns(::Display* display)
{
    const auto check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    return ! X11Connection::propertyItems(display, DefaultRootWindow(display), check, XA_WINDOW).empty();
}

// Whether a window manager has taken the window into a frame of its own (reparenting it, or at least saying how
// large the frame is).
bool isFramed(::Display* display, ::Window window)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return false;
    if (children != nullptr)
        XFree(children);
    if (parent != root)
        return true;
    const auto extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    return ! X11Connection::propertyItems(display, window, extents, XA_CARDINAL).empty();
}

// Where the X server shows the window, in JUCE's logical coordinates.
juce::Rectangle<int> placeOnScreen(::Display* display, ::Window window, const XWindowAttributes& attributes)
{
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return juce::Desktop::getInstance().getDisplays().physicalToLogical(
        juce::Rectangle<int>(x, y, attributes.width, attributes.height));
}

} // namespace

WindowPlacement::WindowPlacement(juce::Component& windowToWatch)
    : window(&windowToWatch), place(windowToWatch.getBounds())
{
    if (auto* display = X11Connection::get())
        windowManager = windowManagerRuns(display);
    window->addComponentListener(this);
    window->addMouseListener(this, true);
    startTimer(10);
}

WindowPlacement::~WindowPlacement()
{
    finish();
}

juce::Rectangle<int> WindowPlacement::centredOver(const juce::Component* over, juce::Point<int> size)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;
    juce::Rectangle<int> target;
    if (over != nullptr && over->isShowing())
    {
        target = over->getScreenBounds();
        display = displays.getDisplayForRect(target);
    }
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return juce::Rectangle<int>(size.x, size.y).withCentre(target.getCentre());
    const auto area = DesktopWorkArea::visibleArea(*display);
    if (target.isEmpty())
        target = area;
    return juce::Rectangle<int>(size.x, size.y).withCentre(target.getCentre()).constrainedWithin(area);
}

void WindowPlacement::makeDialogOf(juce::Component& dialog, const juce::Component& owner)
{
    ::Display* display = X11Connection::get();
    const auto dialogWindow = handleOf(dialog);
    const auto ownerWindow = handleOf(owner);
    if (display == nullptr || dialogWindow == 0 || ownerWindow == 0)
        return;
    XSetTransientForHint(display, dialogWindow, ownerWindow);
    const auto type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const auto dialogType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, dialogWindow, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialogType), 1);
    XSync(display, False); // before JUCE's own connection maps the window
}

void WindowPlacement::componentMovedOrResized(juce::Component&, bool, bool)
{
    keepAtPlace();
}

void WindowPlacement::componentBeingDeleted(juce::Component&)
{
    finish();
}

void WindowPlacement::mouseDown(const juce::MouseEvent&)
{
    // The player may move or resize the window from here on.
    finish();
}

void WindowPlacement::timerCallback()
{
    if (window == nullptr)
        return finish();
    keepAtPlace();
    if (done)
        return;
    ::Display* display = X11Connection::get();
    const auto handle = handleOf(*window);
    if (display == nullptr || handle == 0)
        return finish(); // nothing to watch
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, handle, &attributes) == 0 || attributes.map_state != IsViewable)
        return;
    if (! keyboardHandedOver)
    {
        keyboardHandedOver = true;
        // Desktop dialogs take the keyboard as they show. JUCE asks for it only while the window is not mapped yet,
        // which does nothing, and a window manager may not hand it over.
        if (auto* peer = window->getPeer(); peer != nullptr && ! peer->isFocused())
            window->toFront(true);
    }
    if (windowManager && window->getBounds() == place && isFramed(display, handle)
        && placeOnScreen(display, handle, attributes) == place)
        finish();
}

void WindowPlacement::keepAtPlace()
{
    if (done || askingAgain || window == nullptr || window->getBounds() == place)
        return;
    if (++placesAskedAgain > mostPlacesAskedAgain)
        return finish();
    // JUCE has taken a place the X server reported before the window manager had done what was asked: asking for
    // the right place again also makes it the place JUCE asks for at its next first paint.
    const juce::ScopedValueSetter<bool> asking(askingAgain, true);
    window->setBounds(place);
}

void WindowPlacement::finish()
{
    if (done)
        return;
    done = true;
    stopTimer();
    if (window != nullptr)
    {
        window->removeComponentListener(this);
        window->removeMouseListener(this);
    }
}

} // namespace tavo
