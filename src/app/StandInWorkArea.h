#pragma once

#include "controls/PianoKeyboard.h"
#include "model/Observable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tavo {

class ContentViewModel;

// What the right column shows until the work area exists: the on-screen keyboard (its keys play through the
// engine, its lanes select a strip and move its split), and one card per strip with its colour, name and
// status; a click on a card selects the strip. The cards are made again whenever the strip list changes.
// Thread: message thread only.
class StandInWorkArea final : public juce::Component
{
public:
    static constexpr int stripWidth = 150;
    static constexpr int stripSpacing = 8;

    explicit StandInWorkArea(ContentViewModel& model);
    ~StandInWorkArea() override;

    PianoKeyboard& keyboard() { return *keys; }
    int stripCount() const { return static_cast<int>(strips.size()); }

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    class StripCard;

    void rebuildStrips();

    ContentViewModel& model;
    std::unique_ptr<PianoKeyboard> keys;
    std::vector<std::unique_ptr<StripCard>> strips;
    std::vector<Subscription> subscriptions;
};

} // namespace tavo
