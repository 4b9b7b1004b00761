/*
 * Shows a search field above a grouped list of plug-in components, or a centred message while the
 * empty state applies. The filter text lives in a shared binding: typing writes it, and the
 * follower set up in the constructor brings the field in line and regroups. Regrouping also runs
 * when a new component set arrives; it rebuilds the rows, lays them out again and tells the owner
 * if the preferred height changed.
 */
#include "strips/ComponentSearchList.h"

#include "controls/TavoLookAndFeel.h"

#include <cmath>

namespace tavo {

namespace {
constexpr int fieldHeight = 22;
}

// The list is built from the stored style, since the parameter has been moved from by then; this
// needs the style member declared before the list.
ComponentSearchList::ComponentSearchList(Binding<std::string> filterText, juce::String placeholder, Style listStyle)
    : filter(std::move(filterText)), style(std::move(listStyle)), list(style.list)
{
    field.setFont(TavoLookAndFeel::font(11.0f));
    field.setIndents(6, 4);
    field.setTextToShowWhenEmpty(placeholder, TavoLookAndFeel::standardGrey());
    field.setText(juce::String::fromUTF8(filter.get().c_str()), juce::dontSendNotification);
    field.onTextChange = [this] { filter.set(field.getText().toStdString()); };
    field.setEscapeAndReturnKeysConsumed(false); // Escape still closes the popover the search is in
    addAndMakeVisible(field);

    // False leaves ownership with this class, as the list is a member and the viewport must not
    // delete it.
    viewport.setViewedComponent(&list, false);
    viewport.setWantsKeyboardFocus(false); // a click on a row leaves the keyboard with the search field
    viewport.setScrollBarsShown(true, false);
    viewport.setScrollBarThickness(8);
    addChildComponent(viewport);
    list.onChoose = [this](const PluginComponent& component) {
        if (onChoose)
            onChoose(component);
    };

    // The text may also change in another strip's field: both show the one shared text.
    filterFollow = filter.follow([this] {
        const auto text = juce::String::fromUTF8(filter.get().c_str());
        // After typing here the texts already match, so the field is left alone; a change from
        // elsewhere is set silently, so it is not written back to the filter.
        if (field.getText() != text)
            field.setText(text, juce::dontSendNotification);
        regroup();
    });
}

void ComponentSearchList::setComponents(std::vector<PluginComponent> components)
{
    all = std::move(components);
    regroup();
}

void ComponentSearchList::setPlaceholder(const juce::String& placeholder)
{
    field.setTextToShowWhenEmpty(placeholder, TavoLookAndFeel::standardGrey());
    field.repaint();
}

void ComponentSearchList::setEmptyTexts(const juce::String& title, const juce::String& subtitle)
{
    style.empty.title = title;
    style.empty.subtitle = subtitle;
    repaint();
}

void ComponentSearchList::setRowsEnabled(bool enabled)
{
    list.setEnabled(enabled);
}

void ComponentSearchList::regroup()
{
    // Taken before the groups change, so that the owner is only called for a real difference in
    // height.
    const int before = preferredHeight();
    list.setGroups(componentGroups(all, filter.get()));
    viewport.setVisible(! showsEmptyState());
    // Called directly because the content height can change while this component's own bounds stay
    // the same.
    resized();
    repaint();
    if (preferredHeight() != before && onHeightChanged)
        onHeightChanged();
}

int ComponentSearchList::preferredHeight() const
{
    // The list grows with its rows up to the style's maximum, then scrolls. With spacing 6,
    // maximum 200 and content 130.4, the result is 22 + 6 + 131 = 159.
    const float below = showsEmptyState() ? style.empty.minHeight : std::min(list.contentHeight(), style.maxListHeight);
    return fieldHeight + static_cast<int>(style.fieldSpacing + std::ceil(below));
}

juce::Rectangle<float> ComponentSearchList::listArea() const
{
    return getLocalBounds().toFloat().withTrimmedTop(static_cast<float>(fieldHeight) + style.fieldSpacing);
}

void ComponentSearchList::resized()
{
    field.setBounds(0, 0, getWidth(), fieldHeight);
    const auto area = listArea().toNearestInt();
    viewport.setBounds(area);
    // Content taller than the area gives up 10 pixels of width, 8 for the scroll bar and 2 as a
    // gap.
    list.setSize(area.getWidth() - (list.contentHeight() > static_cast<float>(area.getHeight()) ? 10 : 0),
                 static_cast<int>(std::ceil(list.contentHeight())));
}

void ComponentSearchList::paint(juce::Graphics& g)
{
    if (! showsEmptyState())
        return;
    const auto& empty = style.empty;
    const auto area = listArea();
    if (! empty.background.isTransparent())
    {
        g.setColour(empty.background);
        g.fillRoundedRectangle(area, 6.0f);
    }
    const auto titleFont = TavoLookAndFeel::font(empty.titlePoints, TavoLookAndFeel::Weight::semibold);
    const auto subtitleFont = TavoLookAndFeel::font(10.0f);
    // An empty subtitle takes no space, gap included, so the title alone is centred.
    const float textHeight = titleFont.getHeight() + (empty.subtitle.isEmpty() ? 0.0f : 6.0f + subtitleFont.getHeight());
    auto text = area.withSizeKeepingCentre(area.getWidth(), textHeight);
    g.setColour(empty.titleColour);
    g.setFont(titleFont);
    g.drawText(empty.title, text.removeFromTop(titleFont.getHeight()), juce::Justification::centred, true);
    if (! empty.subtitle.isEmpty())
    {
        text.removeFromTop(6.0f);
        g.setColour(TavoLookAndFeel::standardGrey());
        g.setFont(subtitleFont);
        g.drawText(empty.subtitle, text, juce::Justification::centred, true);
    }
}

} // namespace tavo
