#pragma once

#include "controls/CobaltGainKnob.h"
#include "controls/CobaltReverbKnob.h"
#include "controls/CobaltSendToggle.h"
#include "controls/CobaltSlider.h"
#include "controls/CobaltSplitRangeControl.h"
#include "controls/CobaltTransposeControl.h"
#include "controls/MidiLearnableModifier.h"
#include "controls/SummitLevelMeter.h"
#include "controls/TavoIconButton.h"
#include "controls/TavoTextEditor.h"
#include "model/MidiControlKind.h"
#include "model/PluginComponent.h"
#include "strips/AudioEffectRackButton.h"
#include "strips/ChannelColorPanelController.h"
#include "strips/InstrumentButton.h"
#include "strips/PlaybackEditorState.h"
#include "strips/StripColourChip.h"
#include "strips/StripContext.h"
#include "strips/StripEffectActions.h"
#include "strips/StripFlagButton.h"
#include "strips/StripPopover.h"
#include "strips/StripSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

class AudioChannel;
class InstrumentPicker;

// The vertical mixer strip of one channel: colour, name, status with crash and revive, sends and effect rack,
// fader, meter, gain and reverb, mute and solo, the instrument button with its picker and menu, key split and
// transpose, and the context menu with the channel clipboard commands. It shows the channel's observable state
// as it changes and writes edits straight into the channel, the engine and the application state; the channel
// commands and the MIDI Learn selection are the owner's closures. Live mode disables the risky edits (and each
// of their actions checks the mode again); faders, knobs, sends, mute, solo, split, transpose and the editors
// of loaded sources stay available. Loads started here show the loading overlay for one load each and report it
// from the load's completion whatever the outcome.
// The strip owns its popovers and sheets: they close when the strip goes, and what they would still do reaches
// nothing of it. An action on a channel that has left the engine does nothing.
// Thread: message thread only.
class ChannelStripView final : public juce::Component
{
public:
    static constexpr int stripWidth = 148;
    static constexpr int preferredHeight = 462;

    // The channel commands of the strip row (cut, copy, paste after, duplicate, delete).
    struct ChannelCommands
    {
        std::function<void(AudioChannel&)> onCutChannel;
        std::function<void(AudioChannel&)> onCopyChannel;
        std::function<void(AudioChannel&)> onPasteChannel;
        std::function<void(AudioChannel&)> onDuplicateChannel;
        std::function<void(AudioChannel&)> onRemoveChannel;
    };

    // liveIndex: the strip's 1-based position in the row. selectedChannelId: the row's selection.
    // canPasteChannel: whether the channel clipboard holds a channel (read, and followed when it can be).
    ChannelStripView(StripContext context, std::shared_ptr<AudioChannel> channel, int liveIndex,
                     Binding<std::optional<Uuid>> selectedChannelId, Binding<bool> canPasteChannel,
                     ChannelCommands commands);
    ~ChannelStripView() override;

    const std::shared_ptr<AudioChannel>& channel() const { return strip; }
    int liveIndex() const { return position; }
    // A reorder moves the strip: its position (live badge, learn targets) follows.
    void setLiveIndex(int index);

    // --- Derived state ---
    bool isCrashed() const;
    bool isRunning() const;
    bool isLosingBlocks() const; // running, and lost blocks within the last few seconds
    bool isSelected() const;
    bool isLive() const;
    std::int64_t channelIndex() const { return std::max(position - 1, 0); }
    juce::Colour displayColour() const;
    bool isInstrumentLoaded() const;

    // --- Operations (what the controls and menus call) ---
    void selectChannel();
    void markDirty();
    void setLowNote(std::uint8_t note);
    void setHighNote(std::uint8_t note);
    void simulateCrash();
    void removeChannelIfNotLive();
    void reviveIfNotLive();
    void openColorPanelIfNotLive();
    void applyPanelColor(juce::Colour colour);
    void toggleChannelFlag(MidiControlKind kind, bool muteFlag);

    void instrumentButtonAction();
    void choosePlayerInstrument();
    void chooseVisualInstrument();
    void selectInstrument(const PluginComponent& component);
    std::optional<PluginComponent> resolveComponent(const std::string& pluginPath) const;
    void reloadInstrument();
    void loadVisualInstrument(std::vector<VisualClipMapping> mappings);
    void openInstrumentEditor();
    void changeInstrument();
    void removeInstrument();

    void setShowPluginSelector(bool show);
    void setShowPlaybackEditor(bool show);
    void setShowVisualEditor(bool show);
    void applyPlaybackEditor(const PlaybackEditorState::Settings& settings);
    void applyVisualEditor(std::vector<VisualClipMapping> mappings);

    // --- Menus ---
    juce::PopupMenu contextMenu();
    juce::PopupMenu crashMenu();
    juce::PopupMenu instrumentMenu();

    // --- Parts, for the row and for tests ---
    StripColourChip& colourChip() { return chip; }
    juce::TextEditor& nameField() { return name; }
    juce::Button& removeButton() { return *remove; }
    juce::Button& crashMenuButton();
    CobaltSendToggle& sustainToggle() { return sustain; }
    CobaltSendToggle& expressionToggle() { return expression; }
    CobaltSendToggle& rotorToggle() { return rotor; }
    AudioEffectRackButton& effectRack() { return rack; }
    CobaltSlider& fader() { return volumeFader; }
    SummitLevelMeter& meter() { return levelMeter; }
    CobaltGainKnob& gainKnob() { return gain; }
    CobaltReverbKnob& reverbKnob() { return reverb; }
    StripFlagButton& muteButton() { return mute; }
    StripFlagButton& soloButton() { return solo; }
    InstrumentButton& instrumentButton() { return instrument; }
    juce::Button& instrumentMenuButton();
    CobaltSplitRangeControl& splitControl() { return split; }
    CobaltTransposeControl& transposeControl() { return transpose; }
    MidiLearnableModifier& learnDecoration(MidiControlKind kind);
    // The status row: "RUNNING" gives way to the number of blocks lost while the strip keeps losing them.
    juce::String statusText() const;
    juce::Colour statusColour() const;
    juce::Colour outlineColour() const;
    float outlineWidth() const;

    bool showsPluginSelector() const { return picker.isOpen(); }
    InstrumentPicker* pluginSelector() const;
    bool showsPlaybackEditor() const { return playbackSheet != nullptr; }
    bool showsVisualEditor() const { return visualSheet != nullptr; }
    juce::Component* playbackEditor() const { return playbackSheet ? &playbackSheet->content() : nullptr; }
    juce::Component* visualEditor() const { return visualSheet ? &visualSheet->content() : nullptr; }
    const std::shared_ptr<ChannelColorPanelController>& colorPanelController() const { return colourController; }

    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent&) override;
    bool hitTest(int x, int y) override;

private:
    class MenuLabel;

    void follow();
    void refreshFromChannel();
    void refreshColour();
    void refreshLive();
    void refreshTexts();
    void refreshInstrument();
    void refreshLearn();
    void addLearnDecoration(juce::Component& control, MidiControlKind kind);
    void showMenu(juce::PopupMenu menu, juce::Component& anchor);
    juce::PopupMenu pairMenu(TextKey first, void (ChannelStripView::*firstAction)(), TextKey second,
                             void (ChannelStripView::*secondAction)());
    bool isChannelInEngine() const;
    void beginLoad();
    std::unique_ptr<juce::Component> makePlaybackEditor();
    // The file, part, loop and stop mode the strip plays, or the ones its setlist keeps for a file that did not load.
    PlaybackEditorState::Settings playbackSettings() const;
    std::unique_ptr<juce::Component> makeVisualEditor();

    StripContext context;
    AppState& appState;
    AudioEngine& engine;
    const std::shared_ptr<AudioChannel> strip;
    int position;
    Binding<std::optional<Uuid>> selectedChannelId;
    Binding<bool> canPasteChannel;
    ChannelCommands commands;
    StripEffectActions effects;
    std::shared_ptr<ChannelColorPanelController> colourController = std::make_shared<ChannelColorPanelController>();

    StripColourChip chip;
    TavoTextEditor name;
    std::unique_ptr<juce::Button> remove;
    std::unique_ptr<MenuLabel> crashMenuLabel;
    CobaltSendToggle sustain;
    CobaltSendToggle expression;
    CobaltSendToggle rotor;
    AudioEffectRackButton rack;
    CobaltSlider volumeFader;
    SummitLevelMeter levelMeter;
    CobaltGainKnob gain;
    CobaltReverbKnob reverb;
    StripFlagButton mute;
    StripFlagButton solo;
    InstrumentButton instrument;
    std::unique_ptr<MenuLabel> instrumentMenuLabel;
    CobaltSplitRangeControl split;
    CobaltTransposeControl transpose;
    std::vector<std::pair<MidiControlKind, std::unique_ptr<MidiLearnableModifier>>> learnDecorations;

    // Opens the context menu at a right click on the strip or on any part of it. A listener of its own: the strip
    // listening to itself would hear its own presses twice and open the menu twice.
    struct ContextMenuOpener final : juce::MouseListener
    {
        explicit ContextMenuOpener(ChannelStripView& strip) : view(strip) {}
        void mouseDown(const juce::MouseEvent&) override;
        ChannelStripView& view;
    };
    ContextMenuOpener menuOpener { *this };

    StripPopover picker;
    std::unique_ptr<StripSheet> playbackSheet;
    std::unique_ptr<StripSheet> visualSheet;

    juce::Path thinOutline, strongOutline; // made at each resize, so painting strokes nothing
    std::vector<Subscription> follows;
};

} // namespace tavo
