#pragma once

#include "controls/Binding.h"
#include "controls/KeyboardLayout.h"
#include "controls/KeyboardPlayGesture.h"
#include "controls/SplitLaneGesture.h"
#include "model/Uuid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tavo {

class AudioChannel;

// The on-screen keyboard of the work area: the song's key range (85 points high, shorter down to 40 when the
// view is given less, white keys 12 to 35 wide, left-aligned), sounding keys painted in the colour of the first channel whose range holds them, and one
// split lane per channel above the keys, where the selected channel's two handles drag its lowest and
// highest note and a click selects a lane's channel. It changes no model itself: every action leaves
// through one of its five callbacks and the owner updates the state it then redraws from. Start note and
// key count (bytes from the setlist file) are limited to the MIDI notes when used: keys above 127 are not
// drawn and never played.
// Thread: message thread only.
class PianoKeyboard final : public juce::Component
{
public:
    struct Colours
    {
        juce::Colour whitePressed; // a pressed white key no channel claims
        juce::Colour blackPressed; // a pressed black key no channel claims
        juce::Colour pressedBorder;
    };

    PianoKeyboard(Binding<std::uint8_t> startNote, Binding<std::uint8_t> keyCount,
                  Binding<std::set<std::uint8_t>> pressedNotes, Binding<std::optional<Uuid>> selectedChannelId,
                  Colours colours);
    ~PianoKeyboard() override;

    // The song's channels in strip order: one lane each. Their key ranges and colours are followed.
    void setChannels(std::vector<std::shared_ptr<AudioChannel>> channels);

    std::function<void(const Uuid&)> onSelectedChannelChanged;
    std::function<void(const Uuid&, std::uint8_t)> onSplitMinChanged;
    std::function<void(const Uuid&, std::uint8_t)> onSplitMaxChanged;
    std::function<void(std::uint8_t)> onNotePressed;
    std::function<void(std::uint8_t)> onNoteReleased;

    // Lane height + 85: the height the keyboard needs.
    int preferredHeight() const;
    // Lane height + 40: the least it can do with (its keys then as short as they get).
    int minimumHeight() const;
    const KeyboardLayout& layout() const { return keys; }
    juce::Rectangle<float> laneArea() const;
    juce::Rectangle<float> keyArea() const;
    std::optional<std::uint8_t> activeNote() const;

    // The colour a pressed note is painted in.
    juce::Colour pressedColour(int note) const;

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    enum class Gesture
    {
        none,
        play,
        lanes,
    };

    int laneHeight() const;
    void rebuildLayout();
    void followPressedNotes();
    void followChannels();
    void drawLanes(juce::Graphics& g, juce::Rectangle<float> area) const;
    void drawKeys(juce::Graphics& g, juce::Rectangle<float> area) const;
    void drawKey(juce::Graphics& g, juce::Rectangle<float> area, int note) const;
    std::optional<SplitLaneGesture::Selection> selection() const;
    int selectedIndex() const;
    void moveGesture(juce::Point<float> position);
    KeyboardPlayGesture::Callbacks playCallbacks();
    SplitLaneGesture::Callbacks laneCallbacks();
    void repaintKey(int note);

    Binding<std::uint8_t> startNote;
    Binding<std::uint8_t> keyCount;
    Binding<std::set<std::uint8_t>> pressedNotes;
    Binding<std::optional<Uuid>> selectedChannelId;
    Colours colours;
    std::vector<std::shared_ptr<AudioChannel>> channels;

    KeyboardLayout keys;
    std::bitset<KeyboardLayout::midiNoteCount> pressed; // what is drawn pressed, refreshed on each change
    KeyboardPlayGesture play;
    SplitLaneGesture lanes;
    Gesture gesture = Gesture::none;

    std::vector<Subscription> follows;
    std::vector<Subscription> channelFollows;
};

} // namespace tavo
