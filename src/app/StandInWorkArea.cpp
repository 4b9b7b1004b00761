/*
 * Joins an on-screen piano and a row of strip cards to the model and the audio engine. Notes
 * played on the piano go both to pressedNotes and to the engine, while split changes are written
 * to the strip itself. The model's two channel version counters drive rebuildStrips, which
 * replaces the cards, hands the piano the same channels and lays everything out again. Selection
 * is shared through selectedChannelId, which cards and piano both read and write.
 */
#include "app/StandInWorkArea.h"

#include "app/ContentViewModel.h"
#include "controls/TavoLookAndFeel.h"
#include "engine/AudioChannel.h"
#include "engine/AudioEngine.h"
#include "model/AppState.h"

namespace tavo {

namespace {
constexpr int margin = 12;
} // namespace

// One strip: its colour bar, name and status; a click selects it.
class StandInWorkArea::StripCard final : public juce::Component
{
public:
    // The card repaints itself when its channel's shown properties or the selection change, so
    // none of these needs a rebuild.
    StripCard(ContentViewModel& viewModel, std::shared_ptr<AudioChannel> strip)
        : model(viewModel), channel(std::move(strip))
    {
        const auto follow = [this](auto& property) {
            subscriptions.push_back(property.subscribe([this](const auto&) { repaint(); }));
        };
        follow(channel->name);
        follow(channel->status);
        follow(channel->color);
        follow(channel->pluginName);
        follow(model.selectedChannelId);
    }

    void paint(juce::Graphics& g) override
    {
        using Weight = TavoLookAndFeel::Weight;
        const bool selected = model.selectedChannelId.get() == channel->id;
        auto area = getLocalBounds().toFloat();
        g.setColour(TavoLookAndFeel::grey(28));
        g.fillRoundedRectangle(area, 6.0f);
        g.setColour(selected ? TavoLookAndFeel::accent() : TavoLookAndFeel::grey(50));
        g.drawRoundedRectangle(area.reduced(0.5f), 6.0f, selected ? 2.0f : 1.0f);

        const auto& colour = channel->color.get();
        // A colour with fewer than three components reads as 0 for the missing ones instead of
        // past the end.
        const auto component = [&colour](std::size_t i) { return i < colour.size() ? colour[i] : 0.0f; };
        // Each removeFromTop takes a band off what is left, so the order of these calls is the
        // layout: the bar at 10 to 16, the name from 24, the plug-in from 42 and the status from
        // 58 to 72.
        auto inner = area.reduced(10.0f);
        g.setColour(TavoLookAndFeel::fromFloats(component(0), component(1), component(2)));
        g.fillRoundedRectangle(inner.removeFromTop(6.0f), 3.0f);
        inner.removeFromTop(8.0f);
        g.setColour(juce::Colours::white);
        g.setFont(TavoLookAndFeel::font(12.0f, Weight::bold));
        g.drawText(juce::String::fromUTF8(channel->name.get().c_str()), inner.removeFromTop(18.0f),
                   juce::Justification::centredLeft, true);
        g.setColour(TavoLookAndFeel::grey(170));
        g.setFont(TavoLookAndFeel::font(10.0f));
        g.drawText(juce::String::fromUTF8(channel->pluginName.get().c_str()), inner.removeFromTop(16.0f),
                   juce::Justification::centredLeft, true);
        const auto& status = channel->status.get();
        g.setColour(status == AudioChannel::statusRunning ? TavoLookAndFeel::secondary() : TavoLookAndFeel::grey(150));
        g.setFont(TavoLookAndFeel::font(9.0f, Weight::semibold));
        g.drawText(juce::String::fromUTF8(status.c_str()), inner.removeFromTop(14.0f), juce::Justification::centredLeft,
                   true);
    }

    void mouseUp(const juce::MouseEvent&) override { model.selectedChannelId = channel->id; }

private:
    ContentViewModel& model;
    // Shared ownership keeps the channel alive for as long as its card may paint it.
    std::shared_ptr<AudioChannel> channel;
    // Declared last, so destroyed first: the callbacks are gone before the channel they listen to
    // is released.
    std::vector<Subscription> subscriptions;
};

StandInWorkArea::StandInWorkArea(ContentViewModel& viewModel) : model(viewModel)
{
    auto& state = model.appState;
    // The piano works on the state through these bindings and holds the keys pressed elsewhere as
    // well, since they share pressedNotes.
    keys = std::make_unique<PianoKeyboard>(
        Binding<std::uint8_t>::to(state.keyboardStartNote), Binding<std::uint8_t>::to(state.keyboardKeyCount),
        Binding<std::set<std::uint8_t>>::to(state.pressedNotes),
        Binding<std::optional<Uuid>>::to(model.selectedChannelId),
        PianoKeyboard::Colours { TavoLookAndFeel::grey(230), TavoLookAndFeel::grey(150), TavoLookAndFeel::accent() });
    keys->onNotePressed = [this](std::uint8_t note) {
        model.appState.pressedNotes.modify([note](auto& notes) { notes.insert(note); });
        // Note-on on the first MIDI channel with a fixed velocity of 100; the release below sends
        // the matching note-off, 0x80.
        model.audioEngine.routeMIDI(0x90, note, 100);
    };
    keys->onNoteReleased = [this](std::uint8_t note) {
        model.appState.pressedNotes.modify([note](auto& notes) { notes.erase(note); });
        model.audioEngine.routeMIDI(0x80, note, 0);
    };
    keys->onSelectedChannelChanged = [this](const Uuid& id) { model.selectedChannelId = id; };
    const auto setSplit = [this](const Uuid& id, std::uint8_t note, bool low) {
        // The strip is looked up by id at the time of the edit; if it is no longer there, nothing
        // changes and the setlist is not marked dirty.
        if (const auto strip = model.audioEngine.channelWithId(id))
        {
            (low ? strip->minNote : strip->maxNote) = note;
            model.appState.isDirty = true;
        }
    };
    keys->onSplitMinChanged = [setSplit](const Uuid& id, std::uint8_t note) { setSplit(id, note, true); };
    keys->onSplitMaxChanged = [setSplit](const Uuid& id, std::uint8_t note) { setSplit(id, note, false); };
    addAndMakeVisible(*keys);

    subscriptions.push_back(model.channelsViewVersion.subscribe([this](int) { rebuildStrips(); }));
    subscriptions.push_back(model.channelsOrderVersion.subscribe([this](int) { rebuildStrips(); }));
    // Builds the first set of cards; it has to follow the creation of keys, which rebuildStrips
    // and resized both use.
    rebuildStrips();
}

// Defined here because StripCard is a complete type only in this file, and destroying the cards
// needs that.
StandInWorkArea::~StandInWorkArea() = default;

void StandInWorkArea::rebuildStrips()
{
    // Destroying a card also takes it out of this component's children.
    strips.clear();
    for (const auto& channel : model.audioEngine.channels())
    {
        strips.push_back(std::make_unique<StripCard>(model, channel));
        addAndMakeVisible(*strips.back());
    }
    keys->setChannels(model.audioEngine.channels());
    // Called directly because new cards have no bounds yet and this component's own size has not
    // changed.
    resized();
}

void StandInWorkArea::resized()
{
    auto area = getLocalBounds().reduced(margin);
    keys->setBounds(area.removeFromTop(keys->preferredHeight()));
    area.removeFromTop(margin);
    // Cards are at most 120 high, and lower when the piano leaves less room.
    auto row = area.removeFromTop(std::min(area.getHeight(), 120));
    for (auto& strip : strips)
    {
        // Once the row is used up, removeFromLeft returns empty rectangles, so cards beyond the
        // right edge get no width.
        strip->setBounds(row.removeFromLeft(stripWidth));
        row.removeFromLeft(stripSpacing);
    }
}

void StandInWorkArea::paint(juce::Graphics& g)
{
    g.fillAll(TavoLookAndFeel::grey(24));
}

} // namespace tavo
