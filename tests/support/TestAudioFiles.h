#pragma once

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace tavo::testing {

// Writes sample frames (one list per channel) as an audio file with JUCE's writers, the format chosen by the
// extension (FLAC, AIFF, Ogg Vorbis, else WAV). 32 bits in a WAV are floats, so values above 1 are kept.
inline juce::File writeTestAudioFile(const juce::File& file, const std::vector<std::vector<float>>& data,
                                     double rate = 48000.0, int bits = 16)
{
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (file.hasFileExtension("aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (file.hasFileExtension("ogg"))
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    EXPECT_TRUE(stream->openedOk());
    const auto channels = static_cast<unsigned>(data.size());
    const bool ogg = file.hasFileExtension("ogg");
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format->createWriterFor(stream.get(), rate, channels, ogg ? 0 : bits, {}, ogg ? 5 : 0));
    EXPECT_NE(writer, nullptr);
    if (writer == nullptr)
        return file;
    stream.release();
    const int frames = data.empty() ? 0 : static_cast<int>(data[0].size());
    std::vector<const float*> pointers;
    for (const auto& channel : data)
        pointers.push_back(channel.data());
    if (frames > 0)
        writer->writeFromFloatArrays(pointers.data(), static_cast<int>(channels), frames);
    return file;
}

} // namespace tavo::testing
