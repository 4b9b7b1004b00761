#pragma once

#include "controls/CachedPicture.h"
#include "controls/MeterBallistics.h"
#include "controls/SummitMeterClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tavo {

class AudioChannel;

// The stereo segmented level meter of the channel and master strips: two columns of segments (green, amber,
// red) with a peak-hold line over each. On every tick of the shared meter clock it takes and clears the
// channel's raw peaks under the channel's meter lock (it is their only reader), raises the channel's
// displayed peaks, maps the level to the display scale and moves the stabiliser, the display and the hold.
// On the master strip it also folds in the displayed peaks of the aggregate channels, weighted by the
// master fader. It repaints only when what it draws changes. It samples while it is showing; the first
// time it shows it samples without animating.
// Thread: message thread only.
class SummitLevelMeter final : public juce::Component
{
public:
    struct Settings
    {
        float leftPeak = 0.0f;  // used only without a channel
        float rightPeak = 0.0f;
        double height = 100.0;
        double laneWidth = 3.5;
        int segmentCount = 22;
        bool peakHoldEnabled = true;
        double meterCalibrationDecibels = 0.0;
        double refreshRate = SummitMeterClock::defaultRate;
    };

    SummitLevelMeter(SummitMeterClock& clock, std::shared_ptr<AudioChannel> channel,
                     std::vector<std::shared_ptr<AudioChannel>> aggregateChannels, Settings settings);
    SummitLevelMeter(SummitMeterClock& clock, std::shared_ptr<AudioChannel> channel);
    ~SummitLevelMeter() override;

    // The frame's size: 2 × lane width + 3.5 wide, `height` high (10.5 × 100 with the strips' values).
    double frameWidth() const { return 2.0 * settings.laneWidth + 3.5; }

    // One tick of the clock: sample, then animate. sample() alone is what the first showing does.
    void tick();
    void sample();

    const MeterBallistics::Side& left() const { return sides[0]; }
    const MeterBallistics::Side& right() const { return sides[1]; }
    int repaintCount() const { return repaints; }

    void paint(juce::Graphics&) override;
    // What paint() draws, drawn directly rather than copied from the pictures (for tests and the benchmark).
    void paintWithoutPictures(juce::Graphics&) const;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    // What the columns show, in drawing units: a change of it asks for a repaint.
    struct Look
    {
        int litLeft = 0, litRight = 0;
        int holdLeft = -1, holdRight = -1; // hold line position in quarter points; -1 when not drawn
        friend bool operator==(const Look&, const Look&) = default;
    };

    Look currentLook() const;
    void repaintIfChanged();
    void updateRegistration();
    std::pair<float, float> aggregate() const;
    // The frame and its outline with the lowest `lit` segments of each lane lit.
    void drawFrame(juce::Graphics& g, int litLeft, int litRight) const;
    void drawLane(juce::Graphics& g, float x, int lit) const;
    void drawHold(juce::Graphics& g, float x, const MeterBallistics::Side& side) const;
    // Copies the given device pixels of a picture to the same place.
    static void copyPart(juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> pixels, float scale);

    SummitMeterClock& clock;
    const std::shared_ptr<AudioChannel> channel;
    const std::vector<std::shared_ptr<AudioChannel>> aggregateChannels;
    const Settings settings;
    MeterBallistics::Side sides[2];
    Look painted;
    bool shownOnce = false;
    int repaints = 0;
    // The frame all unlit and all lit, drawn once per size and pixel scale; a paint copies the lit part over.
    CachedPicture<> unlitFrame;
    CachedPicture<> litFrame;
};

} // namespace tavo
