/*
 * Draws a channel as a rounded panel with a colour bar, its name, and its position beside its
 * status. The data stays in the shared AudioChannel: paint reads it afresh on each call, so the
 * subscriptions only ask for a repaint. The factory at the end hands these strips to callers that
 * see them as plain components.
 */
#include "panels/PlaceholderChannelStrip.h"

#include "app/ContentViewModel.h"
#include "controls/TavoLookAndFeel.h"
#include "engine/AudioChannel.h"
#include "engine/AudioEngine.h"
#include "panels/ChannelStripFactory.h"

namespace tavo {

PlaceholderChannelStrip::PlaceholderChannelStrip(std::shared_ptr<AudioChannel> channel, int liveIndex)
    : strip(std::move(channel)), position(liveIndex)
{
    // The two text fields share a type and fit one loop; color has another type and needs its own
    // subscription.
    for (auto* field : { &strip->name, &strip->status })
        follows.push_back(field->subscribe([this](const auto&) { repaint(); }));
    follows.push_back(strip->color.subscribe([this](const auto&) { repaint(); }));
    setSize(stripWidth, stripHeight);
}

void PlaceholderChannelStrip::setLiveIndex(int index)
{
    if (index != position)
    {
        position = index;
        repaint();
    }
}

void PlaceholderChannelStrip::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto& c = strip->color.get();
    // A component absent from the colour counts as 0, so a colour holding only 0.5 is read as 0.5,
    // 0, 0 and an empty one as 0, 0, 0.
    const auto colour = TavoLookAndFeel::fromFloats(c.size() > 0 ? c[0] : 0.0f, c.size() > 1 ? c[1] : 0.0f,
                                                    c.size() > 2 ? c[2] : 0.0f);
    g.setColour(TavoLookAndFeel::grey(28));
    g.fillRoundedRectangle(bounds, 6.0f);
    g.setColour(colour);
    // At the initial width of 148 the bar runs from x 8 to 140 and from y 8 to 14.
    g.fillRoundedRectangle(bounds.withHeight(6.0f).reduced(8.0f, 0.0f).translated(0.0f, 8.0f), 2.0f);
    g.setColour(TavoLookAndFeel::grey(220));
    g.setFont(TavoLookAndFeel::font(11.0f, TavoLookAndFeel::Weight::bold));
    g.drawText(juce::String::fromUTF8(strip->name.get().c_str()), bounds.withTrimmedTop(20.0f).withHeight(18.0f).reduced(8.0f, 0.0f),
               juce::Justification::centredLeft, true);
    g.setColour(TavoLookAndFeel::grey(150));
    g.setFont(TavoLookAndFeel::font(9.0f, TavoLookAndFeel::Weight::semibold));
    g.drawText(juce::String(position) + "  " + juce::String::fromUTF8(strip->status.get().c_str()),
               bounds.withTrimmedTop(40.0f).withHeight(14.0f).reduced(8.0f, 0.0f), juce::Justification::centredLeft, true);
    g.setColour(colour.withAlpha(0.6f));
    // The half-point inset keeps the whole 1-point outline inside the component, where it is not
    // clipped.
    g.drawRoundedRectangle(bounds.reduced(0.5f), 6.0f, 1.0f);
}

ChannelStripFactory placeholderStripFactory(ContentViewModel& model)
{
    ChannelStripFactory factory;
    factory.makeChannelStrip = [](const std::shared_ptr<AudioChannel>& channel, int liveIndex) {
        return std::make_unique<PlaceholderChannelStrip>(channel, liveIndex);
    };
    factory.moveChannelStrip = [](juce::Component& strip, int liveIndex) {
        // A component of another type is left alone.
        if (auto* placeholder = dynamic_cast<PlaceholderChannelStrip*>(&strip))
            placeholder->setLiveIndex(liveIndex);
    };
    // The model is captured by reference, so it must outlive the factory; the master channel is
    // looked up at each call.
    factory.makeMasterStrip = [&model] {
        return std::make_unique<PlaceholderChannelStrip>(model.audioEngine.masterChannel(), 0);
    };
    return factory;
}

} // namespace tavo
