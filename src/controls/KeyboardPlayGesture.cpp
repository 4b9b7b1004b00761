/*
 * Turns pointer positions into paired press and release callbacks, with the held note in active as
 * the sole state.
 */
#include "controls/KeyboardPlayGesture.h"

#include <utility>

namespace tavo {

void KeyboardPlayGesture::move(const KeyboardLayout& keys, double x, double y, const Callbacks& callbacks)
{
    const auto hit = keys.hitTest(x, y);
    if (hit.kind == KeyboardLayout::Hit::Kind::outside)
    {
        release(callbacks);
        return;
    }
    // Past the last key the held note stays held, and movement within one key does not strike it
    // again.
    if (hit.kind == KeyboardLayout::Hit::Kind::pastEnd || active == hit.note)
        return;
    release(callbacks);
    active = hit.note;
    if (callbacks.pressed)
        callbacks.pressed(hit.note);
}

void KeyboardPlayGesture::end(const Callbacks& callbacks)
{
    release(callbacks);
}

void KeyboardPlayGesture::release(const Callbacks& callbacks)
{
    // The note is cleared before the callback runs, so activeNote() is already empty there and a
    // second release reports nothing.
    if (const auto note = std::exchange(active, std::nullopt))
        if (callbacks.released)
            callbacks.released(*note);
}

} // namespace tavo
