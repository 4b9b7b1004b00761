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
    if (raw > peak.get())
        peak = raw;
}

} // namespace

SummitLevelMeter::SummitLevelMeter(SummitMeterClock& meterClock, std::shared_ptr<AudioChannel> meteredChannel,
                                   std::vector<std::shared_ptr<AudioChannel>> aggregate, Settings meterSettings)
    : clock(meterClock), channel(std::move(meteredChannel)), aggregateChannels(std::move(aggregate)),
      settings(meterSettings)
{
    setSize(static_cast<int>(std::ceil(frameWidth())), static_cast<int>(std::ceil(settings.height)));
    setOpaque(false);
}

SummitLevelMeter::SummitLevelMeter(SummitMeterClock& meterClock, std::shared_ptr<AudioChannel> meteredChannel)
    : SummitLevelMeter(meterClock, std::move(meteredChannel), {}, Settings {})
{
}

SummitLevelMeter::~SummitLevelMeter()
{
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

void SummitLevelMeter::updateRegistration()
{
    if (isShowing())
    {
        if (! clock.contains(this))
        {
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
    sample();
    for (auto& side : sides)
        MeterBallistics::animate(side, settings.peakHoldEnabled, settings.refreshRate);
    repaintIfChanged();
}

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
    const auto frame = juce::Rectangle<float>(static_cast<float>(frameWidth()), static_cast<float>(settings.height));
    g.setColour(TavoLookAndFeel::grey(18));
    g.fillRect(frame);

    const auto lane = static_cast<float>(settings.laneWidth);
    drawLane(g, 1.0f, sides[0]);
    drawLane(g, 1.0f + lane + 1.5f, sides[1]);

    g.setColour(TavoLookAndFeel::grey(40));
    g.drawRect(frame, 0.5f);
}

void SummitLevelMeter::drawLane(juce::Graphics& g, float x, const MeterBallistics::Side& side) const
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
        const bool lit = MeterBallistics::isLit(i, n, side.displayed);
        const auto colour = zoneColour(MeterBallistics::zone(i, n)).withAlpha(lit ? 0.95f : 0.13f);
        if (colour != runColour && ! run.isEmpty())
        {
            g.setColour(runColour);
            g.fillPath(run);
            run.clear();
        }
        runColour = colour;
        run.addRoundedRectangle(x, bottom - segment, laneWidth, segment, 0.8f);
    }
    g.setColour(runColour);
    g.fillPath(run);

    if (settings.peakHoldEnabled && side.hold > MeterBallistics::holdDrawThreshold)
    {
        const float bottom = height - static_cast<float>(std::min(side.hold, 1.0)) * height;
        g.setColour(juce::Colours::white.withAlpha(0.92f));
        g.fillRect(x + laneWidth / 2.0f - (laneWidth + 1.0f) / 2.0f, bottom - 1.6f, laneWidth + 1.0f, 1.6f);
    }
}

} // namespace tavo
