/*
 * Reads pixels straight from the X server's root window, so callers see what is on the screen and
 * not what a component believes it drew. Each call opens its own connection and closes it before
 * returning, and every grabbed XImage is freed once its pixels are converted.
 */
#include "ScreenGrab.h"

// Xlib's macros (Status, None, Bool) stay in this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tavo::testing {

namespace {

// Expects eight bits each of red, green and blue from the top down: 0x336699 gives 51, 102, 153.
juce::Colour colourOf(unsigned long pixel)
{
    return juce::Colour(static_cast<juce::uint8>((pixel >> 16) & 0xff), static_cast<juce::uint8>((pixel >> 8) & 0xff),
                        static_cast<juce::uint8>(pixel & 0xff));
}

} // namespace

juce::Image screenArea(juce::Rectangle<int> area)
{
    // Sides are raised to at least 1 because a juce::Image needs a positive size. The image starts
    // cleared, so without a display the caller gets transparent pixels.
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
                image.setPixelAt(x, y, colourOf(XGetPixel(grabbed, x, y)));
            }
        XDestroyImage(grabbed);
    }
    XCloseDisplay(display);
    return image;
}

std::vector<juce::Colour> screenPixels(const std::vector<juce::Point<int>>& points)
{
    // Results keep the order of the points, and one that cannot be read stays black.
    std::vector<juce::Colour> colours(points.size(), juce::Colours::black);
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return colours;
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const auto p = points[i];
        // XGetImage outside the root window raises a BadMatch error, which Xlib's default handler
        // answers by ending the process.
        if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
            continue; // off the screen: nothing to read
        if (XImage* grabbed = XGetImage(display, DefaultRootWindow(display), p.x, p.y, 1, 1, AllPlanes, ZPixmap))
        {
            colours[i] = colourOf(XGetPixel(grabbed, 0, 0));
            XDestroyImage(grabbed);
        }
    }
    XCloseDisplay(display);
    return colours;
}

} // namespace tavo::testing
