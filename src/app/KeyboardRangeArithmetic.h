#pragma once

#include <cstdint>
#include <optional>

namespace tavo {

// The arithmetic of the keyboard panel's range controls. Start note and key count come from setlist files as
// bytes (0 to 255), so everything is worked in plain ints and a result is limited to a byte where it is stored:
// nothing wraps around. The shown octave is start ÷ 12 − 1 (note 21 is "A" in octave 0, note 60 "C" in octave 4,
// a start below 12 is octave −1); the octave nudges keep the octave between 0 and 8.
// Pure; any thread.
namespace KeyboardRangeArithmetic {

inline constexpr int lowestNudgedOctave = 0;
inline constexpr int highestNudgedOctave = 8;
inline constexpr int lowestKeyCount = 12; // the slider's range
inline constexpr int highestKeyCount = 88;

int shownOctave(int startNote);
int pitchClass(int startNote);

// The start note with the pitch class chosen in the picker, in the octave shown (pitch classes outside 0…11 are
// limited to it).
std::uint8_t startForPitchClass(int startNote, int pitchClass);
// One octave down or up, keeping the pitch class, always landing in octaves 0…8.
std::uint8_t startAfterOctaveDown(int startNote);
std::uint8_t startAfterOctaveUp(int startNote);

// The key count the slider's value stands for: truncated, limited to a byte; none for a value that is no number.
std::optional<std::uint8_t> keyCountForSliderValue(double value);

} // namespace KeyboardRangeArithmetic
} // namespace tavo
