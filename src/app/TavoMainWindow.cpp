#include "app/TavoMainWindow.h"

namespace tavo {

namespace {
const juce::Colour backgroundColour { 0xff141414 };

juce::Rectangle<int> initialBounds()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return { 0, 0, 1440, 900 };
}
} // namespace

TavoMainWindow::TavoMainWindow()
    : juce::DocumentWindow("TAVO", backgroundColour, juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar(true);
    setResizable(true, false);
    setResizeLimits(minimumWidth, minimumHeight, 1 << 16, 1 << 16);
    setBounds(initialBounds());
    setVisible(true);
}

void TavoMainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

} // namespace tavo
