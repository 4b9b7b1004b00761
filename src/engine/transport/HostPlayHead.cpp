/*
 * Answers each position query by taking one timing from the transport and translating it into
 * JUCE's fields, so tempo, beat and sample position in an answer belong to the same moment.
 */
#include "engine/transport/HostPlayHead.h"

#include <cmath>

namespace tavo {

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPlayHead::getPosition() const
{
    return positionFor(transport.timingNow());
}

juce::AudioPlayHead::PositionInfo HostPlayHead::positionFor(const HostTiming& timing)
{
    PositionInfo info;
    info.setBpm(timing.tempoBpm);
    info.setTimeSignature(TimeSignature { static_cast<int>(timing.timeSignatureNumerator),
                                          static_cast<int>(timing.timeSignatureDenominator) });
    info.setPpqPosition(timing.beat);
    info.setPpqPositionOfLastBarStart(timing.measureDownbeat);
    // Bars count from 0: a downbeat at beat 8 is bar 2. The 4 must match the bar length
    // measureDownbeat is computed with.
    info.setBarCount(static_cast<juce::int64>(timing.measureDownbeat / 4.0));
    info.setTimeInSamples(static_cast<juce::int64>(std::floor(timing.samplePosition)));
    info.setTimeInSeconds(timing.samplePosition / timing.sampleRate);
    info.setHostTimeNs(timing.hostTimeNanos);
    info.setIsPlaying(timing.isPlaying);
    info.setIsRecording(false);
    info.setIsLooping(false);
    info.setLoopPoints(LoopPoints { 0.0, 0.0 });
    return info;
}

} // namespace tavo
