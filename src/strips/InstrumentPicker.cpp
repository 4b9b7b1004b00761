/*
 * Builds the popover from two fixed entries and a searchable component list, and keeps it in step
 * with the application state. Subscriptions push the scanned plugins, the language and live mode
 * into the controls, while choices leave through the Actions callbacks. The list decides the
 * popover's height: when its preferred height changes, layOut resizes the whole picker.
 */
#include "strips/InstrumentPicker.h"

#include "controls/TavoIcons.h"
#include "controls/TavoLookAndFeel.h"
#include "strips/StripLayout.h"
#include "model/AppState.h"
#include "model/LocalizedText.h"
#include "strips/StripText.h"

namespace tavo {

namespace {

// layOut adds these up to get the height and resized takes them off in the same order, so a change
// to the rows has to be made in both.
constexpr int padding = 10;
constexpr int spacing = 10;
constexpr int titleHeight = 15;
constexpr int entryHeight = 40;

// Spacing between sections and rows is not set here, so the list's defaults of 8 and 4 apply.
ComponentSearchList::Style pickerStyle()
{
    ComponentSearchList::Style style;
    style.list.headingPoints = 10.0f;
    style.list.namePoints = 11.0f;
    style.list.manufacturerPoints = 9.0f;
    style.list.rowVerticalPadding = 6.0f;
    style.list.accent = TavoLookAndFeel::accent();
    style.list.manufacturerColour = TavoLookAndFeel::standardGrey();
    style.maxListHeight = 260.0f;
    style.fieldSpacing = static_cast<float>(spacing);
    style.empty.titlePoints = 11.0f;
    style.empty.titleColour = juce::Colours::white.withAlpha(0.9f);
    style.empty.background = TavoLookAndFeel::grey(20);
    style.empty.minHeight = 140.0f;
    return style;
}

} // namespace

InstrumentPicker::InstrumentPicker(AppState& state, Actions pickerActions)
    : appState(state), actions(std::move(pickerActions)),
      player("player", static_cast<int>(TavoIcons::Icon::waveform)),
      visual("visual", static_cast<int>(TavoIcons::Icon::rectangleOnRectangle)),
      searchList(Binding<std::string>::to(state.pluginSelectorFilter), {}, pickerStyle())
{
    addAndMakeVisible(player);
    addAndMakeVisible(visual);
    addAndMakeVisible(searchList);
    // Each action is optional: a click without a callback does nothing.
    player.onClick = [this] {
        if (actions.choosePlayer)
            actions.choosePlayer();
    };
    visual.onClick = [this] {
        if (actions.chooseVisual)
            actions.chooseVisual();
    };
    searchList.onChoose = [this](const PluginComponent& component) {
        if (actions.selectInstrument)
            actions.selectInstrument(component);
    };
    // A new search text or scan can change how many rows are shown, and the popover grows or
    // shrinks with them.
    searchList.onHeightChanged = [this] { layOut(); };

    // The callbacks use the child controls. follows is the last member of the class, so it is
    // destroyed first, while those controls still exist.
    follows.push_back(appState.scannedPlugins.subscribe([this](const auto& list) { searchList.setComponents(list); }));
    follows.push_back(appState.language.subscribe([this](const auto&) { refreshTexts(); }));
    follows.push_back(appState.isLiveModeEnabled.subscribe([this](const auto&) { refreshEnabled(); }));

    // The current state is applied once by hand, so the picker is complete before any later change
    // arrives. layOut comes last because it needs the filled list's preferred height.
    searchList.setComponents(appState.scannedPlugins.get());
    refreshTexts();
    refreshEnabled();
    layOut();
}

void InstrumentPicker::refreshTexts()
{
    const auto language = appState.language.get();
    player.setTexts(stripText(TextKey::playbackTitle, language), stripText(TextKey::playbackSubtitle, language));
    visual.setTexts(stripText(TextKey::visualTitle, language), stripText(TextKey::visualSubtitle, language));
    searchList.setPlaceholder(stripText(TextKey::pluginSearchPlaceholder, language));
    searchList.setEmptyTexts(stripText(TextKey::noResults, language), stripText(TextKey::tryDifferentSearch, language));
    // The heading is painted by the picker itself rather than by a child, so a language change
    // needs this repaint.
    repaint();
}

void InstrumentPicker::refreshEnabled()
{
    const bool live = appState.isLiveModeEnabled;
    player.setEnabled(! live);
    visual.setEnabled(! live);
    searchList.setRowsEnabled(! live);
}

void InstrumentPicker::layOut()
{
    // The fixed parts come to 10 + 15 + 10 + 40 + 10 + 40 + 10 + 10 = 145, so a list that prefers
    // 300 makes the picker 445 high.
    const int height = padding + titleHeight + spacing + entryHeight + spacing + entryHeight + spacing
                       + searchList.preferredHeight() + padding;
    setSize(width, height);
    // setSize calls resized only when the size really changes; the direct call places the children
    // in the other case too.
    resized();
}

void InstrumentPicker::resized()
{
    auto area = getLocalBounds().reduced(padding);
    // Leaves room for the heading, which paint draws at the same offset.
    area.removeFromTop(titleHeight + spacing);
    player.setBounds(area.removeFromTop(entryHeight));
    area.removeFromTop(spacing);
    visual.setBounds(area.removeFromTop(entryHeight));
    area.removeFromTop(spacing);
    searchList.setBounds(area.removeFromTop(searchList.preferredHeight()));
}

void InstrumentPicker::paint(juce::Graphics& g)
{
    g.fillAll(TavoLookAndFeel::grey(25));
    g.setColour(juce::Colours::white);
    g.setFont(TavoLookAndFeel::font(12.0f, TavoLookAndFeel::Weight::bold));
    g.drawText(stripText(TextKey::instruments, appState.language), padding, padding, width - 2 * padding, titleHeight,
               juce::Justification::centredLeft, true);
}

InstrumentPicker::BuiltInEntry::BuiltInEntry(const juce::String& name, int iconIndex)
    : juce::Button(name), icon(iconIndex)
{
    setWantsKeyboardFocus(false); // the search field is the picker's one keyboard control
}

void InstrumentPicker::BuiltInEntry::setTexts(const juce::String& title, const juce::String& subtitle)
{
    titleText = title;
    subtitleText = subtitle;
    repaint();
}

void InstrumentPicker::BuiltInEntry::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const float alpha = isEnabled() ? 1.0f : 0.5f;
    // The highlight is dropped while disabled, so live mode entries do not react to the pointer.
    g.setColour(StripLayout::buttonFill(TavoLookAndFeel::grey(34), highlighted && isEnabled(), down));
    g.fillRoundedRectangle(bounds, 5.0f);
    g.setColour(TavoLookAndFeel::grey(64));
    // Inset by half the line width, so the 1-wide frame lies wholly inside the bounds.
    g.drawRoundedRectangle(bounds.reduced(0.5f), 5.0f, 1.0f);

    auto area = bounds.reduced(8.0f, 7.0f);
    TavoIcons::draw(g, static_cast<TavoIcons::Icon>(icon), area.removeFromLeft(16.0f), 10.0f,
                    TavoLookAndFeel::accent().withMultipliedAlpha(alpha), TavoLookAndFeel::Weight::bold);
    area.removeFromLeft(8.0f);
    const auto titleFont = TavoLookAndFeel::font(11.0f, TavoLookAndFeel::Weight::semibold);
    const auto subtitleFont = TavoLookAndFeel::font(9.0f);
    // Title and subtitle are centred as one block. An entry 40 high leaves 26 after the insets;
    // font heights of 13 and 11 would use 25 of it.
    auto text = area.withSizeKeepingCentre(area.getWidth(), titleFont.getHeight() + 1.0f + subtitleFont.getHeight());
    g.setColour(juce::Colours::white.withMultipliedAlpha(alpha));
    g.setFont(titleFont);
    g.drawText(titleText, text.removeFromTop(titleFont.getHeight()), juce::Justification::centredLeft, true);
    text.removeFromTop(1.0f);
    g.setColour(TavoLookAndFeel::standardGrey().withMultipliedAlpha(alpha));
    g.setFont(subtitleFont);
    g.drawText(subtitleText, text, juce::Justification::centredLeft, true);
}

} // namespace tavo
