/*
 * Keeps one shared Xlib display in a function-local static and reads window properties through
 * whichever display the caller passes.
 */
#include "visuals/X11Connection.h"

namespace tavo::X11Connection {

namespace {
class Connection
{
public:
    Connection() : display(XOpenDisplay(nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    // A copy would close the same display a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ::Display* const display;
};
} // namespace

::Display* get()
{
    // A failed open is kept as well: later calls return null without trying again.
    static Connection connection;
    return connection.display;
}

std::vector<unsigned long> propertyItems(::Display* display, ::Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (property != None
        && XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count,
                              &remaining, &data)
               == Success
        && data != nullptr)
    {
        // The call also succeeds when the property is absent or of another type, so the type and
        // format it reports decide whether the data counts.
        if (actualType == type && format == 32)
        {
            const auto* values = reinterpret_cast<const unsigned long*>(data); // Xlib hands 32-bit items as longs
            items.assign(values, values + count);
        }
        XFree(data);
    }
    return items;
}

} // namespace tavo::X11Connection
