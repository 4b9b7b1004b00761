/*
 * Stacks a title line with the add button above a vertical viewport holding the strip row.
 * Language and live mode changes both lead to refresh, which updates the button and lays the
 * section out again. The header's height follows from the title font and the button, and
 * preferredHeight, paint and resized all use it, so the three agree.
 */
#include "panels/ChannelStripsSection.h"

#include "app/ContentViewModel.h"
#include "model/AppState.h"
#include "panels/PanelStyle.h"

#include <algorithm>

namespace tavo {

namespace {

constexpr float titlePoints = 12.0f;

} // namespace

ChannelStripsSection::ChannelStripsSection(ContentViewModel& viewModel, ChannelStripFactory factory)
    : model(viewModel), addChannel({}, PanelButton::Style {}), row(viewModel, std::move(factory))
{
    addChannel.onClick = [this] { model.addChannel(); };
    addAndMakeVisible(addChannel);
    // The row is a member, so the viewport is told not to delete it.
    rowScroller.setViewedComponent(&row, false);
    rowScroller.setScrollBarsShown(true, false);
    rowScroller.setScrollBarThickness(8);
    addAndMakeVisible(rowScroller);
    follows.push_back(model.appState.language.subscribe([this](const auto&) { refresh(); }));
    follows.push_back(model.appState.isLiveModeEnabled.subscribe([this](const auto&) { refresh(); }));
    // Gives the button its first text before preferredHeight measures it.
    refresh();
    setSize(1000, preferredHeight());
}

juce::String ChannelStripsSection::title() const
{
    return PanelStyle::text(TextKey::channelStrips, model.appState.language.get());
}

void ChannelStripsSection::refresh()
{
    addChannel.setText(PanelStyle::text(TextKey::addChannel, model.appState.language.get()));
    addChannel.setEnabled(! model.appState.isLiveModeEnabled.get());
    // Called directly because a new text can change the button's width while the section's own
    // size stays the same, in which case JUCE would not call it.
    resized();
    repaint();
}

int ChannelStripsSection::headerHeight() const
{
    return std::max(PanelStyle::lineHeight(PanelStyle::titleFont(titlePoints)), addChannel.preferredSize().getHeight());
}

int ChannelStripsSection::preferredHeight() const
{
    return padding + headerHeight() + row.preferredHeight();
}

void ChannelStripsSection::paint(juce::Graphics& g)
{
    g.fillAll(TavoLookAndFeel::grey(20));
    // Must describe the same header line as resized, or the title and the button drift apart.
    const auto header = getLocalBounds().withTrimmedTop(padding).reduced(padding, 0).removeFromTop(headerHeight());
    PanelStyle::drawTitle(g, title(), header.toFloat(), titlePoints);
}

void ChannelStripsSection::resized()
{
    auto area = getLocalBounds();
    auto header = area.removeFromTop(padding + headerHeight()).withTrimmedTop(padding).reduced(padding, 0);
    const auto size = addChannel.preferredSize();
    // Keeps the button at its preferred size, centred vertically when the title line is taller.
    addChannel.setBounds(header.removeFromRight(size.getWidth()).withSizeKeepingCentre(size.getWidth(), size.getHeight()));
    rowScroller.setBounds(area);
    // The row keeps its full height; when that is more than there is, the scroll bar takes its width at the right.
    const bool scrolls = row.preferredHeight() > area.getHeight();
    // With 300 pixels available and 400 needed, the row stays 400 high and gives up 8 of its width
    // to the bar, so the master strip is not covered. With 500 available it stretches to 500 and
    // no width is lost.
    row.setSize(area.getWidth() - (scrolls ? rowScroller.getScrollBarThickness() : 0),
                std::max(row.preferredHeight(), area.getHeight()));
}

} // namespace tavo
