/*
 * Draws a strip's effects badge and manages the popover rack it opens. The badge holds the lasting
 * state (slots, title, accent, live mode, language and the scanned effects); a rack is built from
 * it at each opening, and while one is open the setters pass changes on to it. Clicks in the rack
 * come back to the badge, which checks live mode and the list's ends before calling the strip's
 * actions. The strip then answers with setSlots, which updates both the count and the open rack.
 */
#include "strips/AudioEffectRackButton.h"

#include "controls/TavoIcons.h"
#include "controls/TavoLookAndFeel.h"
#include "strips/StripLayout.h"
#include "strips/AudioEffectRack.h"
#include "strips/EffectRackMoves.h"

namespace tavo {

AudioEffectRackButton::AudioEffectRackButton(juce::String rackTitle, juce::Colour accentColour,
                                             Binding<std::string> filterText, Actions rackActions)
    : juce::Button("effects"), title(std::move(rackTitle)), accent(accentColour), filter(std::move(filterText)),
      actions(std::move(rackActions))
{
    setTooltip(title);
    setSize(width, height);
    plug = TavoIcons::path(TavoIcons::Icon::powerplug, 10.0f, TavoLookAndFeel::Weight::bold);
}

AudioEffectRackButton::~AudioEffectRackButton()
{
    // Closed first, while the badge's members still exist.
    popover.close();
}

AudioEffectRack* AudioEffectRackButton::rack() const
{
    // Gives null when the popover has no content, so callers can use the result as the test for an
    // open rack.
    return dynamic_cast<AudioEffectRack*>(popover.content());
}

void AudioEffectRackButton::setSlots(std::vector<AudioPluginSlot> slots)
{
    // Kept even while no rack is open: the count on the badge, the move limits and the next rack
    // are taken from this list.
    listed = std::move(slots);
    repaint();
    if (auto* open = rack())
        open->setSlots(listed);
}

void AudioEffectRackButton::setTitle(const juce::String& newTitle)
{
    if (title == newTitle)
        return;
    title = newTitle;
    setTooltip(title);
    if (auto* open = rack())
        open->setTitle(title);
}

void AudioEffectRackButton::setAccent(juce::Colour colour)
{
    if (accent == colour)
        return;
    accent = colour;
    repaint();
    if (auto* open = rack())
        open->setAccent(colour);
}

void AudioEffectRackButton::setLiveMode(bool live)
{
    isLive = live;
    if (auto* open = rack())
        open->setLiveMode(live);
}

void AudioEffectRackButton::setLanguage(Language newLanguage)
{
    language = newLanguage;
    if (auto* open = rack())
        open->setLanguage(newLanguage);
}

void AudioEffectRackButton::loadComponentsIfEmpty()
{
    if (components.empty() && actions.loadAvailableComponents)
        components = actions.loadAvailableComponents();
}

void AudioEffectRackButton::openRack()
{
    // Runs before the open check, so a click on the badge while the rack is showing refreshes its
    // effects too.
    if (actions.loadAvailableComponents)
        components = actions.loadAvailableComponents();
    if (popover.isOpen())
    {
        rack()->setComponents(components);
        return;
    }
    // Asks once more when the scan above gave nothing.
    loadComponentsIfEmpty();

    // The rack reaches this badge only through a safe pointer: a click that arrives after the badge is gone
    // does nothing.
    juce::Component::SafePointer<AudioEffectRackButton> self(this);
    // The functions are matched to the fields of AudioEffectRack::Actions by order alone: open,
    // up, down, remove, add. Up and down have the same type, so swapping them would still compile.
    AudioEffectRack::Actions rackActions {
        [self](const Uuid& id) {
            // No check of live mode here: opening an editor stays available in it.
            if (self != nullptr && self->actions.openPlugin)
                self->actions.openPlugin(id);
        },
        [self](std::size_t position) {
            if (self != nullptr)
                self->moveSlotUp(position);
        },
        [self](std::size_t position) {
            if (self != nullptr)
                self->moveSlotDown(position);
        },
        [self](const Uuid& id) {
            if (self != nullptr)
                self->removeSlotIfNotLive(id);
        },
        [self](const PluginComponent& component) {
            if (self != nullptr)
                self->addEffectSlot(component);
        },
    };
    auto content = std::make_unique<AudioEffectRack>(title, accent, filter, std::move(rackActions));
    // The rack is filled before it is shown, so it has its final height when the popover opens.
    // Live mode goes in before the slots, so the rows are built once, already with the right
    // buttons.
    content->setLanguage(language);
    content->setLiveMode(isLive);
    content->setSlots(listed);
    content->setComponents(components);
    popover.open(*this, std::move(content));
}

void AudioEffectRackButton::moveSlotUp(std::size_t position)
{
    if (isLive || ! actions.moveSlot)
        return;
    // EffectRackMoves decides from the position and the length of the list whether there is a
    // move; without one the action is not called.
    if (const auto move = EffectRackMoves::up(position, listed.size()))
        actions.moveSlot(move->fromOffsets, move->toOffset);
}

void AudioEffectRackButton::moveSlotDown(std::size_t position)
{
    if (isLive || ! actions.moveSlot)
        return;
    // The destination is counted before the move, so one place down from position 0 means landing
    // before position 2, not 1.
    if (const auto move = EffectRackMoves::down(position, listed.size()))
        actions.moveSlot(move->fromOffsets, move->toOffset);
}

void AudioEffectRackButton::removeSlotIfNotLive(const Uuid& slotId)
{
    if (! isLive && actions.removeSlot)
        actions.removeSlot(slotId);
}

void AudioEffectRackButton::addEffectSlot(const PluginComponent& component)
{
    // The id belongs to no listed slot: for loadPlugin a new id means adding a slot at the end
    // instead of replacing one.
    if (! isLive && actions.loadPlugin)
        actions.loadPlugin(Uuid(), component);
}

void AudioEffectRackButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // Look is what the kept picture is compared by. Anything new that drawFace depends on must be
    // added to it, or the badge would go on showing the old picture.
    const Look look { activeSlotCount(), accent, highlighted, down };
    picture.draw(g, getLocalBounds(), look, [this, &look](juce::Graphics& pg, juce::Rectangle<int> area) { drawFace(pg, area, look); });
}

void AudioEffectRackButton::drawFace(juce::Graphics& g, juce::Rectangle<int> area, const Look& look) const
{
    const auto bounds = area.toFloat();
    const bool active = look.count >= 1;
    const bool highlighted = look.highlighted, down = look.down;
    const auto accent = look.accent;
    const auto fill = StripLayout::buttonFill(TavoLookAndFeel::grey(24), highlighted, down);
    // With at least one effect the frame is the fill mixed 65 percent towards the accent, so it
    // also follows hover and press. An empty badge has a plain grey frame.
    StripLayout::fillFramed(g, bounds, 3.0f, fill, active ? fill.interpolatedWith(accent, 0.65f) : TavoLookAndFeel::grey(62));

    const auto foreground = active ? accent : TavoLookAndFeel::grey(175);
    const auto countText = juce::String(static_cast<int>(look.count));
    const auto countFont = TavoLookAndFeel::monoFont(8.0f, TavoLookAndFeel::Weight::bold);
    const float countWidth = countFont.getStringWidthFloat(countText);
    // Symbol (10), gap (5) and number are centred as one group, so the face stays centred when the
    // count gains a digit.
    const float total = 10.0f + 5.0f + countWidth;
    auto face = bounds.withSizeKeepingCentre(total, bounds.getHeight());
    const auto symbol = face.removeFromLeft(10.0f);
    g.setColour(foreground);
    // Moves the ready-made path to its place: half of its 10 points is taken off the centre line,
    // so in a badge 18 high it starts at 4.
    g.fillPath(plug, juce::AffineTransform::translation(symbol.getX(), symbol.getCentreY() - 5.0f));
    face.removeFromLeft(5.0f);
    g.setColour(foreground);
    g.setFont(countFont);
    g.drawText(countText, face, juce::Justification::centredLeft, false);
}

} // namespace tavo
