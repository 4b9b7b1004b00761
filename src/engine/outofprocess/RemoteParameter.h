#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace tavo {

// One parameter of a plug-in that runs in a plug-in host, as far as Tavo needs it: its description as the host
// reported it, its current value and text (kept up to date by the host's change notices), and setting it
// (sent to the host, which applies it to the plug-in). Text for values other than the current one is
// formatted here, since asking the host would wait on it.
// Thread: message thread, except getValue (any thread).
class RemoteParameter final : public juce::HostedAudioProcessorParameter
{
public:
    struct Description
    {
        juce::String id;
        juce::String name;
        juce::String label;
        float defaultValue = 0.0f;
        int numSteps = 0x7fffffff;
        bool discrete = false;
        bool boolean = false;
        bool automatable = true;
        float value = 0.0f;
        juce::String text;
    };

    RemoteParameter(Description description, std::function<void(int index, float value)> send);

    float getValue() const override { return current.load(std::memory_order_relaxed); }
    void setValue(float newValue) override;
    float getDefaultValue() const override { return info.defaultValue; }
    juce::String getName(int maximumLength) const override { return info.name.substring(0, maximumLength); }
    juce::String getLabel() const override { return info.label; }
    int getNumSteps() const override { return info.numSteps; }
    bool isDiscrete() const override { return info.discrete; }
    bool isBoolean() const override { return info.boolean; }
    bool isAutomatable() const override { return info.automatable; }
    juce::String getText(float value, int maximumLength) const override;
    float getValueForText(const juce::String& text) const override;
    juce::String getParameterID() const override { return info.id; }

    // The host reports a new value (the plug-in's own editor, a restored state). Message thread.
    void applyFromHost(float value, const juce::String& text);

private:
    Description info;
    std::atomic<float> current;
    std::function<void(int, float)> send;
};

} // namespace tavo
