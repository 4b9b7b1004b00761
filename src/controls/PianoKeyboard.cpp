/*
 * Draws the split lanes with the keys below them and turns mouse input into the owner's callbacks.
 * A change of size, channel list, start note or key count rebuilds the KeyboardLayout, while a
 * change of pressed notes, selection, key range or colour only repaints. Painting and both
 * gestures read that one layout through laneArea() and keyArea(), so what is drawn and what is hit
 * agree. A press chooses the lanes or the keys once, and the drag and release stay with that
 * choice until mouseUp() clears it.
 */
#include "controls/PianoKeyboard.h"

#include "controls/NoteName.h"
#include "controls/SplitLaneLayout.h"
#include "controls/TavoLookAndFeel.h"
#include "engine/AudioChannel.h"

#include <algorithm>
#include <cmath>

namespace tavo {

namespace {

// Components the stored colour lacks count as 0: a channel holding just { 1.0, 0.5 } is painted
// with blue 0 instead of reading past the end.
juce::Colour channelColour(const AudioChannel& channel)
{
    const auto& c = channel.color.get();
    const auto component = [&c](std::size_t i) { return i < c.size() ? c[i] : 0.0f; };
    return TavoLookAndFeel::fromFloats(component(0), component(1), component(2));
}

// Layout rectangles are measured from the key area's own corner; adding the origin brings them
// into component coordinates.
juce::Rectangle<float> toRect(const KeyboardLayout::Rect& r, juce::Point<float> origin)
{
    return { origin.x + static_cast<float>(r.x), origin.y + static_cast<float>(r.y), static_cast<float>(r.width),
             static_cast<float>(r.height) };
}

} // namespace

PianoKeyboard::PianoKeyboard(Binding<std::uint8_t> start, Binding<std::uint8_t> count,
                             Binding<std::set<std::uint8_t>> pressedSet, Binding<std::optional<Uuid>> selected,
                             Colours pressedColours)
    : startNote(std::move(start)), keyCount(std::move(count)), pressedNotes(std::move(pressedSet)),
      selectedChannelId(std::move(selected)), colours(pressedColours)
{
    // Start note and key count move the keys, so they need a new layout; the selection changes
    // only how the lanes look.
    follows.push_back(startNote.follow([this] { rebuildLayout(); }));
    follows.push_back(keyCount.follow([this] { rebuildLayout(); }));
    follows.push_back(pressedNotes.follow([this] { followPressedNotes(); }));
    follows.push_back(selectedChannelId.follow([this] { repaint(); }));
    // Takes over the notes already in the set, so the first paint shows them pressed.
    followPressedNotes();
    // Leads to resized(), which builds the first layout. No channels are set yet, so the height is
    // 16 for the lanes plus the full key height.
    setSize(1040, preferredHeight());
}

PianoKeyboard::~PianoKeyboard() = default;

// The component keeps its size here: each channel beyond the first takes 8 more points for the
// lanes out of the room for the keys, until the owner resizes it, for instance to
// preferredHeight().
void PianoKeyboard::setChannels(std::vector<std::shared_ptr<AudioChannel>> newChannels)
{
    channels = std::move(newChannels);
    followChannels();
    rebuildLayout(); // the lanes take their height from the keys
}

void PianoKeyboard::followChannels()
{
    // Starts from an empty list, or every setChannels() would add another set of subscriptions to
    // the earlier ones.
    channelFollows.clear();
    for (const auto& channel : channels)
    {
        // Only the fields the keyboard draws: the meters change a channel 120 times a second.
        channelFollows.push_back(channel->minNote.subscribe([this](const auto&) { repaint(); }));
        channelFollows.push_back(channel->maxNote.subscribe([this](const auto&) { repaint(); }));
        channelFollows.push_back(channel->color.subscribe([this](const auto&) { repaint(); }));
    }
}

void PianoKeyboard::followPressedNotes()
{
    // The set holds bytes and so may contain notes past the MIDI range; these are left out, as
    // bitset::set() throws on a position beyond its size.
    std::bitset<KeyboardLayout::midiNoteCount> now;
    for (const auto note : pressedNotes.get())
        if (note < KeyboardLayout::midiNoteCount)
            now.set(note);
    // XOR leaves the notes whose state differs: going from { 60, 64 } to { 64, 67 } repaints 60
    // and 67 and leaves 64 alone.
    const auto changed = now ^ pressed;
    pressed = now;
    for (int note = 0; note < KeyboardLayout::midiNoteCount; ++note)
        if (changed.test(static_cast<std::size_t>(note)))
            repaintKey(note);
}

void PianoKeyboard::repaintKey(int note)
{
    if (! keys.isShown(note))
        return;
    const auto r = toRect(keys.keyRect(note), keyArea().getPosition());
    // The extra point covers the border of a black key, which reaches 0.25 outside its rectangle,
    // before rounding out to whole pixels.
    repaint(r.expanded(1.0f).getSmallestIntegerContainer());
}

int PianoKeyboard::laneHeight() const
{
    return static_cast<int>(SplitLaneLayout::laneHeight(static_cast<int>(channels.size())));
}

int PianoKeyboard::preferredHeight() const
{
    return laneHeight() + static_cast<int>(KeyboardLayout::fullWhiteKeyHeight);
}

int PianoKeyboard::minimumHeight() const
{
    return laneHeight() + static_cast<int>(KeyboardLayout::minimumWhiteKeyHeight);
}

// The keys get the height the lanes leave, so this has to run whenever the size, channel count,
// start note or key count changes. In a view 101 high, three channels take 32 for their lanes and
// leave 69.
void PianoKeyboard::rebuildLayout()
{
    keys = KeyboardLayout(startNote.get(), keyCount.get(), getWidth(), getHeight() - laneHeight());
    repaint();
}

void PianoKeyboard::resized()
{
    rebuildLayout();
}

juce::Rectangle<float> PianoKeyboard::laneArea() const
{
    // The lanes end where the keys end, so a bar stands above its keys and a press to the right of
    // the last key hits neither area. Without keys they span the whole view.
    const auto width = keys.isEmpty() ? static_cast<float>(getWidth()) : static_cast<float>(keys.keyboardWidth());
    return { 0.0f, 0.0f, width, static_cast<float>(laneHeight()) };
}

juce::Rectangle<float> PianoKeyboard::keyArea() const
{
    const auto lane = laneArea();
    return { 0.0f, lane.getBottom(), lane.getWidth(), static_cast<float>(keys.whiteKeyHeight()) };
}

std::optional<std::uint8_t> PianoKeyboard::activeNote() const
{
    if (const auto note = play.activeNote())
        return static_cast<std::uint8_t>(*note);
    return std::nullopt;
}

// The first match in channel order wins: with ranges 0 to 60 and 48 to 127, note 50 takes the
// first channel's colour. A channel whose lowest note lies above its highest matches no note.
juce::Colour PianoKeyboard::pressedColour(int note) const
{
    for (const auto& channel : channels)
        if (channel->minNote.get() <= note && note <= channel->maxNote.get())
            return channelColour(*channel);
    return KeyboardLayout::isBlackNote(note) ? colours.blackPressed : colours.whitePressed;
}

// Searched by id on each call, because a channel's row can change with setChannels(). The result
// is -1 both without a selection and when the selected id is not in the list.
int PianoKeyboard::selectedIndex() const
{
    const auto selected = selectedChannelId.get();
    if (! selected)
        return -1;
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i]->id == *selected)
            return static_cast<int>(i);
    return -1;
}

// The range is read afresh on each call, so every drag step starts from what the owner has set
// since the step before.
std::optional<SplitLaneGesture::Selection> PianoKeyboard::selection() const
{
    const int row = selectedIndex();
    if (row < 0)
        return std::nullopt;
    const auto& channel = *channels[static_cast<std::size_t>(row)];
    return SplitLaneGesture::Selection { row, channel.minNote.get(), channel.maxNote.get() };
}

void PianoKeyboard::paint(juce::Graphics& g)
{
    drawLanes(g, laneArea());
    drawKeys(g, keyArea());
}

void PianoKeyboard::drawLanes(juce::Graphics& g, juce::Rectangle<float> area) const
{
    g.setColour(TavoLookAndFeel::grey(15));
    g.fillRect(area);

    const int selected = selectedIndex();
    for (std::size_t i = 0; i < channels.size(); ++i)
    {
        const auto& channel = *channels[i];
        const auto bar = SplitLaneLayout::bar(keys, static_cast<int>(i), channel.minNote.get(), channel.maxNote.get());
        if (! bar)
            continue;
        const bool isSelected = static_cast<int>(i) == selected;
        const juce::Rectangle<float> rect { area.getX() + static_cast<float>(bar->x), area.getY() + static_cast<float>(bar->y),
                                            static_cast<float>(bar->width), static_cast<float>(bar->height) };
        g.setColour(channelColour(channel).withAlpha(isSelected ? 1.0f : 0.65f));
        g.fillRect(rect);
        if (isSelected)
        {
            const auto outline = SplitLaneLayout::outline(*bar);
            g.setColour(juce::Colours::white.withAlpha(0.35f));
            g.drawRect(juce::Rectangle<float>(area.getX() + static_cast<float>(outline.x), area.getY() + static_cast<float>(outline.y),
                                              static_cast<float>(outline.width), static_cast<float>(outline.height)),
                       1.0f);
        }
    }

    // For row 0 the circle is centred at y 8 and covers 4 to 12, around the bar's 6 to 10.
    if (selected >= 0)
    {
        const auto& channel = *channels[static_cast<std::size_t>(selected)];
        const auto y = area.getY() + static_cast<float>(SplitLaneLayout::handleCentreY(selected));
        // Each end is checked by itself: on a keyboard that starts at 48, a range of 0 to 60 shows
        // only its upper handle.
        for (const int note : { static_cast<int>(channel.minNote.get()), static_cast<int>(channel.maxNote.get()) })
        {
            if (! SplitLaneLayout::isHandleShown(keys, note))
                continue;
            // Uses the same keyX() and handleCentreY() that SplitLaneLayout::grab() measures from,
            // so a handle is grabbed where it is seen.
            const auto circle = juce::Rectangle<float>(8.0f, 8.0f).withCentre({ area.getX() + static_cast<float>(keys.keyX(note)), y });
            g.setColour(juce::Colours::white);
            g.fillEllipse(circle);
            g.setColour(juce::Colours::black.withAlpha(0.6f));
            // The line is centred on its path, so pulling the path in by half of its 0.8 width
            // keeps it within the white circle.
            g.drawEllipse(circle.reduced(0.4f), 0.8f);
        }
    }

    g.setColour(TavoLookAndFeel::grey(45));
    g.drawRect(area, 1.0f);
}

void PianoKeyboard::drawKeys(juce::Graphics& g, juce::Rectangle<float> area) const
{
    if (keys.isEmpty() || keys.whiteCount() == 0)
    {
        // No playable keys (a range outside the MIDI notes, or no keys at all): an empty key bed.
        g.setColour(TavoLookAndFeel::grey(18));
        g.fillRect(area);
        g.setColour(TavoLookAndFeel::grey(60));
        g.drawRect(area, 0.5f);
        return;
    }
    // After repaintKey() the clip is about one key wide, so only that key and the neighbours it
    // touches are drawn again.
    const auto clip = g.getClipBounds().toFloat();
    // White keys go first because the black ones lie on top of them; the other order would paint
    // over the black keys.
    for (int i = 0; i < keys.whiteCount(); ++i)
    {
        const int note = keys.whiteNote(i);
        if (toRect(keys.keyRect(note), area.getPosition()).intersects(clip))
            drawKey(g, area, note);
    }
    for (int i = 0; i < keys.blackCount(); ++i)
    {
        const int note = keys.blackNote(i);
        if (keys.isBlackKeyDrawn(note) && toRect(keys.keyRect(note), area.getPosition()).intersects(clip))
            drawKey(g, area, note);
    }
}

void PianoKeyboard::drawKey(juce::Graphics& g, juce::Rectangle<float> area, int note) const
{
    const auto rect = toRect(keys.keyRect(note), area.getPosition());
    const bool black = KeyboardLayout::isBlackNote(note);
    // The note must be a MIDI note, as bitset::test() throws beyond its size; the callers pass
    // only notes taken from the layout.
    const bool isPressed = pressed.test(static_cast<std::size_t>(note));

    g.setColour(isPressed ? pressedColour(note) : TavoLookAndFeel::grey(18));
    g.fillRect(rect);
    g.setColour(isPressed ? colours.pressedBorder : TavoLookAndFeel::grey(black ? 130 : 60));
    // White keys: the border inside the edge; black keys: centred on it.
    g.drawRect(black ? rect.expanded(0.25f) : rect, 0.5f);

    // Multiples of 12 are the Cs, so the key of note 60 is labelled "C4" and its neighbours stay
    // blank.
    if (! black && note % 12 == 0)
    {
        g.setColour(TavoLookAndFeel::grey(100));
        g.setFont(TavoLookAndFeel::font(8.0f));
        const auto labelHeight = g.getCurrentFont().getHeight();
        g.drawText(noteName(note), rect.withTop(rect.getBottom() - 6.0f - labelHeight).withHeight(labelHeight),
                   juce::Justification::centredBottom, false);
    }
}

// The lambdas look at the public callback members when they fire, so the owner may set or replace
// those at any time, and one that is unset is skipped.
KeyboardPlayGesture::Callbacks PianoKeyboard::playCallbacks()
{
    return { [this](int note) {
                if (onNotePressed)
                    onNotePressed(static_cast<std::uint8_t>(note));
            },
             [this](int note) {
                 if (onNoteReleased)
                     onNoteReleased(static_cast<std::uint8_t>(note));
             } };
}

SplitLaneGesture::Callbacks PianoKeyboard::laneCallbacks()
{
    // The selected channel is looked up on each call: the owner may change the list while a drag runs.
    const auto selectedId = [this]() -> std::optional<Uuid> {
        // Handed out as a copy, so the id stays valid even when the callback makes the owner
        // replace the channel list.
        const int index = selectedIndex();
        return index < 0 ? std::nullopt : std::optional<Uuid>(channels[static_cast<std::size_t>(index)]->id);
    };
    return { [this, selectedId](int note) {
                // Limits the note to a byte before narrowing; the cast alone would turn 256 into
                // 0.
                if (const auto id = selectedId(); id && onSplitMinChanged)
                    onSplitMinChanged(*id, static_cast<std::uint8_t>(std::clamp(note, 0, 255)));
            },
             [this, selectedId](int note) {
                 if (const auto id = selectedId(); id && onSplitMaxChanged)
                     onSplitMaxChanged(*id, static_cast<std::uint8_t>(std::clamp(note, 0, 255)));
             },
             [this](int row) {
                 if (row >= 0 && row < static_cast<int>(channels.size()) && onSelectedChannelChanged)
                     onSelectedChannelChanged(channels[static_cast<std::size_t>(row)]->id);
             } };
}

void PianoKeyboard::mouseDown(const juce::MouseEvent& event)
{
    // Both areas take a press on any of their edges; the lanes take the line they share.
    const auto within = [p = event.position](juce::Rectangle<float> r) {
        return p.x >= r.getX() && p.x <= r.getRight() && p.y >= r.getY() && p.y <= r.getBottom();
    };
    if (within(laneArea()))
        gesture = Gesture::lanes;
    else if (within(keyArea()))
        gesture = Gesture::play;
    else
        gesture = Gesture::none;
    // The press itself is the first step of the gesture, so it takes effect without waiting for a
    // drag.
    moveGesture(event.position);
}

void PianoKeyboard::mouseDrag(const juce::MouseEvent& event)
{
    moveGesture(event.position);
}

// Positions are made relative to the area chosen on the press. They are not limited to it: a drag
// that leaves the area passes on negative or too large coordinates.
void PianoKeyboard::moveGesture(juce::Point<float> position)
{
    if (gesture == Gesture::play)
    {
        const auto area = keyArea();
        play.move(keys, position.x - area.getX(), position.y - area.getY(), playCallbacks());
    }
    else if (gesture == Gesture::lanes)
    {
        const auto area = laneArea();
        lanes.move(keys, static_cast<int>(channels.size()), selection(), position.x - area.getX(),
                   position.y - area.getY(), laneCallbacks());
    }
}

// The lanes need the release height, which picks the row to select when no handle was held. The
// gesture is cleared last, since it decides which of the two has to end.
void PianoKeyboard::mouseUp(const juce::MouseEvent& event)
{
    if (gesture == Gesture::play)
        play.end(playCallbacks());
    else if (gesture == Gesture::lanes)
        lanes.end(static_cast<int>(channels.size()), event.position.y - laneArea().getY(), laneCallbacks());
    gesture = Gesture::none;
}

} // namespace tavo
