#include "panels/WorkArea.h"

#include "controls/TavoLookAndFeel.h"
#include "panels/PanelStyle.h"

namespace tavo {

WorkArea::WorkArea(ContentViewModel& model, ChannelStripFactory factory)
    : keyboard(model), strips(model, std::move(factory))
{
    keyboard.onPreferredHeightChanged = [this] { resized(); };
    addAndMakeVisible(keyboard);
    addAndMakeVisible(strips);
    setSize(1200, minimumHeight());
}

WorkArea::WorkArea(ContentViewModel& model) : WorkArea(model, placeholderStripFactory(model)) {}

int WorkArea::minimumHeight() const
{
    return keyboard.preferredHeight() + 2 * panelMargin + 1 + strips.preferredHeight();
}

void WorkArea::paint(juce::Graphics& g)
{
    g.fillAll(TavoLookAndFeel::grey(20));
    PanelStyle::drawDivider(g, divider);
}

void WorkArea::resized()
{
    auto area = getLocalBounds();
    keyboard.setBounds(area.removeFromTop(keyboard.preferredHeight() + 2 * panelMargin).reduced(panelMargin));
    strips.setBounds(area.removeFromBottom(strips.preferredHeight()));
    divider = area.removeFromBottom(1);
}

} // namespace tavo
