#include "visuals/TavoVisualProjectionWindow.h"

#include "visuals/DisplayFullScreen.h"
#include "visuals/DisplayLayout.h"
#include "visuals/ProjectionPlacement.h"
#include "visuals/WindowFocusHints.h"

namespace tavo {

namespace {
constexpr int displayCheckMilliseconds = 1000;
constexpr int frameCheckMilliseconds = 100;
constexpr int frameLooks = 50; // then a window manager that reports no frame draws none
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

bool TavoVisualProjectionWindow::keyStateChanged(bool isKeyDown)
{
    if (! isKeyDown && onKeyReleased)
        onKeyReleased();
    return false;
}

void TavoVisualProjectionWindow::closeButtonPressed()
{
    setVisible(false);
}


std::optional<juce::BorderSize<int>> TavoVisualProjectionWindow::reportedFrame() const
{
    // JUCE keeps an empty frame from full screen until the window manager reports the one it draws again.
    if (auto* peer = getPeer())
        if (const auto border = peer->getFrameSizeIfPresent(); border && ! border->isEmpty())
            return *border;
    return std::nullopt;
}

void TavoVisualProjectionWindow::stopWaitingForTheFrame()
{
    if (! frameToPlace.has_value())
        return;
    frameToPlace.reset();
    startTimer(displayCheckMilliseconds);
}

void TavoVisualProjectionWindow::waitForTheFrame(FrameToPlace toPlace)
{
    stopWaitingForTheFrame();
    if (! DisplayFullScreen::isSupportedByWindowManager())
        return; // no window manager: no frame, the window is all there is
    // JUCE learns the frame from the window manager's messages but tells no one: look until it knows.
    frameToPlace = toPlace;
    startTimer(frameCheckMilliseconds);
}

void TavoVisualProjectionWindow::placeFrame(juce::Rectangle<int> frame)
{
    stopWaitingForTheFrame();
    if (const auto border = reportedFrame())
    {
        setBounds(border->subtractedFrom(frame));
        return;
    }
    setBounds(frame);
    waitForTheFrame({ frame, getBounds(), false });
}

void TavoVisualProjectionWindow::placeFrameOnceReported()
{
    const auto toPlace = *frameToPlace;
    auto* peer = getPeer();
    const bool stillInFullScreen = toPlace.afterFullScreen && peer != nullptr
                                   && DisplayFullScreen::isShownInFullScreen(peer->getNativeHandle());
    const auto border = stillInFullScreen ? std::nullopt : reportedFrame();
    if (! border.has_value())
    {
        if (++frameToPlace->looks < frameLooks)
            return;
        // None reported: a window manager that draws no frame, and the window itself is all there is.
        stopWaitingForTheFrame();
        if (toPlace.afterFullScreen && ! stillInFullScreen)
            setBounds(toPlace.frame);
        return;
    }
    stopWaitingForTheFrame();
    // A window manager that frames a window keeps either the window where it was or (openbox) the frame's corner
    // there, which moves the window in by the frame; anything else is the player's doing, and stays. Out of full
    // screen, where the window manager has just put it is its own doing.
    const auto now = getBounds();
    if (toPlace.afterFullScreen || now == toPlace.placed
        || now == toPlace.placed.translated(border->getLeft(), border->getTop()))
        setBounds(border->subtractedFrom(toPlace.frame));
}

void TavoVisualProjectionWindow::coverDisplay(juce::Rectangle<int> displayArea)
{
    stopWaitingForTheFrame();
    setBounds(displayArea);
    if (auto* peer = getPeer())
        DisplayFullScreen::request(peer->getNativeHandle(), true);
}

void TavoVisualProjectionWindow::toggleFullScreen()
{
    if (fullScreen)
    {
        fullScreen = false;
        auto* peer = getPeer();
        if (peer == nullptr || ! DisplayFullScreen::isSupportedByWindowManager())
        {
            placeFrame(frameBeforeFullScreen);
            return;
        }
        // Placed before the window manager has left full screen, the frame could be moved again by it, to where
        // it kept the window before.
        DisplayFullScreen::request(peer->getNativeHandle(), false);
        waitForTheFrame({ frameBeforeFullScreen, getBounds(), true });
        return;
    }
    const auto displays = ProjectionPlacement::currentDisplays();
    auto display = ProjectionPlacement::displayUnder(getScreenBounds(), displays);
    if (! display.has_value())
        display = ProjectionPlacement::mainDisplay(displays);
    if (! display.has_value())
        return; // no display at all: nothing to cover
    if (frameToPlace.has_value())
        frameBeforeFullScreen = frameToPlace->frame;
    else if (const auto border = reportedFrame())
        frameBeforeFullScreen = border->addedTo(getBounds());
    else
        frameBeforeFullScreen = getBounds();
    fullScreen = true;
    placed = true;
    coverDisplay(display->totalArea);
}

void TavoVisualProjectionWindow::placeOn(juce::Rectangle<int> visibleArea)
{
    placed = true;
    if (! fullScreen)
    {
        placeFrame(visibleArea);
        return;
    }
    const auto displays = ProjectionPlacement::currentDisplays();
    const auto display = ProjectionPlacement::displayUnder(visibleArea, displays);
    frameBeforeFullScreen = visibleArea;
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
                                                                                   frameBeforeFullScreen, displays))
            frameBeforeFullScreen = main->userArea;
        coverDisplay(*target);
    }
    else
        placeFrame(*target);
}

void TavoVisualProjectionWindow::timerCallback()
{
    if (frameToPlace.has_value())
        placeFrameOnceReported();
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
