/*
 * Lays out a run of piano keys and answers where a key lies and which key a point touches. The
 * constructor does the counting once: it limits the notes, sorts them into white and black lists
 * and fixes the key width. The queries read those tables without changing them. Black keys have no
 * column of their own; their place follows from the index of the white key just below.
 */
#include "controls/KeyboardLayout.h"

#include <algorithm>
#include <cmath>

namespace tavo {

KeyboardLayout::KeyboardLayout(int startNote, int keyCount, double offeredWidth, double keyHeight)
{
    // Index 0 is a real white key, so unused entries must hold -1 rather than the array's initial
    // zero.
    whiteIndexOf.fill(-1);
    if (std::isfinite(keyHeight))
        whiteHeight = std::clamp(keyHeight, minimumWhiteKeyHeight, fullWhiteKeyHeight);
    const int lowest = std::max(startNote, 0);
    // A start of 120 with 20 keys ends at 128, which leaves the 8 notes 120 to 127.
    const int end = std::min(startNote + std::max(keyCount, 0), midiNoteCount); // one past the last shown
    if (keyCount <= 0 || lowest >= end)
        return;

    first = lowest;
    shownCount = end - lowest;
    for (int note = first; note < end; ++note)
    {
        if (isBlackNote(note))
            blackNotes[static_cast<std::size_t>(blacks++)] = static_cast<std::uint8_t>(note);
        else
        {
            whiteIndexOf[static_cast<std::size_t>(note)] = static_cast<std::int16_t>(whites);
            whiteNotes[static_cast<std::size_t>(whites++)] = static_cast<std::uint8_t>(note);
        }
    }

    // The minimum can win over the offer: 400 points for 50 white keys gives 8 each, raised to 12,
    // so the keyboard becomes 600 wide.
    if (whites > 0 && std::isfinite(offeredWidth))
        white = std::clamp(offeredWidth / whites, minimumWhiteWidth, maximumWhiteWidth);
}

bool KeyboardLayout::isBlackNote(int note)
{
    // The second modulo brings negative notes into 0 to 11: -1 gives -1, then 11.
    switch (((note % 12) + 12) % 12)
    {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10: return true;
    default: return false;
    }
}

int KeyboardLayout::whiteIndex(int note) const
{
    if (note < 0 || note >= midiNoteCount)
        return -1;
    return whiteIndexOf[static_cast<std::size_t>(note)];
}

bool KeyboardLayout::isBlackKeyDrawn(int note) const
{
    return isShown(note) && isBlackNote(note) && whiteIndex(note - 1) >= 0;
}

double KeyboardLayout::keyX(int note) const
{
    if (! isShown(note))
        return 0.0;
    if (! isBlackNote(note))
        return white * (whiteIndex(note) + 0.5);
    const int below = whiteIndex(note - 1);
    // A black key is centred on the seam between two white keys: with width 20 and the lower
    // neighbour at index 2, its centre is 60.
    return below >= 0 ? white * (below + 1) : 0.0;
}

KeyboardLayout::Rect KeyboardLayout::keyRect(int note) const
{
    if (! isShown(note))
        return {};
    if (! isBlackNote(note))
        return { white * whiteIndex(note), 0.0, white, whiteHeight };
    if (! isBlackKeyDrawn(note))
        return {};
    return { keyX(note) - blackWidth() / 2.0, 0.0, blackWidth(), blackKeyHeight() };
}

KeyboardLayout::Hit KeyboardLayout::hitTest(double x, double y) const
{
    if (! (x >= 0.0 && x <= keyboardWidth() && y >= 0.0 && y <= whiteHeight))
        return { Hit::Kind::outside, -1 };

    // Black keys are tested first because they overlap the white ones, which would otherwise claim
    // the point.
    for (int i = 0; i < blacks; ++i)
    {
        const int note = blackNote(i);
        if (isBlackKeyDrawn(note) && keyRect(note).contains(x, y))
            return { Hit::Kind::key, note };
    }

    const auto index = static_cast<int>(x / white);
    // The right edge counts as inside above, so with 10 keys of 20 points x = 200 gives index 10,
    // one past the last white key.
    if (index >= whites)
        return { Hit::Kind::pastEnd, -1 };
    return { Hit::Kind::key, whiteNote(index) };
}

int KeyboardLayout::nearestNote(double x) const
{
    int best = -1;
    double bestDistance = 0.0;
    for (int note = first; note < first + shownCount; ++note)
    {
        const double distance = std::abs(keyX(note) - x);
        if (best < 0 || distance < bestDistance)
        {
            best = note;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace tavo
