#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>
#include <string>

namespace tavo {

// The simple file player of the playback editor's preview: one part of an audio file played through the output
// device the engine has open, beside the engine's own rendering (the device manager sums the two). The file is
// read ahead on a thread of the player's own, so the audio callback never waits on the disk, and converted to the
// device's rate while playing.
//
// The part repeats on the audio side, as a strip's notes repeat theirs: the reading ahead runs on from the part's
// exit into its entry, so each pass plays the whole part and the next follows without a gap. With looping off the
// sound ends exactly at the exit of the pass playing.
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

    // The part played, entry to exit in seconds of the file, limited to the audio the file holds; the whole file
    // until set. Setting another part stops the player and puts it at the entry.
    void setPart(double startSeconds, double endSeconds);
    // Whether the part repeats; taken at the exit of the pass playing. Off until set.
    void setLooping(bool loops);

    // A position in the file, in seconds: within the part.
    void setCurrentTime(double seconds);
    double currentTime() const;
    // The length of the audio the file holds, in seconds.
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
    class PartReader;
    class PassGate;

    AudioPreviewPlayer(juce::AudioDeviceManager& devices, std::unique_ptr<juce::AudioFormatReader> reader);
    void playWholeFileUnlessPartSet();

    juce::AudioDeviceManager& devices;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::TimeSliceThread readAhead { "tavo.preview.readahead" };
    juce::int64 partStart = 0;
    juce::int64 partLength = 0;
    bool looping = false;
    // The part, read ahead, then gated at the exit: rendered by the transport, in this order.
    std::unique_ptr<PartReader> part;
    std::unique_ptr<juce::BufferingAudioSource> readAheadBuffer;
    std::unique_ptr<PassGate> gate;
    juce::AudioTransportSource transport;
    std::unique_ptr<MeteredSource> metered;
    juce::AudioSourcePlayer output;
};

} // namespace tavo
