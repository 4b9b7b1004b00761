#pragma once

#include <array>
#include <cstdint>

namespace tavo {

// The key geometry of the on-screen keyboard: which keys are shown, their widths and places, where a key's
// centre lies and which key is under a point. Start note and key count come from a setlist file as bytes
// (0–255 each); they are taken as plain ints and limited here to the MIDI notes 0…127, so a start of 128 or
// more, a range running past 127 or a count of 0 gives fewer (or no) keys, never an overflow, and no key
// above 127 is ever drawn or played. The keys are 85 points high; a window too short for them gets shorter
// keys, never below 40 points (black keys are always 0.6 of the white). Holds fixed arrays only: building one
// allocates nothing.
// Pure; any thread.
class KeyboardLayout
{
public:
    static constexpr int midiNoteCount = 128;
    static constexpr double fullWhiteKeyHeight = 85.0;
    static constexpr double minimumWhiteKeyHeight = 40.0;
    static constexpr double blackHeightRatio = 0.6;
    static constexpr double blackWidthRatio = 0.65;
    static constexpr double minimumWhiteWidth = 12.0;
    static constexpr double maximumWhiteWidth = 35.0;

    struct Rect
    {
        double x, y, width, height;

        // Left and top edges inside, right and bottom edges outside.
        bool contains(double px, double py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    };

    // What lies under a point of the key area.
    struct Hit
    {
        enum class Kind
        {
            outside, // off the key area: the held note is released
            pastEnd, // inside, but right of the last white key: nothing changes
            key,
        };
        Kind kind = Kind::outside;
        int note = -1;

        friend bool operator==(const Hit&, const Hit&) = default;
    };

    KeyboardLayout() = default; // no keys
    // keyHeight (of the white keys) is kept within minimumWhiteKeyHeight … fullWhiteKeyHeight.
    KeyboardLayout(int startNote, int keyCount, double offeredWidth, double keyHeight = fullWhiteKeyHeight);

    static bool isBlackNote(int note);

    bool isEmpty() const { return shownCount == 0; }
    int firstNote() const { return first; }
    int lastNote() const { return first + shownCount - 1; } // first − 1 when empty
    int shownNoteCount() const { return shownCount; }
    bool isShown(int note) const { return note >= first && note < first + shownCount; }

    int whiteCount() const { return whites; }
    int blackCount() const { return blacks; }
    int whiteNote(int index) const { return whiteNotes[static_cast<std::size_t>(index)]; }
    int blackNote(int index) const { return blackNotes[static_cast<std::size_t>(index)]; }
    // A shown black key is drawn (and playable) only when the white key below it is shown.
    bool isBlackKeyDrawn(int note) const;

    double whiteWidth() const { return white; }
    double blackWidth() const { return white * blackWidthRatio; }
    double keyboardWidth() const { return white * whites; }
    double whiteKeyHeight() const { return whiteHeight; }
    double blackKeyHeight() const { return whiteHeight * blackHeightRatio; }

    // The horizontal centre of a shown key from the keyboard's left edge; 0 for a note not found.
    double keyX(int note) const;
    // The key's rectangle in the key area (a black key whose white neighbour is missing has none: zero size).
    Rect keyRect(int note) const;

    Hit hitTest(double x, double y) const;

    // The shown note whose centre is nearest to x, the lowest on a tie; -1 when no key is shown.
    int nearestNote(double x) const;

private:
    int whiteIndex(int note) const;

    int first = 0;
    int shownCount = 0;
    int whites = 0;
    int blacks = 0;
    double white = minimumWhiteWidth;
    double whiteHeight = fullWhiteKeyHeight;
    std::array<std::int16_t, midiNoteCount> whiteIndexOf {}; // -1 for notes that are not shown white keys
    std::array<std::uint8_t, midiNoteCount> whiteNotes {};
    std::array<std::uint8_t, midiNoteCount> blackNotes {};
};

} // namespace tavo
