#include "ScreenGrab.h"

// Xlib's macros (Status, None, Bool) stay in this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tavo::testing {

juce::Image screenArea(juce::Rectangle<int> area)
{
    juce::Image image(juce::Image::ARGB, std::max(1, area.getWidth()), std::max(1, area.getHeight()), true,
                      juce::SoftwareImageType());
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return image;
    if (XImage* grabbed = XGetImage(display, DefaultRootWindow(display), area.getX(), area.getY(),
                                    static_cast<unsigned>(area.getWidth()), static_cast<unsigned>(area.getHeight()),
                                    AllPlanes, ZPixmap))
    {
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const unsigned long pixel = XGetPixel(grabbed, x, y);
                image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>((pixel >> 16) & 0xff),
                                                    static_cast<juce::uint8>((pixel >> 8) & 0xff),
                                                    static_cast<juce::uint8>(pixel & 0xff)));
            }
        XDestroyImage(grabbed);
    }
    XCloseDisplay(display);
    return image;
}

} // namespace tavo::testing
