/*
 * Lays out and drives the master channel's strip: colour chip, title, effect rack, fader with
 * meter, and mute button. Changes go one way round: user actions write to the master channel or
 * the application state, and the subscriptions made in the constructor bring the new values back
 * to the controls. In MIDI learn mode a press on mute selects a learn target instead. The rows
 * have fixed tops worked out at compile time, which resized and paint share.
 */
#include "strips/MasterChannelStripView.h"

#include "controls/TavoLookAndFeel.h"
#include "engine/AudioChannel.h"
#include "engine/AudioEngine.h"
#include "model/AppState.h"
#include "strips/ChannelDisplayColour.h"
#include "strips/ChannelStripView.h"
#include "strips/EffectRackMoves.h"
#include "strips/SharedColourPanel.h"
#include "strips/StripLayout.h"
#include "strips/StripText.h"

#include <cmath>

namespace tavo {

namespace {

using StripLayout::padding;

constexpr int titleHeight = 18;
constexpr int subtitleHeight = 12;
constexpr int faderRowHeight = CobaltSlider::contentHeight;

// The rows above the filler, top to bottom.
enum Row
{
    chipRow, titleRow, subtitleRow, firstDivider, rackRow, faderRow, muteRow, secondDivider, rowCount
};
// One height per Row, in the enum's order. A row added to one must be added at the same place in
// the other, or every row after it is misplaced.
constexpr std::array<int, rowCount> rowHeights { StripColourChip::height, titleHeight, subtitleHeight, 1,
                                                 AudioEffectRackButton::height, faderRowHeight, 18, 1 };
constexpr auto rowTop = StripLayout::rowTops(rowHeights);

} // namespace

// The rack and the fader are built with displayColour(), which reads master, so master has to be
// declared ahead of them in the class: members are initialised in declaration order.
MasterChannelStripView::MasterChannelStripView(StripContext stripContext, std::vector<std::shared_ptr<AudioChannel>> channels)
    : context(std::move(stripContext)), appState(context.appState), engine(context.audioEngine),
      master(engine.masterChannel()), effects(appState, engine, master, true),
      rack("MASTER FX", displayColour(), Binding<std::string>::to(appState.audioEffectSelectorFilter),
           effects.rackActions()),
      volumeFader(Binding<float>::to(master->volume), displayColour()),
      mute("mute", StripFlagButton::muteColours())
{
    chip.onBarClicked = [this] { colorChipAction(); };
    mute.onClick = [this] { toggleMute(); };
    addAndMakeVisible(chip);
    addAndMakeVisible(rack);
    addAndMakeVisible(volumeFader);
    addAndMakeVisible(mute);
    // The fader's size is fixed here once; resized only moves it.
    volumeFader.setSize(CobaltSlider::contentWidth, CobaltSlider::contentHeight);
    // The meter must exist before setSize below, because the resize it causes runs resized, which
    // uses levelMeter without a null test.
    makeMeter(std::move(channels));
    // Both learn modifiers are made before the subscriptions that refresh them.
    faderLearn = learn(volumeFader, MidiControlKind::masterVolume);
    muteLearn = learn(mute, MidiControlKind::masterMute);

    follows.push_back(master->color.subscribe([this](const auto&) { refresh(); }));
    follows.push_back(master->mute.subscribe([this](bool on) { mute.setOn(on); }));
    // The rack gets only the occupied slots, so its positions can differ from the indices in
    // effectSlots.
    follows.push_back(master->effectSlots.subscribe([this](const auto& slots) { rack.setSlots(EffectRackMoves::rackSlots(slots)); }));
    follows.push_back(appState.isLiveModeEnabled.subscribe([this](bool) { refresh(); }));
    follows.push_back(appState.language.subscribe([this](Language) { refresh(); }));
    follows.push_back(appState.isMidiLearnMode.subscribe([this](bool) {
        faderLearn->refresh();
        muteLearn->refresh();
    }));
    // Selecting another target changes which control is pending, so both are refreshed: one may
    // lose the mark as the other gains it.
    follows.push_back(context.pendingMidiLearnTarget.follow([this] {
        faderLearn->refresh();
        muteLearn->refresh();
    }));

    // Brings the rack and the mute button to the channel's present state; refresh below does the
    // same for colour, live mode and language.
    rack.setSlots(EffectRackMoves::rackSlots(master->effectSlots.get()));
    mute.setOn(master->mute);
    setSize(stripWidth, ChannelStripView::preferredHeight);
    refresh();
}

MasterChannelStripView::~MasterChannelStripView()
{
    // The callbacks capture this and touch the controls, so they are dropped before any member is
    // destroyed.
    follows.clear();
}

std::unique_ptr<MidiLearnableModifier> MasterChannelStripView::learn(juce::Component& control, MidiControlKind kind)
{
    return std::make_unique<MidiLearnableModifier>(
        control, MidiLearnableModifier::Bindings {
                     [this] { return appState.isMidiLearnMode.get(); },
                     [this, kind] {
                         const auto pending = context.pendingMidiLearnTarget.get();
                         // A master target carries no channel index, so a pending target of the
                         // same kind that names a channel does not match.
                         return pending && pending->kind == kind && ! pending->channelIndex;
                     },
                     [this, kind] {
                         if (context.onMidiLearnTargetSelected)
                             context.onMidiLearnTargetSelected(MidiControlTarget { kind, std::nullopt });
                     } });
}

void MasterChannelStripView::makeMeter(std::vector<std::shared_ptr<AudioChannel>> channels)
{
    // A replacement takes over the old meter's position; the first one starts at the origin until
    // resized places it.
    const auto previous = levelMeter ? levelMeter->getPosition() : juce::Point<int>();
    // Destroying the old meter first also removes it from the strip, so two meters are never
    // children at once.
    levelMeter.reset();
    levelMeter = std::make_unique<SummitLevelMeter>(context.meterClock, master, std::move(channels),
                                                    SummitLevelMeter::Settings {});
    // Rounded up so that a fractional frame fits: 30.2 becomes 31. resized reads this width back
    // to centre the pair.
    levelMeter->setBounds(previous.x, previous.y, static_cast<int>(std::ceil(levelMeter->frameWidth())), 100);
    addAndMakeVisible(*levelMeter);
}

void MasterChannelStripView::setChannels(std::vector<std::shared_ptr<AudioChannel>> channels)
{
    makeMeter(std::move(channels));
    // The new meter may have another width, which shifts both it and the fader.
    resized();
}

bool MasterChannelStripView::isLive() const
{
    return appState.isLiveModeEnabled;
}

juce::Colour MasterChannelStripView::displayColour() const
{
    return channelDisplayColour(*master);
}

void MasterChannelStripView::markDirty()
{
    appState.isDirty = true;
}

void MasterChannelStripView::colorChipAction()
{
    // In live mode a click on the chip's bar does nothing.
    if (! isLive())
        openColorPanel();
}

void MasterChannelStripView::openColorPanel()
{
    // The panel's callback can come after the strip is gone. The safe pointer turns null when the
    // component is deleted, and the colour is then ignored.
    juce::Component::SafePointer<MasterChannelStripView> self(this);
    SharedColourPanel::openFor(colourController, displayColour(), [self](juce::Colour colour) {
        if (self != nullptr)
            self->applyPanelColor(colour);
    });
}

void MasterChannelStripView::applyPanelColor(juce::Colour colour)
{
    // Nothing is recoloured here: the subscription to master->color calls refresh, which passes
    // the colour to the chip, rack and fader.
    master->color = SharedColourPanel::storedComponents(colour);
    markDirty();
}

void MasterChannelStripView::toggleMute()
{
    // Learning takes over the press, and the early return leaves the mute state and the dirty flag
    // alone even when no callback is set.
    if (appState.isMidiLearnMode)
    {
        if (context.onMidiLearnTargetSelected)
            context.onMidiLearnTargetSelected(MidiControlTarget { MidiControlKind::masterMute, std::nullopt });
        return;
    }
    // The button's look is not touched here. It follows the mute subscription, so a change made
    // elsewhere shows in the same way.
    master->mute = ! master->mute.get();
    markDirty();
}

void MasterChannelStripView::refresh()
{
    // Reads everything afresh instead of taking the changed value, so one function serves the
    // colour, live mode and language subscriptions and can be run at any time after construction.
    const bool live = isLive();
    const auto colour = displayColour();
    chip.setColour(colour);
    chip.setLive(live, "0");
    rack.setAccent(colour);
    rack.setLiveMode(live);
    rack.setLanguage(appState.language);
    volumeFader.setFillColour(colour);
    mute.setCaption(stripText(TextKey::mute, appState.language));
    repaint();
}

void MasterChannelStripView::resized()
{
    // Rebuilt for each new size and kept, so paintOverChildren only has to fill it.
    outline = StripLayout::roundedOutline(getLocalBounds().toFloat(), 4.0f, 1.0f);
    const int centreX = getWidth() / 2;
    chip.setBounds(centreX - StripColourChip::width / 2, rowTop[chipRow], StripColourChip::width, StripColourChip::height);
    rack.setBounds(centreX - AudioEffectRackButton::width / 2, rowTop[rackRow], AudioEffectRackButton::width,
                   AudioEffectRackButton::height);
    // Fader and meter side by side, spacing 7, centred.
    const int meterWidth = levelMeter->getWidth();
    // A fader 30 wide and a meter 31 wide would make 30 + 7 + 31 = 68, so the pair would start 34
    // left of the centre.
    const int pairWidth = CobaltSlider::contentWidth + 7 + meterWidth;
    volumeFader.setTopLeftPosition(centreX - pairWidth / 2, rowTop[faderRow]);
    // The meter is 100 high and is centred vertically in the fader's row.
    levelMeter->setTopLeftPosition(centreX - pairWidth / 2 + CobaltSlider::contentWidth + 7,
                                   rowTop[faderRow] + (faderRowHeight - levelMeter->getHeight()) / 2);
    mute.setBounds(centreX - 60, rowTop[muteRow], 120, 18);
}

void MasterChannelStripView::paint(juce::Graphics& g)
{
    g.setColour(TavoLookAndFeel::grey(32));
    StripLayout::fillRoundedBox(g, getLocalBounds(), 4);
    // Left edge of a column 120 wide around the centre, which the title and subtitle share with
    // the mute button.
    const float x = static_cast<float>(getWidth() / 2 - 60);

    const auto title = juce::Rectangle<float>(x, static_cast<float>(rowTop[titleRow]), 120.0f, static_cast<float>(titleHeight));
    g.setColour(TavoLookAndFeel::grey(60));
    g.fillRoundedRectangle(title, 2.0f);
    g.setColour(juce::Colours::white);
    g.setFont(TavoLookAndFeel::font(10.0f, TavoLookAndFeel::Weight::bold));
    g.drawText("MASTER", title.reduced(3.0f, 0.0f), juce::Justification::centred, false);

    g.setColour(TavoLookAndFeel::standardGrey());
    g.setFont(TavoLookAndFeel::font(8.5f, TavoLookAndFeel::Weight::bold));
    g.drawText("OUTPUT", juce::Rectangle<float>(x, static_cast<float>(rowTop[subtitleRow]), 120.0f, static_cast<float>(subtitleHeight)),
               juce::Justification::centred, false);

    g.setColour(TavoLookAndFeel::grey(45));
    // The dividers have rows of their own, 1 high, so no control has to make room for them.
    for (const int y : { rowTop[firstDivider], rowTop[secondDivider] })
        g.fillRect(juce::Rectangle<float>(static_cast<float>(padding), static_cast<float>(y),
                                          static_cast<float>(getWidth() - 2 * padding), 1.0f));
}

void MasterChannelStripView::paintOverChildren(juce::Graphics& g)
{
    // Painted after the children, so none of them can cover the strip's frame.
    g.setColour(TavoLookAndFeel::grey(60));
    g.fillPath(outline);
}

} // namespace tavo
