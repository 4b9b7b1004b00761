#pragma once

#include "controls/MidiLearnableModifier.h"
#include "controls/TavoLogo.h"
#include "model/Language.h"
#include "model/Observable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace tavo {

class ContentViewModel;

// The row at the top of the main window, left to right: the logo, a divider, the MIDI input indicator ("MIDI
// IN" and the port name), while no sound reaches an output the audio output indicator ("AUDIO OUT" and "Not
// open" or "Stopped", in red, as small as the MIDI one), the MIDI Learn button, the selected song's title (one line, truncated in the middle,
// at most 360 wide, centred between two flexible spacers), PANIC (with the MIDI Learn decoration), the
// live/edit toggle, a divider and the language picker. It keeps no state: it draws the application state and
// the main view's pending learn target, and its controls call the main view's operations.
// Thread: message thread only.
class HeaderBarView final : public juce::Component
{
public:
    static constexpr int height = 62; // 10 + the logo's 42 + 10
    static constexpr int spacing = 12;
    static constexpr int titleMaximumWidth = 360;

    explicit HeaderBarView(ContentViewModel& model);
    ~HeaderBarView() override;

    // The title as drawn: the text cut in the middle with an ellipsis so that it fits the width.
    static juce::String middleTruncated(const juce::String& text, const juce::Font& font, float width);

    // For tests and the layout: the controls and what they show.
    juce::Button& learnButton();
    juce::Button& panicButton();
    juce::Button& liveToggle();
    juce::Button& languageButton(Language language);
    MidiLearnableModifier& panicLearnDecoration() { return *panicDecoration; }
    juce::String midiPortText() const { return portText; }
    // Empty, and nothing drawn, while the output is open.
    juce::String audioOutputText() const { return outputText; }
    juce::Rectangle<int> audioOutputBounds() const { return audioIndicator; }
    juce::String titleText() const { return shownTitle; }
    juce::Rectangle<int> titleBounds() const { return titleArea; }

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    class Pill;
    class LearnButton;

    void refresh();
    void layOutTitle();

    ContentViewModel& model;
    TavoLogo logo;
    std::unique_ptr<LearnButton> learn;
    std::unique_ptr<Pill> panic;
    std::unique_ptr<Pill> live;
    std::array<std::unique_ptr<Pill>, 5> languages;
    std::unique_ptr<MidiLearnableModifier> panicDecoration;

    // Laid out in resized(), drawn in paint().
    juce::Rectangle<int> leftDivider, rightDivider, midiIndicator, audioIndicator, titleArea, languageLabelArea;
    juce::String shownTitle, portText, outputText, languageLabelText;
    int titleSpaceLeft = 0, titleSpaceRight = 0; // between the learn button and PANIC
    std::vector<Subscription> subscriptions;
};

} // namespace tavo
