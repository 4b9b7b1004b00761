/*
 * Splits the note range into white and black notes, then derives every rectangle from a white
 * key's index in that split. Hit testing works on the finished list alone.
 */
#include "visuals/VisualNotePickerLayout.h"

#include "controls/KeyboardLayout.h"

#include <algorithm>

namespace tavo {

std::vector<VisualNotePickerLayout::Key> VisualNotePickerLayout::layout(int startNote, int keyCount, float width,
                                                                        float height)
{
    std::vector<int> whiteNotes;
    std::vector<int> blackNotes;
    for (int note = startNote; note < startNote + std::max(keyCount, 0); ++note)
        (KeyboardLayout::isBlackNote(note) ? blackNotes : whiteNotes).push_back(note);

    // The divisor is at least 1, so a range without white keys does not divide by zero.
    const float whiteWidth = width / static_cast<float>(std::max<std::size_t>(whiteNotes.size(), 1));
    const float blackWidth = blackKeyWidthRatio * whiteWidth;
    const float blackHeight = blackKeyHeightRatio * height;

    std::vector<Key> keys;
    for (std::size_t k = 0; k < whiteNotes.size(); ++k)
        keys.push_back({ whiteNotes[k], false, { whiteWidth * static_cast<float>(k), 0.0f, whiteWidth, height } });
    for (const int note : blackNotes)
    {
        const auto below = std::find(whiteNotes.begin(), whiteNotes.end(), note - 1);
        if (below == whiteNotes.end())
            continue;
        const auto k = static_cast<float>(below - whiteNotes.begin());
        // The key is centred on the right edge of white key k. With white keys 100 wide, a black
        // key is 62 wide; above the first white key (k = 0) it starts at 100 - 31 = 69 and ends at
        // 131.
        keys.push_back({ note, true, { whiteWidth * (k + 1.0f) - blackWidth / 2.0f, 0.0f, blackWidth, blackHeight } });
    }
    return keys;
}

std::optional<int> VisualNotePickerLayout::noteAt(const std::vector<Key>& keys, juce::Point<float> point)
{
    for (const auto& key : keys)
        if (key.isBlack && key.bounds.contains(point))
            return key.note;
    for (const auto& key : keys)
        if (! key.isBlack && key.bounds.contains(point))
            return key.note;
    return std::nullopt;
}

} // namespace tavo
