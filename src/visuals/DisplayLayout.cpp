/*
 * Flattens the X server's display layout into one list of numbers that serves for comparison only.
 * signature() appends the core screens, the RandR CRTCs and the Xinerama screens in that fixed
 * order, and an extension that is absent adds nothing to its part. The order and number of values
 * must depend on the layout alone, or an unchanged layout would look like a new one.
 */
#include "visuals/DisplayLayout.h"

#include "visuals/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace tavo::DisplayLayout {

namespace {

void addScreens(::Display* display, std::vector<long>& out)
{
    const Atom workArea = XInternAtom(display, "_NET_WORKAREA", True);
    for (int screen = 0; screen < ScreenCount(display); ++screen)
    {
        out.push_back(DisplayWidth(display, screen));
        out.push_back(DisplayHeight(display, screen));
        const auto area = X11Connection::propertyItems(display, RootWindow(display, screen), workArea, XA_CARDINAL);
        // The count is written before the values, so a missing work area differs from one made of
        // zeros. The property has four numbers per desktop: two desktops give a count of 8,
        // followed by the first desktop's four.
        out.push_back(static_cast<long>(area.size()));
        for (std::size_t i = 0; i < area.size() && i < 4; ++i)
            out.push_back(static_cast<long>(area[i]));
    }
}

void addRandrCrtcs(::Display* display, std::vector<long>& out)
{
    int eventBase = 0;
    int errorBase = 0;
    if (! XRRQueryExtension(display, &eventBase, &errorBase))
        return;
    int major = 0;
    int minor = 0;
    // Version 1.2 is turned away here, while 1.3 and 2.0 go on.
    if (! XRRQueryVersion(display, &major, &minor) || (major < 1 || (major == 1 && minor < 3)))
        return; // XRRGetScreenResourcesCurrent needs RandR 1.3
    for (int screen = 0; screen < ScreenCount(display); ++screen)
    {
        const ::Window root = RootWindow(display, screen);
        out.push_back(static_cast<long>(XRRGetOutputPrimary(display, root)));
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
        if (resources == nullptr)
            continue;
        for (int i = 0; i < resources->ncrtc; ++i)
        {
            XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
            if (crtc == nullptr)
                continue;
            // A CRTC that drives no output shows nothing and is left out, but its info must still
            // be freed below.
            if (crtc->noutput > 0)
                out.insert(out.end(), { static_cast<long>(resources->crtcs[i]), crtc->x, crtc->y,
                                        static_cast<long>(crtc->width), static_cast<long>(crtc->height),
                                        static_cast<long>(crtc->mode), crtc->noutput });
            XRRFreeCrtcInfo(crtc);
        }
        XRRFreeScreenResources(resources);
    }
}

void addXineramaScreens(::Display* display, std::vector<long>& out)
{
    int eventBase = 0;
    int errorBase = 0;
    if (! XineramaQueryExtension(display, &eventBase, &errorBase) || ! XineramaIsActive(display))
        return;
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
    if (screens == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), { screens[i].screen_number, screens[i].x_org, screens[i].y_org, screens[i].width,
                                screens[i].height });
    // The screens come as one block, so a single XFree releases them all.
    XFree(screens);
}

} // namespace

std::vector<long> signature()
{
    std::vector<long> result;
    ::Display* display = X11Connection::get();
    // An empty list can only mean there is no connection, because otherwise the two separators are
    // in it.
    if (display == nullptr)
        return result;
    addScreens(display, result);
    result.push_back(-1); // keeps the parts apart
    addRandrCrtcs(display, result);
    result.push_back(-1);
    addXineramaScreens(display, result);
    return result;
}

} // namespace tavo::DisplayLayout
