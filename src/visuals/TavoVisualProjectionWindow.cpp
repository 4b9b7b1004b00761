#include "visuals/TavoVisualProjectionWindow.h"

#include "visuals/DisplayFullScreen.h"
#include "visuals/DisplayLayout.h"
#include "visuals/ProjectionPlacement.h"
#include "visuals/WindowFocusHints.h"

namespace tavo {

namespace {
constexpr int displayCheckMilliseconds = 1000;
}

TavoVisualProjectionWindow::TavoVisualProjectionWindow(const juce::String& title)
    : juce::DocumentWindow(title, juce::Colours::black,
                           juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton, false)
{
    setWantsKeyboardFocus(false);
    setUsingNativeTitleBar(true);
    setResizable(true, false);
    setResizeLimits(TavoVisualProjectionView::minimumWidth, TavoVisualProjectionView::minimumHeight, 1 << 16, 1 << 16);
    // Put on the desktop once its look is settled: JUCE remakes a window that is on the desktop when its title bar
    // or resizing changes, and brings it to the front active, which shows it and gives it the keyboard.
    addToDesktop();
    startTimer(displayCheckMilliseconds);
}

TavoVisualProjectionWindow::~TavoVisualProjectionWindow()
{
    stopTimer();
    clearContentComponent();
}

TavoVisualProjectionView* TavoVisualProjectionWindow::projectionView() const
{
    return dynamic_cast<TavoVisualProjectionView*>(getContentComponent());
}

void TavoVisualProjectionWindow::setProjectionView(std::unique_ptr<TavoVisualProjectionView> view)
{
    const auto bounds = getBounds();
    setContentOwned(view.release(), false);
    if (! bounds.isEmpty())
        setBounds(bounds); // a new content never moves or resizes the window
}

void TavoVisualProjectionWindow::showWithoutTakingTheKeyboard()
{
    auto* peer = getPeer();
    if (isVisible())
    {
        if (peer != nullptr)
            WindowFocusHints::raiseWithoutFocus(peer->getNativeHandle());
        return;
    }
    if (peer != nullptr)
    {
        WindowFocusHints::doNotFocusWhenMapped(peer->getNativeHandle());
        // A window manager forgets a hidden window's full screen: a window shown in full screen states it again.
        if (fullScreen)
            DisplayFullScreen::request(peer->getNativeHandle(), true);
    }
    setVisible(true);
}

int TavoVisualProjectionWindow::getDesktopWindowStyleFlags() const
{
    // The flag keeps JUCE from activating the window each time it shows; keys that reach it are still heard.
    return juce::DocumentWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses;
}

bool TavoVisualProjectionWindow::keyPressed(const juce::KeyPress& key)
{
    return onKeyNoControlUsed && onKeyNoControlUsed(key);
}

void TavoVisualProjectionWindow::closeButtonPressed()
{
    setVisible(false);
}


void TavoVisualProjectionWindow::setFrameBounds(juce::Rectangle<int> frame)
{
    // With a window manager's title bar the frame is larger than the window's own bounds.
    if (auto* peer = getPeer())
        if (const auto border = peer->getFrameSizeIfPresent())
            frame = border->subtractedFrom(frame);
    setBounds(frame);
}

void TavoVisualProjectionWindow::coverDisplay(juce::Rectangle<int> displayArea)
{
    setBounds(displayArea);
    if (auto* peer = getPeer())
        DisplayFullScreen::request(peer->getNativeHandle(), true);
}

void TavoVisualProjectionWindow::toggleFullScreen()
{
    if (fullScreen)
    {
        fullScreen = false;
        if (auto* peer = getPeer())
            DisplayFullScreen::request(peer->getNativeHandle(), false);
        setBounds(boundsBeforeFullScreen);
        return;
    }
    const auto displays = ProjectionPlacement::currentDisplays();
    auto display = ProjectionPlacement::displayUnder(getScreenBounds(), displays);
    if (! display.has_value())
        display = ProjectionPlacement::mainDisplay(displays);
    if (! display.has_value())
        return; // no display at all: nothing to cover
    boundsBeforeFullScreen = getBounds();
    fullScreen = true;
    placed = true;
    coverDisplay(display->totalArea);
}

void TavoVisualProjectionWindow::placeOn(juce::Rectangle<int> visibleArea)
{
    placed = true;
    if (! fullScreen)
    {
        setFrameBounds(visibleArea);
        return;
    }
    const auto displays = ProjectionPlacement::currentDisplays();
    const auto display = ProjectionPlacement::displayUnder(visibleArea, displays);
    boundsBeforeFullScreen = visibleArea;
    coverDisplay(display.has_value() ? display->totalArea : visibleArea);
}

void TavoVisualProjectionWindow::followDisplays()
{
    const auto displays = ProjectionPlacement::currentDisplays();
    const auto target = ProjectionPlacement::rehome(getScreenBounds(), fullScreen, displays);
    if (! target.has_value())
        return;
    if (fullScreen)
    {
        if (const auto main = ProjectionPlacement::mainDisplay(displays); main.has_value()
                                                                          && ! ProjectionPlacement::displayUnder(
                                                                                   boundsBeforeFullScreen, displays))
            boundsBeforeFullScreen = main->userArea;
        coverDisplay(*target);
    }
    else
        setFrameBounds(*target);
}

void TavoVisualProjectionWindow::timerCallback()
{
    if (! isVisible())
        return;
    // JUCE does not watch for displays coming and going on Linux: when the layout changed, it reads them
    // again. Its list is its own (not const), only handed out as const.
    if (auto layout = DisplayLayout::signature(); layout != lastLayout)
    {
        lastLayout = std::move(layout);
        const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()).refresh();
    }
    followDisplays();
}

} // namespace tavo
