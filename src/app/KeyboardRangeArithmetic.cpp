#include "app/KeyboardRangeArithmetic.h"

#include <algorithm>
#include <cmath>

namespace tavo::KeyboardRangeArithmetic {

namespace {

std::uint8_t asByte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

std::uint8_t startAt(int octave, int pitch)
{
    return asByte((octave + 1) * 12 + pitch);
}

} // namespace

int shownOctave(int startNote)
{
    // Rounded down, also for a negative note (never stored, but the rule holds for any int).
    return static_cast<int>(std::floor(startNote / 12.0)) - 1;
}

int pitchClass(int startNote)
{
    return ((startNote % 12) + 12) % 12;
}

std::uint8_t startForPitchClass(int startNote, int pitch)
{
    return startAt(shownOctave(startNote), std::clamp(pitch, 0, 11));
}

// A start note from a file may sit outside octaves 0…8 on either side: a nudge brings it back in.
std::uint8_t startAfterOctaveDown(int startNote)
{
    return startAt(std::clamp(shownOctave(startNote) - 1, lowestNudgedOctave, highestNudgedOctave), pitchClass(startNote));
}

std::uint8_t startAfterOctaveUp(int startNote)
{
    return startAt(std::clamp(shownOctave(startNote) + 1, lowestNudgedOctave, highestNudgedOctave), pitchClass(startNote));
}

std::optional<std::uint8_t> keyCountForSliderValue(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    return static_cast<std::uint8_t>(std::clamp(std::trunc(value), 0.0, 255.0));
}

} // namespace tavo::KeyboardRangeArithmetic
