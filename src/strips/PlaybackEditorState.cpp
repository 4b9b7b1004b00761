#include "strips/PlaybackEditorState.h"

#include "engine/playback/PlaybackFile.h"
#include "strips/AudioPreviewPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavo {

namespace {

double nonNegative(double seconds)
{
    return std::isnan(seconds) ? 0.0 : std::max(seconds, 0.0);
}

// A file's length in seconds: the audio it holds, and what its header claims (more when the file is cut short).
struct FileLengths
{
    double held = 0.0;
    double claimed = 0.0;
};

// The file's lengths, or none when it cannot be opened.
std::optional<FileLengths> readLengths(const std::string& path)
{
    std::string error;
    const auto file = PlaybackFile::open(juce::File(path), error);
    if (file == nullptr)
        return std::nullopt;
    if (! (file->sampleRate > 0.0))
        return FileLengths {};
    return FileLengths { static_cast<double>(file->lengthInSamples) / file->sampleRate,
                         static_cast<double>(file->lengthInHeader()) / file->sampleRate };
}

} // namespace

PlaybackEditorState::PlaybackEditorState(Settings settings, MainScheduler& scheduler, PlayerFactory makePlayer)
    : initial(std::move(settings)), scheduler(scheduler), makePlayer(std::move(makePlayer))
{
    const auto bindAll = [this](auto&... property) { (property.bindTo(changed), ...); };
    loopFollow = loop.subscribe([this](const bool& on) {
        if (player != nullptr)
            player->setLooping(on);
    });
    bindAll(filePath, duration, startTime, endTime, loop, stopMode, waveformPeaks, errorMessage, isPreviewing,
            playheadTime);
    filePath = initial.filePath;
    startTime = nonNegative(initial.startTime);
    endTime = nonNegative(initial.endTime);
    loop = initial.loop;
    stopMode = initial.stopMode;
}

PlaybackEditorState::~PlaybackEditorState()
{
    previewTimer.cancel();
    player.reset();
}

void PlaybackEditorState::loadFile()
{
    if (filePath.get().empty())
        return;
    const auto lengths = readLengths(filePath);
    if (! lengths)
    {
        duration = 0.0;
        waveformPeaks = std::vector<float> {};
        // A file moved away is told apart from one that is there but cannot be read.
        errorMessage = juce::File(filePath.get()).exists() ? TextKey::playbackReadError : TextKey::playbackFileMissing;
        return;
    }
    duration = lengths->held;

    // The range is fitted to the length the file's header gives, as the strip measures its part: a file cut
    // short keeps the part its setlist holds until a marker is moved.
    const bool cutShort = lengths->claimed > lengths->held;
    const double partLength = cutShort ? lengths->claimed : lengths->held;
    // A range that does not run forwards yet takes the channel's own, fitted to this file.
    if (endTime.get() <= startTime.get() || endTime.get() == 0.0)
    {
        startTime = std::min(partLength, nonNegative(initial.startTime));
        endTime = startTime.get() < initial.endTime ? std::min(partLength, initial.endTime) : partLength;
    }
    fitRange(true, partLength);
    playheadTime = startTime.get();
    waveformPeaks = computeWaveformPeaks(filePath);
    errorMessage = cutShort ? std::optional<TextKey>(TextKey::playbackFileCutShort) : std::nullopt;
}

void PlaybackEditorState::chooseFile(const std::string& path)
{
    filePath = path;
    startTime = 0.0;
    endTime = 0.0;
    playheadTime = 0.0;
    stopPreview();
    loadFile();
}

void PlaybackEditorState::normalizeRange(bool startMoved)
{
    fitRange(startMoved, duration);
}

void PlaybackEditorState::fitRange(bool startMoved, double length)
{
    startTime = std::min(nonNegative(startTime), std::max(length - minimumRangeLength, 0.0));
    endTime = std::min(length, std::max(endTime.get(), minimumRangeLength));
    if (endTime.get() <= startTime.get())
    {
        if (startMoved)
            endTime = std::min(startTime.get() + minimumRangeLength, length);
        else
            startTime = std::max(endTime.get() - minimumRangeLength, 0.0);
    }
}

void PlaybackEditorState::rangeChanged(bool startMoved)
{
    normalizeRange(startMoved);
    if (isPreviewing)
        stopPreview();
}

bool PlaybackEditorState::canPreview() const
{
    return ! filePath.get().empty() && duration.get() > 0.0 && startTime.get() < endTime.get();
}

bool PlaybackEditorState::canApply() const
{
    return ! filePath.get().empty() && endTime.get() > startTime.get();
}

void PlaybackEditorState::togglePreview()
{
    if (isPreviewing)
        stopPreview();
    else
        startPreview();
}

void PlaybackEditorState::startPreview()
{
    if (filePath.get().empty())
        return;
    std::string error;
    auto made = makePlayer ? makePlayer(filePath, error) : nullptr;
    if (made == nullptr)
    {
        errorMessage = TextKey::playbackPreviewError;
        stopPreview();
        return;
    }
    player = std::move(made);
    player->setPart(startTime, endTime);
    player->setLooping(loop);
    playheadTime = startTime.get();
    player->setCurrentTime(startTime);
    if (startTime.get() < duration.get())
        player->play();
    previewStartedAt = scheduler.uptimeSeconds();
    isPreviewing = true;
    previewTimer = scheduler.every(MainScheduler::Duration { previewTickSeconds }, [this] { previewTick(); });
}

void PlaybackEditorState::previewTick()
{
    if (player == nullptr)
    {
        previewTimer.cancel();
        return;
    }
    // The player ends or repeats the part by itself, at its exit; the clock moves the playhead through the same
    // passes and closes a preview without loop. A part running past the file's audio ends where the audio does.
    const double now = scheduler.uptimeSeconds();
    const double exit = std::min(endTime.get(), duration.get());
    double position = now - previewStartedAt + startTime.get();
    if (exit <= position)
    {
        if (! loop)
        {
            stopPreview();
            return;
        }
        const double pass = exit - startTime.get();
        previewStartedAt = pass > 0.0 ? previewStartedAt + std::floor((position - startTime.get()) / pass) * pass : now;
        position = now - previewStartedAt + startTime.get();
        if (! player->isPlaying() && startTime.get() < duration.get())
        {
            // The loop was switched on after the last pass had ended.
            player->setCurrentTime(startTime);
            player->play();
        }
    }
    playheadTime = std::min(std::max(position, startTime.get()), endTime.get());
}

void PlaybackEditorState::stopPreview()
{
    previewTimer.cancel();
    if (player != nullptr)
        player->stop();
    player.reset();
    isPreviewing = false;
    previewStartedAt = 0.0;
    playheadTime = startTime.get();
}

std::optional<PlaybackEditorState::Settings> PlaybackEditorState::apply()
{
    if (filePath.get().empty())
        return std::nullopt;
    stopPreview();
    return Settings { filePath, loop, startTime, endTime, stopMode };
}

std::string PlaybackEditorState::formatTime(double seconds)
{
    const double t = nonNegative(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%d:%05.2f", static_cast<int>(std::min(t, 2.0e9 * 60.0) / 60.0),
                  std::fmod(t, 60.0));
    return text;
}

std::vector<float> PlaybackEditorState::computeWaveformPeaks(const std::string& path)
{
    std::string error;
    const auto reader = PlaybackFile::openReader(juce::File(path), error);
    if (reader == nullptr)
        return {};
    const juce::int64 frames = reader->lengthInSamples;
    const juce::int64 framesPerBin = frames < waveformBins ? 1 : frames / waveformBins;
    const int channels = static_cast<int>(reader->numChannels);
    constexpr juce::int64 chunkFrames = 1 << 16; // a bin of a long file is read in pieces of this size

    std::vector<float> peaks;
    juce::AudioBuffer<float> buffer(channels, static_cast<int>(std::min(framesPerBin, chunkFrames)));
    for (int bin = 0; bin < waveformBins; ++bin)
    {
        const juce::int64 first = bin * framesPerBin;
        if (first >= frames)
            break;
        const juce::int64 end = first + std::min(frames - first, framesPerBin);
        float peak = 0.0f;
        for (juce::int64 at = first; at < end; at += chunkFrames)
        {
            const int n = static_cast<int>(std::min(end - at, chunkFrames));
            if (! reader->read(buffer.getArrayOfWritePointers(), channels, at, n))
                return {};
            for (int c = 0; c < channels; ++c)
            {
                const float* samples = buffer.getReadPointer(c);
                for (int i = 0; i < n; ++i)
                    peak = std::max(peak, std::abs(samples[i])); // a NaN never raises it
            }
        }
        peaks.push_back(std::min(peak, 1.0f));
    }
    return peaks;
}

} // namespace tavo
