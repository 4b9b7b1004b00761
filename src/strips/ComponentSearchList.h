#pragma once

#include "controls/Binding.h"
#include "controls/TavoTextEditor.h"
#include "strips/GroupedComponentList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace tavo {

// The searchable half of the instrument picker and of the effect rack: a search field bound to a shared search
// text, and below it the installed components grouped by manufacturer in a scroll view of limited height, or an
// empty-state text when nothing matches. Every change of the text or the list groups and sorts them again.
// Thread: message thread only.
class ComponentSearchList final : public juce::Component
{
public:
    struct EmptyState
    {
        juce::String title;
        float titlePoints = 11.0f;
        juce::Colour titleColour;
        juce::String subtitle; // empty: none
        juce::Colour background = juce::Colours::transparentBlack;
        float minHeight = 80.0f;
    };

    struct Style
    {
        GroupedComponentList::Style list;
        float maxListHeight = 260.0f;
        float fieldSpacing = 10.0f; // between the field and the list
        EmptyState empty;
    };

    ComponentSearchList(Binding<std::string> filterText, juce::String placeholder, Style style);

    std::function<void(const PluginComponent&)> onChoose;
    // Called when the preferred height changes (the owner lays itself out again).
    std::function<void()> onHeightChanged;

    void setComponents(std::vector<PluginComponent> components);
    void setPlaceholder(const juce::String& placeholder);
    void setEmptyTexts(const juce::String& title, const juce::String& subtitle);
    void setRowsEnabled(bool enabled);

    int preferredHeight() const;
    bool showsEmptyState() const { return list.groups().empty(); }
    juce::TextEditor& searchField() { return field; }
    GroupedComponentList& groupedList() { return list; }
    juce::Viewport& scroller() { return viewport; }

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    void regroup();
    juce::Rectangle<float> listArea() const;

    Binding<std::string> filter;
    Style style;
    std::vector<PluginComponent> all;
    TavoTextEditor field;
    juce::Viewport viewport;
    GroupedComponentList list;
    Subscription filterFollow;
};

} // namespace tavo
