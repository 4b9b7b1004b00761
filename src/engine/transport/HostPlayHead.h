#pragma once

#include "engine/transport/HostTransport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavo {

// The play head of the engine's graph: every hosted instrument and effect asks it for tempo, position and
// transport. It reads the transport's published clock, so it takes no lock and allocates nothing.
// Thread: getPosition() on the audio thread (or any thread); the transport must outlive the play head.
class HostPlayHead final : public juce::AudioPlayHead
{
public:
    explicit HostPlayHead(const HostTransport& transport) : transport(transport) {}

    juce::Optional<PositionInfo> getPosition() const override;

    // The position a play head reports for given timing values.
    static PositionInfo positionFor(const HostTiming& timing);

private:
    const HostTransport& transport;
};

} // namespace tavo
