/*
 * Flattens the manufacturer groups into a list of lines, each with its top and height, and uses
 * that one list for painting, hit testing and row lookup. setGroups is the only way in: it stores
 * the groups, lays the lines out and sets the height. The lines point into the stored groups, so
 * the two have to be replaced together.
 */
#include "strips/GroupedComponentList.h"

#include "controls/TavoLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace tavo {

GroupedComponentList::GroupedComponentList(Style listStyle)
    : style(listStyle),
      headingFont(TavoLookAndFeel::font(listStyle.headingPoints, TavoLookAndFeel::Weight::bold)),
      nameFont(TavoLookAndFeel::font(listStyle.namePoints, TavoLookAndFeel::Weight::semibold)),
      manufacturerFont(TavoLookAndFeel::font(listStyle.manufacturerPoints))
{
}

void GroupedComponentList::setGroups(std::vector<ManufacturerGroup> newGroups)
{
    // The old lines point into the groups replaced here, so layOut has to run before anything
    // reads a line again.
    shown = std::move(newGroups);
    layOut();
    // Rounded up so that a fractional total does not cut off the bottom of the last row.
    setSize(getWidth(), static_cast<int>(std::ceil(totalHeight)));
    repaint();
}

void GroupedComponentList::layOut()
{
    laidOut.clear();
    const float headingHeight = std::ceil(headingFont.getHeight());
    // Two text lines, 1 between them and the padding above and below: font heights of 13 and 11
    // with padding 6 give 13 + 1 + 11 + 12 = 37. paint splits a row by the same parts.
    const float rowHeight = std::ceil(nameFont.getHeight() + 1.0f + manufacturerFont.getHeight() + 2.0f * style.rowVerticalPadding);
    float y = 0.0f;
    for (const auto& group : shown)
    {
        // Compared by address, so only the first section goes without spacing above it, even if
        // two groups are equal.
        if (&group != &shown.front())
            y += style.sectionSpacing;
        laidOut.push_back({ &group, nullptr, y, headingHeight });
        y += headingHeight;
        for (const auto& component : group.components)
        {
            y += style.rowSpacing;
            laidOut.push_back({ &group, &component, y, rowHeight });
            y += rowHeight;
        }
    }
    totalHeight = y;
}

const PluginComponent* GroupedComponentList::componentAt(juce::Point<float> point) const
{
    // Finds the first line that starts below the point, so the line before it is the only one that
    // can contain it. This needs the lines in ascending y, as layOut makes them.
    const auto line = std::upper_bound(laidOut.begin(), laidOut.end(), point.y,
                                       [](float y, const Line& l) { return y < l.y; });
    if (line == laidOut.begin())
        return nullptr;
    const auto& hit = *std::prev(line);
    // A point in the gap under a line gives null, and so does a heading, whose component is null.
    return point.y < hit.y + hit.height ? hit.component : nullptr;
}

std::optional<juce::Point<float>> GroupedComponentList::rowCentre(const std::string& name) const
{
    // If several components share the name, the topmost row wins.
    for (const auto& line : laidOut)
        if (line.component != nullptr && line.component->name == name)
            return juce::Point<float>(static_cast<float>(getWidth()) / 2.0f, line.y + line.height / 2.0f);
    return std::nullopt;
}

void GroupedComponentList::paint(juce::Graphics& g)
{
    const auto clip = g.getClipBounds().toFloat();
    const float width = static_cast<float>(getWidth());
    const float alpha = isEnabled() ? 1.0f : 0.5f;
    // Only the lines in view are drawn.
    auto line = std::upper_bound(laidOut.begin(), laidOut.end(), clip.getY(),
                                 [](float y, const Line& l) { return y < l.y + l.height; });
    // The search above compares line bottoms, so a row cut by the top edge of the clip is still
    // drawn.
    for (; line != laidOut.end() && line->y < clip.getBottom(); ++line)
    {
        const auto area = juce::Rectangle<float>(0.0f, line->y, width, line->height);
        if (line->component == nullptr)
        {
            g.setColour(style.accent);
            g.setFont(headingFont);
            g.drawText(juce::String::fromUTF8(line->group->manufacturer.c_str()), area.reduced(8.0f, 0.0f),
                       juce::Justification::centredLeft, true);
            continue;
        }
        g.setColour(TavoLookAndFeel::grey(32).withMultipliedAlpha(alpha));
        g.fillRoundedRectangle(area, 5.0f);
        auto text = area.reduced(8.0f, style.rowVerticalPadding);
        g.setColour(juce::Colours::white.withMultipliedAlpha(alpha));
        g.setFont(nameFont);
        g.drawText(juce::String::fromUTF8(line->component->name.c_str()),
                   text.removeFromTop(nameFont.getHeight()), juce::Justification::centredLeft, true);
        text.removeFromTop(1.0f);
        g.setColour(style.manufacturerColour.withMultipliedAlpha(alpha));
        g.setFont(manufacturerFont);
        g.drawText(juce::String::fromUTF8(line->component->manufacturerName.c_str()),
                   text.removeFromTop(manufacturerFont.getHeight()), juce::Justification::centredLeft, true);
    }
}

void GroupedComponentList::mouseUp(const juce::MouseEvent& event)
{
    // Letting go after a drag is not a choice.
    if (! isEnabled() || event.mouseWasDraggedSinceMouseDown() || ! onChoose)
        return;
    if (const auto* component = componentAt(event.position))
    {
        const auto chosen = *component; // the callback may replace the groups
        onChoose(chosen);
    }
}

} // namespace tavo
