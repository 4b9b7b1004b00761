#pragma once

#include "controls/CobaltSlider.h"
#include "controls/MidiLearnableModifier.h"
#include "controls/SummitLevelMeter.h"
#include "strips/AudioEffectRackButton.h"
#include "strips/ChannelColorPanelController.h"
#include "strips/StripColourChip.h"
#include "strips/StripContext.h"
#include "strips/StripEffectActions.h"
#include "strips/StripFlagButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tavo {

class AudioChannel;

// The strip of the master channel, at the right end of the strip row: colour, "MASTER" and "OUTPUT", the master
// effect rack, the master fader with a meter that also gathers every channel strip, and MUTE. No selection,
// context menu, status or sheets; its learn targets (master volume and mute) carry no strip position. It lives
// as long as the window, outside the rebuilt channel strips: the row hands it the current channel list for the
// meter with setChannels.
// Thread: message thread only.
class MasterChannelStripView final : public juce::Component
{
public:
    static constexpr int stripWidth = 148;

    MasterChannelStripView(StripContext context, std::vector<std::shared_ptr<AudioChannel>> channels);
    ~MasterChannelStripView() override;

    const std::shared_ptr<AudioChannel>& channel() const { return master; }

    // The channel strips the meter gathers (the engine's current list).
    void setChannels(std::vector<std::shared_ptr<AudioChannel>> channels);

    bool isLive() const;
    juce::Colour displayColour() const;
    void colorChipAction();
    void openColorPanel();
    void applyPanelColor(juce::Colour colour);
    void toggleMute();
    void markDirty();

    StripColourChip& colourChip() { return chip; }
    AudioEffectRackButton& effectRack() { return rack; }
    CobaltSlider& fader() { return volumeFader; }
    SummitLevelMeter& meter() { return *levelMeter; }
    StripFlagButton& muteButton() { return mute; }
    MidiLearnableModifier& faderLearnDecoration() { return *faderLearn; }
    MidiLearnableModifier& muteLearnDecoration() { return *muteLearn; }
    StripEffectActions& effectActions() { return effects; }
    const std::shared_ptr<ChannelColorPanelController>& colorPanelController() const { return colourController; }

    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;

private:
    void refresh();
    void makeMeter(std::vector<std::shared_ptr<AudioChannel>> channels);
    std::unique_ptr<MidiLearnableModifier> learn(juce::Component& control, MidiControlKind kind);

    StripContext context;
    AppState& appState;
    AudioEngine& engine;
    const std::shared_ptr<AudioChannel> master;
    StripEffectActions effects;
    std::shared_ptr<ChannelColorPanelController> colourController = std::make_shared<ChannelColorPanelController>();

    StripColourChip chip;
    AudioEffectRackButton rack;
    CobaltSlider volumeFader;
    std::unique_ptr<SummitLevelMeter> levelMeter;
    StripFlagButton mute;
    std::unique_ptr<MidiLearnableModifier> faderLearn;
    std::unique_ptr<MidiLearnableModifier> muteLearn;
    juce::Path outline; // made at each resize
    std::vector<Subscription> follows;
};

} // namespace tavo
