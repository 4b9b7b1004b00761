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

    visuals->prepareClips(channel);
    applyMixLevels();
    if (completion)
        completion(true);
}

} // namespace tavo
