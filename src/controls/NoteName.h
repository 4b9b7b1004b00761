#pragma once

#include <string>

namespace tavo {

// The name of a MIDI note: the pitch class ("C", "C#", … "B", sharps as "#") and the octave, note ÷ 12 − 1,
// so 60 is "C4", 0 is "C-1" and 127 is "G9". Notes past 127 (a file may hold up to 255) are named by the
// same rule. Shared by the split-range control, the on-screen keyboard, the start-note control and the
// note picker. Pure; any thread.
std::string noteName(int note);

} // namespace tavo
