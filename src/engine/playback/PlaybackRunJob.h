#pragma once

#include "engine/playback/PlaybackHops.h"
#include "engine/playback/PlaybackFile.h"
#include "model/Uuid.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>

namespace tavo {

class AudioChannel;
class AudioEngine;
class EngineNode;

// One playback run as the playback queue and the player completions carry it: the strip, its player and the
// engine held weakly (a run keeps none of them alive), the run's token, its sources and how it repeats, all as
// they were when the note arrived.
struct PlaybackRunJob
{
    std::weak_ptr<AudioEngine> engine;
    std::weak_ptr<AudioChannel> channel;
    std::weak_ptr<EngineNode> player;
    std::shared_ptr<PlaybackHops::Port> hops;
    Uuid token;
    std::shared_ptr<PlaybackFile> file;
    std::int64_t startFrame = 0;
    std::uint32_t frameCount = 0;
    std::shared_ptr<const juce::AudioBuffer<float>> buffer;
    double sampleRate = 0; // of the file and the buffer
    bool stopsAtRangeEnd = false;
};

} // namespace tavo
