#pragma once

namespace tavo {

// A source processor with a mixing volume of its own (the playback strip's player), which takes the strip's
// level when the strip has no meter mixer.
// Thread: setMixingVolume on the main thread; the processor reads it on the audio thread (an atomic).
class MixingVolume
{
public:
    virtual ~MixingVolume() = default;
    virtual void setMixingVolume(float volume) noexcept = 0;
    virtual float getMixingVolume() const noexcept = 0;
};

} // namespace tavo
