/*
 * Draws a song switch's progress as a small dot with a line of text beside it. The component keeps
 * no copy of what it shows: each paint reads the two switch fields of AppState again, and the
 * subscriptions made in the constructor merely ask for a repaint when either changes. The wording
 * is built by a static function that takes plain values, so it can be called without a component.
 */
#include "panels/SongSwitchIndicator.h"

#include "model/AppState.h"
#include "panels/PanelStyle.h"

#include <algorithm>
#include <cstdio>

namespace tavo {

namespace {

constexpr float dotSide = 6.0f;
constexpr float spacing = 6.0f;

juce::Font indicatorFont()
{
    return TavoLookAndFeel::font(9.0f, TavoLookAndFeel::Weight::semibold);
}

} // namespace

SongSwitchIndicator::SongSwitchIndicator(AppState& state) : appState(state)
{
    follows.push_back(appState.songSwitchInProgress.subscribe([this](const auto&) { repaint(); }));
    follows.push_back(appState.songSwitchElapsedMs.subscribe([this](const auto&) { repaint(); }));
    // Clicks pass through to whatever lies beneath.
    setInterceptsMouseClicks(false, false);
}

juce::String SongSwitchIndicator::text(bool inProgress, std::optional<std::int64_t> elapsedMs)
{
    if (inProgress)
        return "Switching...";
    // No value means no duration is known yet; a duration of 0 is a value and gives "Switch: 0
    // ms".
    if (! elapsedMs)
        return "Switch: --";
    char number[32];
    std::snprintf(number, sizeof(number), "%lld", static_cast<long long>(*elapsedMs));
    return juce::String("Switch: ") + juce::String(number) + " ms";
}

juce::String SongSwitchIndicator::text() const
{
    return text(appState.songSwitchInProgress.get(), appState.songSwitchElapsedMs.get());
}

juce::Colour SongSwitchIndicator::dotColour() const
{
    return appState.songSwitchInProgress.get() ? PanelStyle::standardYellow() : PanelStyle::standardGreen();
}

int SongSwitchIndicator::preferredHeight() const
{
    return std::max(PanelStyle::lineHeight(indicatorFont()), static_cast<int>(dotSide));
}

void SongSwitchIndicator::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(dotColour());
    g.fillEllipse(juce::Rectangle<float>(dotSide, dotSide).withCentre({ dotSide / 2.0f, bounds.getCentreY() }));
    g.setFont(indicatorFont());
    g.setColour(TavoLookAndFeel::grey(170));
    g.drawText(text(), bounds.withTrimmedLeft(dotSide + spacing), juce::Justification::centredLeft, true);
}

} // namespace tavo
