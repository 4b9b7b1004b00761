/*
 * Draws the editor state as a waveform strip and turns mouse drags into new entry and exit times.
 * Painting reads the state directly, except for the beat grid, which is rebuilt whenever the state
 * reports a change. A drag chooses its marker on the first step, keeps it until the mouse is
 * released, and reports each step through onRangeChanged after the time is written. Drawing and
 * dragging share one time axis, so a marker lands under the pointer unless it is snapped or
 * limited.
 */
#include "strips/PlaybackWaveformView.h"

#include "controls/TavoLookAndFeel.h"
#include "strips/PlaybackEditorState.h"
#include "strips/PlaybackWaveformGeometry.h"

#include <algorithm>

namespace tavo {

namespace {
using Geometry = PlaybackWaveformGeometry;
}

PlaybackWaveformView::PlaybackWaveformView(PlaybackEditorState& editorState, std::uint32_t tempo, juce::Colour colour,
                                           juce::String entry, juce::String exit)
    : state(editorState), tempoBpm(tempo), accent(colour), entryLabel(std::move(entry)), exitLabel(std::move(exit))
{
    // Every state change rebuilds the grid before the repaint, because the lines depend on the
    // entry, the duration and the tempo.
    const auto refresh = [this] {
        grid = Geometry::beatGridTimes(state.startTime, axis(), tempoBpm);
        repaint();
    };
    stateFollow = state.changed.subscribe(refresh);
    // The subscription covers later changes; this call makes the grid for the state as it is now.
    refresh();
}

double PlaybackWaveformView::axis() const
{
    // At least 0.001 s, so a state with no duration still has an axis to draw and drag on.
    return Geometry::axisDuration(state.duration);
}

float PlaybackWaveformView::xForTime(double time) const
{
    return static_cast<float>(Geometry::xForTime(time, getWidth(), axis()));
}

void PlaybackWaveformView::paint(juce::Graphics& g)
{
    const float height = static_cast<float>(getHeight());
    const float width = std::max(static_cast<float>(getWidth()), 1.0f);

    // Bars: one capsule per peak, spacing 1, inside 10 / 15 of padding.
    const auto& peaks = state.waveformPeaks.get();
    // Without peaks only the bars are left out, and the bar width below never divides by zero.
    if (! peaks.empty())
    {
        const auto area = juce::Rectangle<float>(10.0f, 15.0f, std::max(width - 20.0f, 1.0f), std::max(height - 30.0f, 0.0f));
        const float count = static_cast<float>(peaks.size());
        // Bars share what the gaps of 1 leave: 100 peaks in a strip 620 wide get (600 − 99) / 100
        // = 5.01 each.
        const float barWidth = std::max((area.getWidth() - (count - 1.0f)) / count, 0.25f);
        g.setColour(TavoLookAndFeel::grey(105));
        for (std::size_t i = 0; i < peaks.size(); ++i)
        {
            // Silence still shows as a bar 2 high, centred on the middle line.
            const float barHeight = std::max((height - 30.0f) * peaks[i], 2.0f);
            const auto bar = juce::Rectangle<float>(area.getX() + static_cast<float>(i) * (barWidth + 1.0f),
                                                    height / 2.0f - barHeight / 2.0f, barWidth, barHeight);
            g.fillRoundedRectangle(bar, std::min(barWidth, barHeight) / 2.0f);
        }
    }

    // The beat grid from the entry.
    for (std::size_t i = 0; i < grid.size(); ++i)
    {
        const bool thick = Geometry::isThickGridLine(i);
        g.setColour(accent.withAlpha(thick ? 0.34f : 0.18f));
        g.fillRect(juce::Rectangle<float>(xForTime(grid[i]), 0.0f, thick ? 1.5f : 1.0f, height));
    }

    // The range, the playhead, the markers.
    const float entryX = xForTime(state.startTime);
    const float exitX = xForTime(state.endTime);
    g.setColour(accent.withAlpha(0.18f));
    // At least 2 wide, so the range stays visible when both markers share an x.
    g.fillRect(juce::Rectangle<float>(entryX, 0.0f, std::max(exitX - entryX, 2.0f), height));

    const float playheadX = xForTime(state.playheadTime);
    g.setColour(juce::Colours::black.withAlpha(0.3f));
    // Drawn under the white line and 1 wider on both sides, so the playhead stands out against
    // pale bars.
    g.fillRect(juce::Rectangle<float>(playheadX - 1.0f, 0.0f, 4.0f, height));
    g.setColour(juce::Colours::white.withAlpha(0.95f));
    g.fillRect(juce::Rectangle<float>(playheadX, 0.0f, 2.0f, height));

    // Markers close together set their labels side by side, so both show whole.
    const auto [entryChipX, exitChipX] = Geometry::labelChipLefts(entryX, chipWidth(entryLabel), exitX,
                                                                  chipWidth(exitLabel), static_cast<double>(getWidth()));
    // The markers come last and cover the playhead; where the two overlap, the exit lies on top.
    drawMarker(g, entryLabel, entryX, static_cast<float>(entryChipX));
    drawMarker(g, exitLabel, exitX, static_cast<float>(exitChipX));
}

float PlaybackWaveformView::chipWidth(const juce::String& label)
{
    // The 10 extra leaves 5 on either side of the centred text. Placement and drawing both use
    // this width, so they agree.
    return labelFont().getStringWidthFloat(label) + 10.0f;
}

juce::Font PlaybackWaveformView::labelFont()
{
    return TavoLookAndFeel::font(8.0f, TavoLookAndFeel::Weight::bold);
}

void PlaybackWaveformView::drawMarker(juce::Graphics& g, const juce::String& label, float x, float chipX) const
{
    const float height = static_cast<float>(getHeight());
    const auto font = labelFont();
    // The 42-wide column is centred on (x, height / 2): gap 6, chip 14, stem height − 24, handle 14.
    float y = height / 2.0f - (6.0f + 14.0f + (height - 24.0f) + 14.0f) / 2.0f + 6.0f;
    // The height cancels out of y, so the chip's top is at 1 in any strip: a height of 100 gives
    // 50 − 55 + 6.
    const auto chip = juce::Rectangle<float>(chipX, y, chipWidth(label), 14.0f);
    g.setColour(accent);
    g.fillRoundedRectangle(chip, 3.0f);
    g.setColour(juce::Colours::black);
    g.setFont(font);
    g.drawText(label, chip, juce::Justification::centred, false);
    y += 14.0f;
    g.setColour(accent);
    // The stem and handle stay on the marker's true x, even when the chip has been shifted aside.
    g.fillRoundedRectangle(juce::Rectangle<float>(x - 2.5f, y, 5.0f, std::max(height - 24.0f, 0.0f)), 2.0f);
    y += std::max(height - 24.0f, 0.0f);
    const auto handle = juce::Rectangle<float>(x - 7.0f, y, 14.0f, 14.0f);
    g.fillEllipse(handle);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.drawEllipse(handle.reduced(0.5f), 1.0f);
}

void PlaybackWaveformView::dragStep(float x, float startX)
{
    const double width = std::max(static_cast<double>(getWidth()), 1.0);
    // Decided once from where the drag began, so dragging one marker across the other does not
    // switch markers.
    if (! dragIsStart)
        dragIsStart = Geometry::dragTakesEntry(startX, xForTime(state.startTime), xForTime(state.endTime));
    const double time = Geometry::timeForX(x, width, axis());
    // The entry is stored unsnapped and may pass the exit here; the listener below is told which
    // one moved so it can reconcile them.
    if (*dragIsStart)
        state.startTime = time;
    else
        state.endTime = Geometry::snapExitToBeat(time, state.startTime, axis(), tempoBpm);
    if (onRangeChanged)
        onRangeChanged(*dragIsStart);
}

void PlaybackWaveformView::mouseDown(const juce::MouseEvent& event)
{
    // Pressing already counts as a step, so a click without movement moves the nearer marker.
    dragStep(event.position.x, event.mouseDownPosition.x);
}

void PlaybackWaveformView::mouseDrag(const juce::MouseEvent& event)
{
    dragStep(event.position.x, event.mouseDownPosition.x);
}

void PlaybackWaveformView::mouseUp(const juce::MouseEvent&)
{
    // Forgets the choice, so the next press picks its marker afresh.
    dragIsStart.reset();
}

} // namespace tavo
