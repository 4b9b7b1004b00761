#pragma once

#include "strips/ManufacturerGroup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace tavo {

// The installed-components list of the instrument picker and the effect rack: one section per manufacturer,
// its heading in the accent colour, then one clickable row per component (name over manufacturer). Rows are
// drawn straight from the groups, and only those in view, so a long list costs nothing until it is scrolled
// to; a click on a row chooses its component (nothing while the list is disabled).
// Thread: message thread only.
class GroupedComponentList final : public juce::Component
{
public:
    // Sizes and fonts of one list (the picker's and the rack's differ slightly).
    struct Style
    {
        float headingPoints = 10.0f;
        float namePoints = 11.0f;
        float manufacturerPoints = 9.0f;
        float rowVerticalPadding = 6.0f;
        float sectionSpacing = 8.0f;
        float rowSpacing = 4.0f;
        juce::Colour accent;
        juce::Colour manufacturerColour;
    };

    // One drawn line: a heading or a component row, with its place.
    struct Line
    {
        const ManufacturerGroup* group = nullptr;
        const PluginComponent* component = nullptr; // none for a heading
        float y = 0.0f;
        float height = 0.0f;
    };

    explicit GroupedComponentList(Style style);

    std::function<void(const PluginComponent&)> onChoose;

    // Replaces the groups; the height follows them (the width is the owner's).
    void setGroups(std::vector<ManufacturerGroup> newGroups);
    const std::vector<ManufacturerGroup>& groups() const { return shown; }
    const std::vector<Line>& lines() const { return laidOut; }
    float contentHeight() const { return totalHeight; }

    // The component row at a point, if any.
    const PluginComponent* componentAt(juce::Point<float> point) const;
    // The centre of the row of the component with that name (tests drive clicks with it).
    std::optional<juce::Point<float>> rowCentre(const std::string& name) const;

    void paint(juce::Graphics&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void enablementChanged() override { repaint(); }

private:
    void layOut();

    Style style;
    std::vector<ManufacturerGroup> shown;
    std::vector<Line> laidOut;
    float totalHeight = 0.0f;
    juce::Font headingFont, nameFont, manufacturerFont;
};

} // namespace tavo
