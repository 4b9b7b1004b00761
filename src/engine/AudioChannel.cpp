/*
 * Wires a strip's fields together and resets its playback state. The constructor connects each
 * published field to the common signal, the mix controls to the engine and the run fields to the
 * mirror. The clear methods assign through the same fields, so a reset reaches listeners like any
 * other change.
 */
#include "engine/AudioChannel.h"

#include "engine/AudioEngine.h"

namespace tavo {

AudioChannel::AudioChannel(std::string channelName, std::weak_ptr<AudioEngine> owningEngine)
    : name(std::move(channelName)), engine(std::move(owningEngine))
{
    // Binds the listed fields one by one. A new published field must be added to the list, or its
    // changes will not fire `changed`.
    const auto bind = [this](auto&... fields) { (fields.bindTo(changed), ...); };
    bind(name, volume, gain, reverb, mute, solo, pluginPath, pluginName, status, color, minNote, maxNote, transpose,
         sendSustain, sendExpression, sustainControlsRotor, effectSlots, playbackFilePath, playbackLoop,
         playbackStartTime, playbackEndTime, playbackStopMode, visualClipMappings, playbackIsPlaying,
         playbackStopRequested, playbackRunToken, playbackMeterStartedAt, playbackMeterPeaks, peakL, peakR,
         lostBlocks, losingBlocks, unloadedSource, instrumentNode, playbackBuffer, playbackFile,
         playbackFileDuration, playbackStartFrame, playbackFrameCount, effectNodes, reverbNode, meterNode,
         meterTapInstalled);

    const auto applyMix = [this] {
        // The engine is locked for each call and not kept alive by the channel; once it is gone,
        // this does nothing.
        if (auto owner = engine.lock())
            owner->applyMixLevels();
    };
    volume.onAssignment(applyMix);
    gain.onAssignment(applyMix);
    mute.onAssignment(applyMix);
    solo.onAssignment(applyMix);
    reverb.onAssignment([this] {
        if (auto owner = engine.lock())
            owner->applyReverb(*this);
    });
    runMirror.follow(playbackRunToken, playbackStopRequested, playbackLoop); // playback runs
}

void AudioChannel::clearPlaybackSettings()
{
    playbackFilePath = std::string();
    playbackLoop = false;
    playbackStartTime = 0.0;
    playbackEndTime = 0.0;
    playbackStopMode = std::string("toggle");
}

void AudioChannel::clearPlaybackSource()
{
    // Drops just this channel's references; a buffer or reader that is still held elsewhere lives
    // on.
    playbackBuffer = nullptr;
    playbackFile = nullptr;
    playbackFileDuration = 0.0;
    playbackStartFrame = 0;
    playbackFrameCount = 0u;
}

void AudioChannel::clearPlaybackRun()
{
    // The fields are cleared one after another, not as one step. The peaks in playbackMeterPeaks
    // are left as they are.
    playbackIsPlaying = false;
    playbackStopRequested = false;
    playbackRunToken = std::nullopt;
    playbackMeterStartedAt = std::nullopt;
}

} // namespace tavo
