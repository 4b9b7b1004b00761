/*
 * Turns pointer positions in the split lanes into new range ends or a row selection: move() keeps
 * the grabbed handle between steps, and end() selects a row only if none was held, then lets go.
 */
#include "controls/SplitLaneGesture.h"

#include <algorithm>
#include <cmath>

namespace tavo {

void SplitLaneGesture::move(const KeyboardLayout& keys, int channelCount, std::optional<Selection> selection,
                            double x, double y, const Callbacks& callbacks)
{
    if (! selection)
        return;
    const double px = std::max(x, 0.0);
    const double py = std::clamp(y, 0.0, SplitLaneLayout::laneHeight(channelCount));

    // Grabbed once and then kept, so a handle dragged onto the other one, or vertically out of
    // reach, does not change over.
    if (! held)
        held = SplitLaneLayout::grab(keys, selection->row, selection->minNote, selection->maxNote, px, py);
    if (! held)
        return;

    const auto note = SplitLaneLayout::handleNote(keys, *held, selection->minNote, selection->maxNote, px);
    if (! note)
        return;
    const auto& notify = *held == SplitLaneLayout::Handle::min ? callbacks.minChanged : callbacks.maxChanged;
    if (notify)
        notify(*note);
}

void SplitLaneGesture::end(int channelCount, double y, const Callbacks& callbacks)
{
    if (! held)
        if (const auto row = SplitLaneLayout::rowAt(y, channelCount))
            if (callbacks.rowSelected)
                callbacks.rowSelected(*row);
    held.reset();
}

} // namespace tavo
