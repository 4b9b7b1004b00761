#pragma once

#include "strips/ComponentSearchList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavo {

class AppState;

// The instrument picker, the popover of a strip's instrument button: the title, the two built-in sources (the
// audio-file player and the video-clip player), and the installed instruments of the last scan, searchable (one
// search text for every strip's picker) and grouped by manufacturer. Live mode disables every entry. The picker
// only reports the choice; the strip acts on it.
// Thread: message thread only.
class InstrumentPicker final : public juce::Component
{
public:
    static constexpr int width = 280;

    struct Actions
    {
        std::function<void()> choosePlayer;
        std::function<void()> chooseVisual;
        std::function<void(const PluginComponent&)> selectInstrument;
    };

    InstrumentPicker(AppState& appState, Actions actions);

    juce::Button& playerEntry() { return player; }
    juce::Button& visualEntry() { return visual; }
    ComponentSearchList& search() { return searchList; }

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    // A built-in source: its icon, title and subtitle on a framed face.
    class BuiltInEntry final : public juce::Button
    {
    public:
        BuiltInEntry(const juce::String& name, int icon);
        void setTexts(const juce::String& title, const juce::String& subtitle);
        void paintButton(juce::Graphics&, bool highlighted, bool down) override;

    private:
        int icon;
        juce::String titleText, subtitleText;
    };

    void refreshTexts();
    void refreshEnabled();
    void layOut();

    AppState& appState;
    Actions actions;
    BuiltInEntry player;
    BuiltInEntry visual;
    ComponentSearchList searchList;
    std::vector<Subscription> follows;
};

} // namespace tavo
