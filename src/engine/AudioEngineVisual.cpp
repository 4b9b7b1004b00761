#include "engine/AudioEngine.h"

#include "engine/playback/PlayerNode.h"
#include "engine/hosting/PluginPath.h"
#include "visuals/TavoVisualEngine.h"

namespace tavo {

void AudioEngine::loadVisualInstrument(const std::shared_ptr<AudioChannel>& channel,
                                       std::vector<VisualClipMapping> mappings,
                                       const std::function<void(bool)>& completion)
{
    if (channel == nullptr)
    {
        if (completion)
            completion(true);
        return;
    }
    AudioChannel& strip = *channel;

    removeMeterTap(strip);
    // The old source's editor must not outlive the source's place on this strip (its node may go to the pool).
    closeAudioUnitEditor(instrumentEditorKey(strip));

    performGraphMutation("loadVisualInstrument", [&] {
        if (const auto& source = strip.instrumentNode.get())
            if (auto* player = source->processorAs<PlayerNode>())
                player->stop();
        disconnectChannelChain(strip);
        detachSourceNode(strip);
    });

    strip.instrumentNode = nullptr;
    strip.clearPlaybackSource();
    strip.clearPlaybackSettings();
    strip.clearPlaybackRun();
    strip.playbackMeterPeaks = std::vector<std::pair<float, float>> {};

    strip.visualClipMappings = std::move(mappings);
    strip.pluginPath = std::string(PluginPath::visual);
    strip.pluginName = std::string("Tavo Visual");
    strip.status = AudioChannel::statusRunning;
    strip.unloadedSource = std::nullopt;
    strip.peakL = 0.0f;
    strip.peakR = 0.0f;

    // Clips that are all missing or cannot be played leave the strip dark and silent: it says so once they have
    // been tried. Notes still try them again, so files that come back play.
    std::weak_ptr<AudioChannel> weakChannel = channel;
    visuals->prepareClips(channel, [weakChannel](std::size_t playable) {
        const auto prepared = weakChannel.lock();
        if (prepared == nullptr || playable > 0 || prepared->visualClipMappings.get().empty())
            return;
        if (prepared->pluginPath.get() == PluginPath::visual && prepared->status.get() == AudioChannel::statusRunning)
            prepared->status = AudioChannel::statusLoadFailed;
    });
    applyMixLevels();
    if (completion)
        completion(true);
}

} // namespace tavo
