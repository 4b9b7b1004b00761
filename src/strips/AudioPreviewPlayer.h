#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>
#include <string>

namespace tavo {

// The simple file player of the playback editor's preview: one audio file played from a position through the
// output device the engine has open, beside the engine's own rendering (the device manager sums the two). The
// file is read ahead on a thread of the player's own, so the audio callback never waits on the disk, and
// converted to the device's rate while playing.
// Thread: message thread for everything; the device's thread runs the audio callback.
class AudioPreviewPlayer final
{
public:
    // A player of the file on the device manager's open device; nullptr with the error set when the file cannot
    // be read or no output device is open.
    static std::unique_ptr<AudioPreviewPlayer> create(juce::AudioDeviceManager& devices, const juce::File& file,
                                                      std::string& error);
    ~AudioPreviewPlayer();

    AudioPreviewPlayer(const AudioPreviewPlayer&) = delete;
    AudioPreviewPlayer& operator=(const AudioPreviewPlayer&) = delete;

    void setCurrentTime(double seconds);
    double currentTime() const;
    double duration() const;
    void play();
    void stop();
    bool isPlaying() const;

    // The largest absolute sample the player has sent to the device's left and right outputs since the last call
    // (diagnostics, tests).
    struct Peaks
    {
        float left = 0.0f;
        float right = 0.0f;
    };
    Peaks takeOutputPeaks();

private:
    class MeteredSource;

    AudioPreviewPlayer(juce::AudioDeviceManager& devices, std::unique_ptr<juce::AudioFormatReader> reader);

    juce::AudioDeviceManager& devices;
    juce::TimeSliceThread readAhead { "tavo.preview.readahead" };
    std::unique_ptr<juce::AudioFormatReaderSource> fileSource;
    juce::AudioTransportSource transport;
    std::unique_ptr<MeteredSource> metered;
    juce::AudioSourcePlayer output;
};

} // namespace tavo
