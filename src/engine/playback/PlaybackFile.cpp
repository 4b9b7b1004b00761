#include "engine/playback/PlaybackFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tavo {

namespace {
juce::AudioFormatManager& formats()
{
    struct Registered
    {
        Registered() { manager.registerBasicFormats(); }
        juce::AudioFormatManager manager;
    };
    static Registered registered;
    return registered.manager;
}

// No codec packs more frames into one byte (FLAC's constant blocks come closest, about 6,500).
constexpr juce::int64 maxCompressedFramesPerByte = 8192;

// The smallest header of a format that stores its frames as they are (WAV: RIFF, fmt and data chunk heads;
// AIFF: FORM, COMM and SSND), or nothing for a compressed format.
std::optional<juce::int64> plainFramesHeaderBytes(const juce::AudioFormatReader& reader)
{
    if (reader.getFormatName() == "WAV file")
        return 44;
    if (reader.getFormatName() == "AIFF file")
        return 54;
    return std::nullopt;
}

// Frames of this reader's format that a file of the given size can hold at most.
juce::int64 framesTheFileCanHold(const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    if (const auto header = plainFramesHeaderBytes(reader))
        return std::max<juce::int64>(0, fileBytes - *header) /
               std::max<juce::int64>(1, juce::int64 { reader.numChannels } * reader.bitsPerSample / 8);
    return fileBytes > std::numeric_limits<juce::int64>::max() / maxCompressedFramesPerByte
               ? std::numeric_limits<juce::int64>::max()
               : fileBytes * maxCompressedFramesPerByte;
}

// Why the player cannot use what the reader found, if it cannot. Beyond these limits a reader can loop for ever
// (a frame larger than its read chunk) or make the audio thread convert far more frames than it plays.
std::optional<std::string> unplayable(const juce::AudioFormatReader& reader, const std::string& path)
{
    if (reader.numChannels == 0 || reader.lengthInSamples < 0)
        return "the file holds no audio channels: " + path;
    if (reader.lengthInSamples == 0)
        return "the file holds no audio: " + path; // a header alone, or one without its data chunk
    if (reader.numChannels > PlaybackFile::maxChannels)
        return "the file has " + std::to_string(reader.numChannels) + " audio channels, more than the " +
               std::to_string(PlaybackFile::maxChannels) + " the player reads: " + path;
    if (reader.bitsPerSample > PlaybackFile::maxBitsPerSample)
        return "the file has samples of " + std::to_string(reader.bitsPerSample) +
               " bits, wider than any audio file: " + path;
    if (reader.sampleRate > PlaybackFile::maxSampleRate)
        return "the file's sample rate of " + std::to_string(std::llround(reader.sampleRate)) + " Hz is beyond the " +
               std::to_string(std::llround(PlaybackFile::maxSampleRate)) + " Hz the player plays: " + path;
    return std::nullopt;
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> PlaybackFile::openReader(const juce::File& file, std::string& error)
{
    return openReader(file, error, nullptr);
}

std::unique_ptr<juce::AudioFormatReader> PlaybackFile::openReader(const juce::File& file, std::string& error,
                                                                  juce::int64* claimedLength)
{
    const auto path = file.getFullPathName().toStdString();
    if (! file.exists())
    {
        error = "no such file: " + path;
        return nullptr;
    }
    if (file.isDirectory())
    {
        error = "not a file: " + path;
        return nullptr;
    }
    if (! file.hasReadAccess())
    {
        error = "permission denied: " + path;
        return nullptr;
    }
    if (file.getSize() == 0)
    {
        error = "the file is empty: " + path;
        return nullptr;
    }
    try
    {
        std::unique_ptr<juce::AudioFormatReader> reader(formats().createReaderFor(file));
        if (reader == nullptr)
        {
            error = "not a readable audio file: " + path;
            return nullptr;
        }
        if (claimedLength != nullptr)
            *claimedLength = reader->lengthInSamples;
        // Every reader of a file cut short ends where its audio ends: beyond, JUCE's readers give silence.
        if (reader->numChannels > 0)
            reader->lengthInSamples = std::min(reader->lengthInSamples, framesTheFileCanHold(*reader, file.getSize()));
        if (auto why = unplayable(*reader, path))
        {
            error = std::move(*why);
            return nullptr;
        }
        return reader;
    }
    catch (const std::exception& e)
    {
        error = std::string("cannot read ") + path + ": " + e.what();
        return nullptr;
    }
}

std::shared_ptr<PlaybackFile> PlaybackFile::open(const juce::File& file, std::string& error)
{
    juce::int64 claimed = 0;
    auto reader = openReader(file, error, &claimed);
    if (reader == nullptr)
        return nullptr;
    auto opened = std::make_shared<PlaybackFile>(std::move(reader), file);
    opened->claimedLength = claimed;
    return opened;
}

PlaybackFile::PlaybackFile(std::unique_ptr<juce::AudioFormatReader> reader, juce::File file)
    : juce::AudioFormatReader(nullptr, reader->getFormatName()), inner(std::move(reader)), source(std::move(file))
{
    sampleRate = inner->sampleRate;
    bitsPerSample = inner->bitsPerSample;
    lengthInSamples = inner->lengthInSamples;
    numChannels = inner->numChannels;
    usesFloatingPointData = inner->usesFloatingPointData;
    metadataValues = inner->metadataValues;
}

bool PlaybackFile::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                               juce::int64 startSampleInFile, int numSamples)
{
    const std::lock_guard lock(readMutex);
    return inner->readSamples(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                              numSamples);
}

} // namespace tavo
