/*
 * Stacks the keyboard panel above the channel strips and shares the column's height between them.
 * heightsFor does the arithmetic on plain numbers, resized turns its result into bounds and stores
 * the divider's place, and paint draws the divider there. When the keyboard panel reports a new
 * preferred height, the column is divided again at its present size.
 */
#include "panels/WorkArea.h"

#include "controls/TavoLookAndFeel.h"
#include "panels/PanelStyle.h"

#include <algorithm>

namespace tavo {

WorkArea::WorkArea(ContentViewModel& model, ChannelStripFactory factory)
    : keyboard(model), strips(model, std::move(factory))
{
    keyboard.onPreferredHeightChanged = [this] { resized(); };
    addAndMakeVisible(keyboard);
    addAndMakeVisible(strips);
    setSize(1200, preferredHeight());
}

WorkArea::WorkArea(ContentViewModel& model) : WorkArea(model, placeholderStripFactory(model)) {}

namespace {

constexpr int dividerHeight = 1;

} // namespace

// The keyboard gets what the strips leave, held between its two limits, so keyboardMinimum must
// not exceed keyboardPreferred (std::clamp needs ordered bounds). With 500 available, a keyboard
// of 120 to 200 and strips of 400, 25 is fixed, the remaining 75 is raised to 120, the strips get
// 355 and the space is 0. With 700 they get 200 and 400, and 75 is left between.
WorkArea::Heights WorkArea::heightsFor(int available, int keyboardPreferred, int keyboardMinimum, int stripsPreferred)
{
    const int fixed = 2 * panelMargin + dividerHeight;
    const int keyboardHeight = std::clamp(available - fixed - stripsPreferred, keyboardMinimum, keyboardPreferred);
    const int stripsHeight = std::clamp(available - fixed - keyboardHeight, 0, stripsPreferred);
    return { keyboardHeight, std::max(available - fixed - keyboardHeight - stripsHeight, 0), stripsHeight };
}

int WorkArea::preferredHeight() const
{
    return keyboard.preferredHeight() + 2 * panelMargin + dividerHeight + strips.preferredHeight();
}

void WorkArea::paint(juce::Graphics& g)
{
    g.fillAll(TavoLookAndFeel::grey(20));
    PanelStyle::drawDivider(g, divider);
}

void WorkArea::resized()
{
    auto area = getLocalBounds();
    const auto heights = heightsFor(area.getHeight(), keyboard.preferredHeight(), keyboard.minimumHeight(),
                                    strips.preferredHeight());
    keyboard.setBounds(area.removeFromTop(heights.keyboard + 2 * panelMargin).reduced(panelMargin));
    strips.setBounds(area.removeFromBottom(heights.strips));
    // Taken after the strips, so the divider lies directly on their top edge and any spare space
    // stays above it.
    divider = area.removeFromBottom(dividerHeight);
}

} // namespace tavo
