#include "controls/NoteName.h"

namespace tavo {

std::string noteName(int note)
{
    static constexpr const char* pitchClasses[12] = { "C", "C#", "D", "D#", "E", "F",
                                                      "F#", "G", "G#", "A", "A#", "B" };
    // Floor division, so a (never expected) negative note still names a pitch class.
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12);
    const int pitch = note - octave * 12;
    return std::string(pitchClasses[pitch]) + std::to_string(octave - 1);
}

} // namespace tavo
