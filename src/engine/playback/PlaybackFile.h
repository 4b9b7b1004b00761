#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <mutex>
#include <string>

namespace tavo {

// The open audio file of a playback strip: a reader of any format JUCE reads here (WAV, AIFF, FLAC, Ogg Vorbis,
// MP3) that remembers its file, so further independent readers of the same file can be opened (the preload
// and every streamed segment read through their own). Its own reads are serialised, so it may be read from
// any thread but the audio thread.
//
// No header is trusted: files the player cannot use are refused when opened (no audio at all, more channels than
// any recording a player takes, samples wider than any format stores, rates far beyond any converter's), and the
// length of every reader opened here is limited to what the file's size can hold.
// Thread: any but the audio thread.
class PlaybackFile final : public juce::AudioFormatReader
{
public:
    static constexpr unsigned maxChannels = 256;
    static constexpr unsigned maxBitsPerSample = 64;
    static constexpr double maxSampleRate = 1536000.0;

    // Opens the file; on failure returns nullptr and sets error to a description of the cause.
    static std::shared_ptr<PlaybackFile> open(const juce::File& file, std::string& error);

    // The length the file's header claims, in frames; lengthInSamples is at most what the file's size can hold.
    juce::int64 lengthInHeader() const { return claimedLength; }

    // Opens a reader of the file as the player takes it (refused and limited as above), or nullptr with the
    // error set.
    static std::unique_ptr<juce::AudioFormatReader> openReader(const juce::File& file, std::string& error);
    std::unique_ptr<juce::AudioFormatReader> openAnother(std::string& error) const
    {
        return openReader(source, error);
    }

    const juce::File& file() const { return source; }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    PlaybackFile(std::unique_ptr<juce::AudioFormatReader> reader, juce::File file);

private:
    static std::unique_ptr<juce::AudioFormatReader> openReader(const juce::File& file, std::string& error,
                                                               juce::int64* claimedLength);

    std::unique_ptr<juce::AudioFormatReader> inner;
    const juce::File source;
    juce::int64 claimedLength = 0;
    std::mutex readMutex;
};

} // namespace tavo
