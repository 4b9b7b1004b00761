#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>
#include <vector>

namespace tavo {

// The geometry of the note picker keyboard: which keys it shows for a range of notes, where, and which key
// a point hits. White keys share the width evenly; a black key, 0.62 of a white key wide and 0.62 of the
// height high, straddles the border after the white key just below it, and is left out when that white key
// is not in the range (a range that starts on a black note).
// Thread: any; pure.
class VisualNotePickerLayout
{
public:
    static constexpr float blackKeyWidthRatio = 0.62f;
    static constexpr float blackKeyHeightRatio = 0.62f;

    struct Key
    {
        int note = 0;
        bool isBlack = false;
        juce::Rectangle<float> bounds;
    };

    // The keys of notes startNote … startNote + keyCount − 1 in a width × height view: the white keys from the
    // left, then the black keys drawn over them.
    static std::vector<Key> layout(int startNote, int keyCount, float width, float height);

    // The note of the key at the point: a black key wins over the white key under it; none outside every key.
    static std::optional<int> noteAt(const std::vector<Key>& keys, juce::Point<float> point);
};

} // namespace tavo
