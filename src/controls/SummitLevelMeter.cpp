/*
 * Shows a channel's two levels as segmented lanes with optional peak hold marks. While it is
 * showing, the meter is registered with the shared clock, and each tick samples the peaks,
 * animates both sides and asks for a repaint only if the visible result changed. paint() puts the
 * picture together from an unlit and a lit frame, while paintWithoutPictures() draws the same
 * state directly. The displayed peaks are kept in the channel and not in the meter, so meters of
 * one channel share them.
 */
#include "controls/SummitLevelMeter.h"

#include "controls/TavoLookAndFeel.h"
#include "engine/AudioChannel.h"

#include <algorithm>
#include <cmath>

namespace tavo {

namespace {

juce::Colour zoneColour(MeterBallistics::Zone zone)
{
    switch (zone)
    {
    case MeterBallistics::Zone::red: return TavoLookAndFeel::rgb(240, 70, 60);
    case MeterBallistics::Zone::amber: return TavoLookAndFeel::rgb(250, 198, 70);
    case MeterBallistics::Zone::green: return TavoLookAndFeel::rgb(105, 220, 120);
    }
    return TavoLookAndFeel::rgb(105, 220, 120);
}

// Raises a displayed peak, publishing only when it changes.
void raise(Observable<float>& peak, float raw)
{
    // A NaN reading compares false and leaves the peak as it is.
    if (raw > peak.get())
        peak = raw;
}

} // namespace

SummitLevelMeter::SummitLevelMeter(SummitMeterClock& meterClock, std::shared_ptr<AudioChannel> meteredChannel,
                                   std::vector<std::shared_ptr<AudioChannel>> aggregate, Settings meterSettings)
    : clock(meterClock), channel(std::move(meteredChannel)), aggregateChannels(std::move(aggregate)),
      settings(meterSettings)
{
    // Rounded up, so a fractional frame keeps its right and bottom edges; the strip this may leave
    // uncovered is why the component is not opaque.
    setSize(static_cast<int>(std::ceil(frameWidth())), static_cast<int>(std::ceil(settings.height)));
    setOpaque(false);
}

SummitLevelMeter::SummitLevelMeter(SummitMeterClock& meterClock, std::shared_ptr<AudioChannel> meteredChannel)
    : SummitLevelMeter(meterClock, std::move(meteredChannel), {}, Settings {})
{
}

SummitLevelMeter::~SummitLevelMeter()
{
    // The clock holds a callback that captures this, so it has to be removed before the meter is
    // gone.
    clock.remove(this);
}

void SummitLevelMeter::visibilityChanged()
{
    updateRegistration();
}

void SummitLevelMeter::parentHierarchyChanged()
{
    updateRegistration();
}

// Runs on every change of visibility or parents. The contains() check keeps a meter that is
// already registered from being added again.
void SummitLevelMeter::updateRegistration()
{
    if (isShowing())
    {
        if (! clock.contains(this))
        {
            // Only the first showing samples at once, ahead of the first tick; a meter shown again
            // waits for the clock.
            if (! shownOnce)
            {
                shownOnce = true;
                sample();
            }
            clock.add(this, [this] { tick(); });
        }
    }
    else
    {
        clock.remove(this);
    }
}

std::pair<float, float> SummitLevelMeter::aggregate() const
{
    if (aggregateChannels.empty() || channel == nullptr || channel->mute.get())
        return { 0.0f, 0.0f };
    const float gain = MeterBallistics::aggregateGain(channel->volume.get(), false);
    float sumL = 0.0f;
    float sumR = 0.0f;
    // Peaks are added up, not compared: 0.3 and 0.4 at a gain of 1 give 0.7.
    for (const auto& c : aggregateChannels)
    {
        sumL += c->peakL.get();
        sumR += c->peakR.get();
    }
    return { gain * sumL, gain * sumR };
}

void SummitLevelMeter::sample()
{
    float levelL = settings.leftPeak;
    float levelR = settings.rightPeak;
    if (channel != nullptr)
    {
        const auto [rawL, rawR] = channel->takeRawMeterPeaks();
        // Raw peaks go into the channel first and the level is read back from there, so a higher
        // peak that is still displayed wins over a lower new one. The aggregate raises only this
        // meter's level and is not written to the channel.
        raise(channel->peakL, rawL);
        raise(channel->peakR, rawR);
        const auto [aggregateL, aggregateR] = aggregate();
        levelL = std::max(channel->peakL.get(), aggregateL);
        levelR = std::max(channel->peakR.get(), aggregateR);
    }
    MeterBallistics::stabilise(sides[0], MeterBallistics::scale(levelL, settings.meterCalibrationDecibels));
    MeterBallistics::stabilise(sides[1], MeterBallistics::scale(levelR, settings.meterCalibrationDecibels));
}

void SummitLevelMeter::tick()
{
    // Sampling comes first, so the animation step works on this tick's levels.
    sample();
    for (auto& side : sides)
        MeterBallistics::animate(side, settings.peakHoldEnabled, settings.refreshRate);
    repaintIfChanged();
}

// Reduces the state to what can be seen: lit counts, and hold positions in quarter points, with -1
// for no mark. At height 100 a hold of 0.5 gives 200, and 0.501 gives 200 as well, so that move
// causes no repaint.
SummitLevelMeter::Look SummitLevelMeter::currentLook() const
{
    const auto holdPosition = [this](const MeterBallistics::Side& side) {
        if (! settings.peakHoldEnabled || side.hold <= MeterBallistics::holdDrawThreshold)
            return -1;
        return static_cast<int>(std::lround(std::min(side.hold, 1.0) * settings.height * 4.0));
    };
    return { MeterBallistics::litSegmentCount(settings.segmentCount, sides[0].displayed),
             MeterBallistics::litSegmentCount(settings.segmentCount, sides[1].displayed), holdPosition(sides[0]),
             holdPosition(sides[1]) };
}

void SummitLevelMeter::repaintIfChanged()
{
    const auto look = currentLook();
    if (look == painted)
        return;
    painted = look;
    ++repaints;
    repaint();
}

void SummitLevelMeter::paint(juce::Graphics& g)
{
    // Each pixel is copied whole from one of two pictures, the frame all unlit or all lit. The lit part of each lane
    // is cut, in device pixels, between the lanes and through the middle of the one-point gap above its highest lit
    // segment.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Point<int> size { getWidth(), getHeight() };
    const int n = settings.segmentCount;
    const auto& unlit = unlitFrame.pictureAt(scale, size, {}, [this](juce::Graphics& pg, juce::Rectangle<int>) { drawFrame(pg, 0, 0); });
    const auto& lit = litFrame.pictureAt(scale, size, {}, [this, n](juce::Graphics& pg, juce::Rectangle<int>) { drawFrame(pg, n, n); });

    // The middle of the 1.5 wide space between the lanes: with lanes 5 wide at scale 1 it is 6.75,
    // so the cut falls at pixel 7.
    const int between = juce::roundToInt((1.0 + settings.laneWidth + 0.75) * scale);
    const double segment = MeterBallistics::segmentHeight(settings.height, n);
    const auto bounds = unlit.getBounds();
    for (int i = 0; i < 2; ++i)
    {
        const int litCount = MeterBallistics::litSegmentCount(n, sides[i].displayed);
        // At height 100 with segments 4 high, 10 lit ones reach up to y 51 and the next starts at
        // 50; the cut at 50.5 is pixel 101 at scale 2. None lit puts the cut at the bottom, all
        // lit at the top, so the border comes from one picture.
        const int top = litCount == 0   ? bounds.getHeight()
                        : litCount >= n ? 0
                                        : juce::roundToInt((settings.height - litCount * (segment + 1.0) + 0.5) * scale);
        const auto columns = i == 0 ? bounds.withRight(between) : bounds.withLeft(between);
        // Both parts meet at the same pixel row, so no pixel is left out or drawn twice.
        copyPart(g, unlit, columns.withBottom(top), scale);
        copyPart(g, lit, columns.withTop(top), scale);
    }

    // The hold marks move independently of the segments, so they are drawn over the copied
    // pictures and are not part of them.
    drawHold(g, 1.0f, sides[0]);
    drawHold(g, 1.0f + static_cast<float>(settings.laneWidth) + 1.5f, sides[1]);
}

void SummitLevelMeter::copyPart(juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> pixels, float scale)
{
    // Happens when a lane is fully lit or fully unlit, as one of its two parts then has no rows.
    if (pixels.isEmpty())
        return;
    // The offset is applied in device pixels and the scale divided out afterwards, so each picture
    // pixel lands on one device pixel.
    g.drawImageTransformed(picture.getClippedImage(pixels),
                           juce::AffineTransform::translation(static_cast<float>(pixels.getX()), static_cast<float>(pixels.getY()))
                               .scaled(1.0f / scale));
}

void SummitLevelMeter::paintWithoutPictures(juce::Graphics& g) const
{
    drawFrame(g, MeterBallistics::litSegmentCount(settings.segmentCount, sides[0].displayed),
              MeterBallistics::litSegmentCount(settings.segmentCount, sides[1].displayed));
    drawHold(g, 1.0f, sides[0]);
    drawHold(g, 1.0f + static_cast<float>(settings.laneWidth) + 1.5f, sides[1]);
}

void SummitLevelMeter::drawFrame(juce::Graphics& g, int litLeft, int litRight) const
{
    const auto frame = juce::Rectangle<float>(static_cast<float>(frameWidth()), static_cast<float>(settings.height));
    g.setColour(TavoLookAndFeel::grey(18));
    g.fillRect(frame);

    const auto lane = static_cast<float>(settings.laneWidth);
    drawLane(g, 1.0f, litLeft);
    // paint() relies on these same lane positions for its cut between the lanes and for the hold
    // marks; they have to change together.
    drawLane(g, 1.0f + lane + 1.5f, litRight);

    g.setColour(TavoLookAndFeel::grey(40));
    g.drawRect(frame, 0.5f);
}

void SummitLevelMeter::drawLane(juce::Graphics& g, float x, int lit) const
{
    const int n = settings.segmentCount;
    const auto laneWidth = static_cast<float>(settings.laneWidth);
    const auto height = static_cast<float>(settings.height);
    const auto segment = static_cast<float>(MeterBallistics::segmentHeight(settings.height, n));
    // Neighbouring segments of one colour are filled as one path: a fill per colour rather than per segment.
    juce::Path run;
    juce::Colour runColour;
    for (int i = 0; i < n; ++i)
    {
        const float bottom = height - static_cast<float>(i) * (segment + 1.0f);
        const auto colour = zoneColour(MeterBallistics::zone(i, n)).withAlpha(i < lit ? 0.95f : 0.13f);
        // A new zone, or the step from lit to unlit, ends the run, which is filled in its own
        // colour before the next one begins.
        if (colour != runColour && ! run.isEmpty())
        {
            g.setColour(runColour);
            g.fillPath(run);
            run.clear();
        }
        runColour = colour;
        run.addRoundedRectangle(x, bottom - segment, laneWidth, segment, 0.8f);
    }
    // Fills the last run, which no change of colour has ended.
    g.setColour(runColour);
    g.fillPath(run);
}

void SummitLevelMeter::drawHold(juce::Graphics& g, float x, const MeterBallistics::Side& side) const
{
    // The same condition as in currentLook(); if the two differed, a mark could appear or vanish
    // without a repaint being asked for.
    if (! settings.peakHoldEnabled || side.hold <= MeterBallistics::holdDrawThreshold)
        return;
    const auto laneWidth = static_cast<float>(settings.laneWidth);
    const auto height = static_cast<float>(settings.height);
    // A hold above 1 is drawn as 1. At height 100 a hold of 0.5 gives a bottom of 50, and the mark
    // covers 48.4 to 50.
    const float bottom = height - static_cast<float>(std::min(side.hold, 1.0)) * height;
    g.setColour(juce::Colours::white.withAlpha(0.92f));
    // Centred on the lane and one point wider, so it sticks out by half a point on either side.
    g.fillRect(x + laneWidth / 2.0f - (laneWidth + 1.0f) / 2.0f, bottom - 1.6f, laneWidth + 1.0f, 1.6f);
}

} // namespace tavo
