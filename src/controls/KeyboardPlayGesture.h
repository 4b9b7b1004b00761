#pragma once

#include "controls/KeyboardLayout.h"

#include <functional>
#include <optional>

namespace tavo {

// Playing the on-screen keys with the pointer: press, glide from key to key (the old key is released before
// the new one is pressed), leave the key area (release), come back (press again), lift (release). Holds the
// one note the pointer holds. Notes reported are always shown keys, so always 0…127.
// Thread: message thread (the keyboard view drives it from its mouse handlers).
class KeyboardPlayGesture
{
public:
    struct Callbacks
    {
        std::function<void(int)> pressed;
        std::function<void(int)> released;
    };

    // A pointer position in the key area's coordinates, on press and on every drag.
    void move(const KeyboardLayout& keys, double x, double y, const Callbacks& callbacks);

    // The pointer is lifted (or the gesture is cancelled).
    void end(const Callbacks& callbacks);

    std::optional<int> activeNote() const { return active; }

private:
    void release(const Callbacks& callbacks);

    std::optional<int> active;
};

} // namespace tavo
