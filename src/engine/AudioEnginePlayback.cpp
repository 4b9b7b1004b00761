// The playback strip: loading an audio file as a strip's source, and the runs that notes start and stop.
//
// A run plays the strip's range on its player. Runs are decided on the main thread (the run fields of the
// strip) and carried out on the playback queue; every step carries the run's token and does nothing once the
// strip has another one. Sources: a run plays the preloaded range when the strip holds one and streams the
// range from the file otherwise.
//
// Repeating: a looping "toggle" run from memory uses the player's loop option; every other looping run is
// scheduled pass by pass, with passes waiting behind the one playing (at least one, and a quarter second's
// worth for short ranges) so the range repeats without a gap. Arming the stop of such a run drops the passes
// waiting behind the one playing, so the run ends exactly at the range end.

#include "engine/AudioEngine.h"

#include "engine/playback/PlaybackFile.h"
#include "engine/playback/PlaybackRange.h"
#include "engine/playback/PlaybackRunJob.h"
#include "engine/playback/PlaybackWaveform.h"
#include "engine/playback/PlayerNode.h"
#include "engine/hosting/PluginPath.h"

#include <algorithm>
#include <climits>
#include <iostream>

namespace tavo {

namespace {

constexpr std::uint32_t maxPrepareFrames = 4096;
constexpr int offlineStreamWaitMs = 2000;
constexpr double secondsScheduledAhead = 0.25;
constexpr std::uint32_t maxPassesScheduled = 8;

// How many passes of a pass-by-pass run are kept scheduled: the one playing and enough behind it to cover the
// time a completion takes to bring the next one.
std::uint32_t passesScheduled(const PlaybackRunJob& job)
{
    const double ahead = secondsScheduledAhead * std::max(job.sampleRate, 1.0);
    const double pass = std::max<double>(job.frameCount, 1.0);
    return std::clamp<std::uint32_t>(2u + static_cast<std::uint32_t>(ahead / pass), 2u, maxPassesScheduled);
}

void printLine(const std::string& line)
{
    std::cout << line << std::endl;
}

juce::File fileForPath(const std::string& path)
{
    const juce::String text(juce::CharPointer_UTF8(path.c_str()));
    if (text.isEmpty())
        return {};
    return juce::File::isAbsolutePath(text) ? juce::File(text)
                                            : juce::File::getCurrentWorkingDirectory().getChildFile(text);
}

// The range read into memory, or nullptr when it is to stream from disk (a line says why, unless the buffer
// could not even be made).
std::shared_ptr<const juce::AudioBuffer<float>> preloadRange(const PlaybackFile& file, const PlaybackRange& range,
                                                             std::uint64_t limitBytes)
{
    const auto channels = static_cast<int>(file.numChannels);
    const auto bytes = static_cast<std::uint64_t>(range.frameCount) * static_cast<std::uint64_t>(channels) * 4u;
    if (channels <= 0 || range.frameCount > static_cast<std::uint32_t>(INT_MAX) || bytes > limitBytes)
        return nullptr;

    std::shared_ptr<juce::AudioBuffer<float>> buffer;
    try
    {
        buffer = std::make_shared<juce::AudioBuffer<float>>(channels, static_cast<int>(range.frameCount));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }

    std::string error;
    auto reader = file.openAnother(error);
    bool read = false;
    if (reader != nullptr)
    {
        try
        {
            read = reader->read(buffer->getArrayOfWritePointers(), channels, range.startFrame,
                                static_cast<int>(range.frameCount));
        }
        catch (const std::exception& e)
        {
            read = false;
            error = e.what();
        }
        if (! read && error.empty())
            error = "reading " + std::to_string(range.frameCount) + " frames from frame " +
                    std::to_string(range.startFrame) + " of " + file.file().getFullPathName().toStdString() +
                    " failed";
    }
    if (! read)
    {
        printLine("Playback file will stream from disk because preloading failed: " + error);
        return nullptr;
    }
    return buffer;
}

PlayerNode* playerOf(const std::shared_ptr<EngineNode>& node)
{
    return node == nullptr ? nullptr : node->processorAs<PlayerNode>();
}

// Locks what a queue step needs; empty when the engine, the strip or the player is gone, or the token is no
// longer the strip's. The engine is only checked, never held: a queue step must not be the one that ends it.
struct RunTargets
{
    std::shared_ptr<AudioChannel> channel;
    std::shared_ptr<EngineNode> node;
    PlayerNode* player = nullptr;
    explicit operator bool() const { return player != nullptr; }
};

RunTargets currentRun(const PlaybackRunJob& job)
{
    RunTargets targets;
    if (job.engine.expired())
        return targets;
    targets.channel = job.channel.lock();
    targets.node = job.player.lock();
    if (! targets.channel || ! targets.node || targets.channel->playbackRunMirror().runToken() != job.token)
        return {};
    targets.player = playerOf(targets.node);
    return targets;
}

// The last pass of a run completes: back to rest, on the main thread.
PlayerNode::Completion finishPlaybackOnMain(const PlaybackRunJob& job)
{
    return [job](bool) {
        if (job.channel.expired())
            return;
        job.hops->toMain([job] {
            auto engine = job.engine.lock();
            auto channel = job.channel.lock();
            if (engine && channel)
                engine->finishPlaybackRun(*channel, job.token);
        });
    };
}

PlayerNode::Completion bufferPassCompleted(const PlaybackRunJob& job)
{
    return [job](bool playedOut) {
        if (job.engine.expired() || job.channel.expired() || job.player.expired())
            return;
        job.hops->toQueue([job, playedOut] { AudioEngine::continueBufferLoop(job, playedOut); });
    };
}

PlayerNode::Completion segmentPassCompleted(const PlaybackRunJob& job)
{
    return [job](bool playedOut) {
        if (job.engine.expired() || job.channel.expired() || job.player.expired())
            return;
        job.hops->toQueue([job, playedOut] { AudioEngine::continueSegmentLoop(job, playedOut); });
    };
}

void scheduleBufferPass(const PlaybackRunJob& job, PlayerNode& player)
{
    player.scheduleBuffer(job.buffer, job.sampleRate, false, bufferPassCompleted(job));
}

void scheduleSegmentPass(const PlaybackRunJob& job, PlayerNode& player)
{
    if (job.frameCount == 0 || job.file == nullptr)
        return;
    std::string error;
    player.scheduleSegment(job.file->openAnother(error), job.startFrame, job.frameCount, segmentPassCompleted(job));
}

// After a pass of a pass-by-pass run has ended (played out, or dropped by an armed stop).
void continuePassByPass(const PlaybackRunJob& job, bool playedOut,
                        void (*schedulePass)(const PlaybackRunJob&, PlayerNode&))
{
    const auto run = currentRun(job);
    if (! run)
        return;
    if (! run.channel->playbackRunMirror().stopRequested())
    {
        if (playedOut)
        {
            schedulePass(job, *run.player); // keeps the same number of passes scheduled
            return;
        }
        if (run.player->isPlaying())
            return;
        // Stopped from elsewhere (panic): no pass will complete any more, so the run ends here.
    }
    else if (run.player->scheduledCount() > 0)
    {
        return; // the pass still playing ends the run when it completes
    }
    run.player->stop();
    job.hops->toMain([job] {
        auto engine = job.engine.lock();
        auto channel = job.channel.lock();
        if (engine && channel)
            engine->finishPlaybackRun(*channel, job.token);
    });
}

} // namespace

// --- Loading ---

std::vector<std::pair<float, float>> AudioEngine::waveformPeaks(const juce::AudioBuffer<float>* buffer)
{
    return PlaybackWaveform::peaks(buffer);
}

bool AudioEngine::playbackStopsAtRangeEnd(bool loop, const std::string& stopMode)
{
    return loop && stopMode == "rangeEnd";
}

void AudioEngine::loadPlaybackInstrument(AudioChannel& channel, const std::string& filePath, bool loop,
                                         double startTime, double endTime, const std::string& stopMode,
                                         const std::function<void(bool)>& completion)
{
    const auto file = fileForPath(filePath);
    std::string error = "no file given";
    auto reader = file == juce::File() ? nullptr : PlaybackFile::open(file, error);
    if (reader == nullptr)
    {
        printLine("Failed to load playback file: " + error);
        channel.status = AudioChannel::statusLoadFailed;
        if (completion)
            completion(false);
        return;
    }

    if (reader->lengthInHeader() > reader->lengthInSamples)
        printLine("Playback file holds less audio than its header claims: " + file.getFullPathName().toStdString() +
                  " (" + std::to_string(reader->lengthInHeader()) + " frames claimed, at most " +
                  std::to_string(reader->lengthInSamples) + " present)");

    // The part is measured against the length the file's header gives, so a file cut short keeps the part its
    // setlist holds for when the whole file is back; a run plays only the audio the file holds.
    const double sampleRate = reader->sampleRate;
    const auto range = PlaybackRange::normalise(reader->lengthInHeader(), sampleRate, startTime, endTime)
                           .heldBy(reader->lengthInSamples);
    const double heldDuration = sampleRate > 0 ? static_cast<double>(reader->lengthInSamples) / sampleRate : 0.0;
    const auto buffer = preloadRange(*reader, range, playbackPreloadLimitBytes);
    auto peaks = waveformPeaks(buffer.get());

    // The old source's editor must not outlive the source's place on this strip (its node may go to the pool).
    closeAudioUnitEditor(instrumentEditorKey(channel));

    performGraphMutation("loadPlaybackInstrument", [&] {
        // A player still playing leaves as it is: detached, it no longer renders.
        detachSourceNode(channel);

        auto node = EngineNode::make<PlayerNode>();
        auto* player = node->processorAs<PlayerNode>();
        if (graph.options().rendering == EngineGraph::Options::Rendering::offline)
            player->setStreamWaitMilliseconds(offlineStreamWaitMs);
        graph.attach(node);
        channel.instrumentNode = node;

        channel.playbackBuffer = buffer;
        channel.playbackFile = std::static_pointer_cast<juce::AudioFormatReader>(reader);
        channel.playbackFileDuration = heldDuration;
        channel.playbackStartFrame = range.startFrame;
        channel.playbackFrameCount = range.frameCount;
        channel.playbackFilePath = file.getFullPathName().toStdString();
        channel.playbackLoop = loop;
        channel.playbackStartTime = range.startTime;
        channel.playbackEndTime = range.endTime;
        channel.playbackStopMode = stopMode;

        channel.playbackIsPlaying = false;
        channel.playbackRunToken = std::nullopt;
        channel.playbackMeterStartedAt = std::nullopt;
        channel.playbackMeterPeaks = std::move(peaks);
        channel.playbackRunMirror().runStopsAtRangeEnd = false;

        channel.pluginPath = std::string(PluginPath::playback);
        channel.pluginName = "Tavo Player - " + file.getFileName().toStdString();
        channel.status = AudioChannel::statusRunning;
        channel.unloadedSource = std::nullopt;

        rebuildChannelEffectChain(channel);

        const std::uint32_t frames = buffer ? static_cast<std::uint32_t>(buffer->getNumSamples()) : range.frameCount;
        player->prepare(std::min(frames, maxPrepareFrames));
    });

    applyMixLevels();
    if (completion)
        completion(true);
}

// --- Runs ---

void AudioEngine::triggerPlayback(const std::shared_ptr<AudioChannel>& channel,
                                  const std::shared_ptr<EngineNode>& node)
{
    auto* player = playerOf(node);
    if (channel == nullptr || player == nullptr)
        return;
    auto& mirror = channel->playbackRunMirror();

    if (channel->playbackIsPlaying.get())
    {
        if (mirror.runStopsAtRangeEnd)
        {
            if (channel->playbackStopRequested.get())
                return;
            channel->playbackStopRequested = true;
            // Only the pass now playing may sound: the one waiting behind it goes.
            std::weak_ptr<AudioChannel> weakChannel = channel;
            std::weak_ptr<EngineNode> weakPlayer = node;
            const auto token = channel->playbackRunToken.get();
            playerQueue.async([weakChannel, weakPlayer, token] {
                auto strip = weakChannel.lock();
                auto playerNode = weakPlayer.lock();
                if (strip && playerNode && strip->playbackRunMirror().runToken() == token)
                    if (auto* p = playerOf(playerNode))
                        p->dropScheduledAfterCurrent();
            });
            return;
        }
        channel->playbackIsPlaying = false;
        channel->playbackStopRequested = false;
        channel->playbackRunToken = std::nullopt;
        channel->playbackMeterStartedAt = std::nullopt;
        mirror.runStopsAtRangeEnd = false;
        playerQueue.async([node] {
            if (auto* p = playerOf(node))
                p->stop();
        });
        return;
    }

    const Uuid token;
    auto buffer = channel->playbackBuffer.get();
    auto file = std::dynamic_pointer_cast<PlaybackFile>(channel->playbackFile.get());
    const auto startFrame = channel->playbackStartFrame.get();
    const auto frameCount = channel->playbackFrameCount.get();
    if (buffer == nullptr && (file == nullptr || frameCount == 0))
        return;

    channel->playbackRunToken = token;
    channel->playbackIsPlaying = true;
    channel->playbackStopRequested = false;
    channel->playbackMeterStartedAt = mediaTime();

    PlaybackRunJob job;
    job.engine = weak_from_this();
    job.channel = channel;
    job.player = node;
    job.hops = playbackHops.port();
    job.token = token;
    job.file = std::move(file);
    job.startFrame = startFrame;
    job.frameCount = frameCount;
    job.buffer = std::move(buffer);
    job.sampleRate = job.file ? job.file->sampleRate : graph.sampleRate();
    job.stopsAtRangeEnd = playbackStopsAtRangeEnd(channel->playbackLoop.get(), channel->playbackStopMode.get());
    mirror.runStopsAtRangeEnd = job.stopsAtRangeEnd;

    playbackHops.startMainDelivery();
    playerQueue.async([job = std::move(job)] { startPlaybackRun(job); });
}

void AudioEngine::finishPlaybackRun(AudioChannel& channel, const Uuid& token)
{
    if (! containsChannel(channel) || channel.playbackRunToken.get() != token)
        return;
    channel.playbackIsPlaying = false;
    channel.playbackStopRequested = false;
    channel.playbackRunToken = std::nullopt;
    channel.playbackMeterStartedAt = std::nullopt;
    channel.playbackRunMirror().runStopsAtRangeEnd = false;
}

void AudioEngine::startPlaybackRun(const PlaybackRunJob& job)
{
    const auto run = currentRun(job);
    if (! run)
        return; // stopped or replaced before it began
    auto& player = *run.player;
    player.stop(); // whatever an earlier run left scheduled goes

    if (job.buffer != nullptr)
    {
        if (! job.stopsAtRangeEnd)
        {
            player.scheduleBuffer(job.buffer, job.sampleRate, run.channel->playbackRunMirror().loop(),
                                  finishPlaybackOnMain(job));
        }
        else
        {
            for (std::uint32_t pass = 0; pass < passesScheduled(job); ++pass)
                scheduleBufferPass(job, player);
        }
    }
    else if (job.frameCount > 0)
    {
        if (! run.channel->playbackRunMirror().loop())
        {
            std::string error;
            player.scheduleSegment(job.file->openAnother(error), job.startFrame, job.frameCount,
                                   finishPlaybackOnMain(job));
        }
        else
        {
            for (std::uint32_t pass = 0; pass < passesScheduled(job); ++pass)
                scheduleSegmentPass(job, player);
        }
    }
    player.play();
}

void AudioEngine::continueBufferLoop(const PlaybackRunJob& job, bool playedOut)
{
    continuePassByPass(job, playedOut, scheduleBufferPass);
}

void AudioEngine::continueSegmentLoop(const PlaybackRunJob& job, bool playedOut)
{
    continuePassByPass(job, playedOut, scheduleSegmentPass);
}

} // namespace tavo
