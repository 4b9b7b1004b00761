#pragma once

#include <cstdint>

namespace tavo {

// What hosted plug-ins are told about tempo, position and transport at one moment. The time signature is
// always 4/4; there is no cycle and no recording.
struct HostTiming
{
    double tempoBpm = 120.0;
    double timeSignatureNumerator = 4.0;
    std::uint32_t timeSignatureDenominator = 4;
    double beat = 0.0;
    std::int64_t samplesToNextBeat = 0; // 0 when the beat is whole
    double measureDownbeat = 0.0;       // the beat at which the current 4-beat bar began
    double sampleRate = 44100.0;
    double samplePosition = 0.0;        // the beat as a sample count at the tempo and rate
    bool isPlaying = true;
    bool transportStateChanged = false; // inside a changed window (tempo change, restored state, song switch)
    std::uint64_t hostTimeNanos = 0;    // the moment these values describe
};

} // namespace tavo
