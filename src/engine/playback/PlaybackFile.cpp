#include "engine/playback/PlaybackFile.h"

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
} // namespace

std::unique_ptr<juce::AudioFormatReader> PlaybackFile::openReader(const juce::File& file, std::string& error)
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
        if (reader->numChannels == 0 || reader->lengthInSamples < 0)
        {
            error = "the file holds no audio channels: " + path;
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
    auto reader = openReader(file, error);
    if (reader == nullptr)
        return nullptr;
    return std::make_shared<PlaybackFile>(std::move(reader), file);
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
