#pragma once

#include "controls/KeyboardLayout.h"
#include "controls/SplitLaneLayout.h"

#include <functional>
#include <optional>

namespace tavo {

// A pointer gesture in the split lanes: it grabs a handle of the selected channel when it comes within
// reach (also after starting elsewhere) and moves it on every step, even when the note stays the same; a
// gesture that ends without a handle selects the channel of the row under its last point.
// Thread: message thread (the keyboard view drives it from its mouse handlers).
class SplitLaneGesture
{
public:
    // The selected channel as the lanes see it: its row and key range.
    struct Selection
    {
        int row;
        int minNote;
        int maxNote;
    };

    struct Callbacks
    {
        std::function<void(int)> minChanged;  // the new lowest note of the selected channel
        std::function<void(int)> maxChanged;  // the new highest note
        std::function<void(int)> rowSelected; // the row whose channel a click selects
    };

    // A pointer position in the lane area's coordinates, on press and on every drag. Without a selected
    // channel nothing happens.
    void move(const KeyboardLayout& keys, int channelCount, std::optional<Selection> selection, double x, double y,
              const Callbacks& callbacks);

    // The pointer is lifted at y.
    void end(int channelCount, double y, const Callbacks& callbacks);

    std::optional<SplitLaneLayout::Handle> heldHandle() const { return held; }

private:
    std::optional<SplitLaneLayout::Handle> held;
};

} // namespace tavo
