#include "app/TavoMainWindow.h"

#include "app/ContentView.h"
#include "app/DesktopWorkArea.h"
#include "app/TavoMenuBar.h"
#include "controls/TavoLookAndFeel.h"

#include <algorithm>

namespace tavo {

juce::Rectangle<int> TavoMainWindow::defaultBounds()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return DesktopWorkArea::visibleArea(*display);
    return { 0, 0, 1440, 900 };
}

juce::Point<int> TavoMainWindow::minimumSizeWithin(juce::Rectangle<int> visibleArea)
{
    return { std::min(minimumWidth, visibleArea.getWidth()), std::min(minimumHeight, visibleArea.getHeight()) };
}

std::optional<juce::Rectangle<int>> TavoMainWindow::boundsOnceFrameKnown(juce::Rectangle<int> area,
                                                                        juce::Rectangle<int> placed,
                                                                        juce::Rectangle<int> now,
                                                                        juce::BorderSize<int> frame)
{
    // A window manager that frames a window already placed keeps either the window where it was or (most do)
    // the frame's corner there, which moves the window in by the frame; anything else is the player's doing.
    const auto leftAlone = now == placed || now == placed.translated(frame.getLeft(), frame.getTop());
    if (! leftAlone)
        return std::nullopt;
    return frame.subtractedFrom(area);
}

TavoMainWindow::TavoMainWindow() : TavoMainWindow(nullptr, nullptr) {}

TavoMainWindow::TavoMainWindow(std::unique_ptr<ContentView> content, TavoMenuBar* menuBar)
    : juce::DocumentWindow("TAVO", TavoLookAndFeel::grey(20), juce::DocumentWindow::allButtons), menus(menuBar)
{
    setUsingNativeTitleBar(true);
    if (menus != nullptr)
    {
        setMenuBar(menus, getLookAndFeel().getDefaultMenuBarHeight());
        menus->attach(dynamic_cast<juce::MenuBarComponent*>(getMenuBarComponent()));
        addKeyListener(menus->commandManager().getKeyMappings());
    }
    if (content != nullptr)
        setContentOwned(content.release(), false);
    setResizable(true, false);
    // The limits hold for the frame (the window manager's title bar included), so a window at its least size
    // still fits a display that is no larger.
    const auto least = minimumSizeWithin(defaultBounds());
    setResizeLimits(least.x, least.y, 1 << 16, 1 << 16);
    setBounds(defaultBounds());
    setVisible(true);
}

TavoMainWindow::~TavoMainWindow()
{
    if (menus != nullptr)
    {
        removeKeyListener(menus->commandManager().getKeyMappings());
        menus->attach(nullptr);
        setMenuBar(nullptr);
    }
    clearContentComponent();
}

void TavoMainWindow::placeFrameWithin(juce::Rectangle<int> area)
{
    stopTimer();
    if (const auto frame = reportedFrame())
    {
        setBounds(frame->subtractedFrom(area));
        return;
    }
    setBounds(area);
    areaToFill = area;
    placedInArea = getBounds();
    // JUCE learns the frame from the window manager's messages but tells no one: look until it knows. Without a
    // window manager it never does, which costs a glance five times a second.
    startTimer(200);
}

std::optional<juce::BorderSize<int>> TavoMainWindow::reportedFrame() const
{
    if (const auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;
    return std::nullopt;
}

void TavoMainWindow::timerCallback()
{
    const auto frame = reportedFrame();
    if (! frame.has_value())
        return;
    stopTimer();
    if (isFullScreen())
        return;
    if (const auto bounds = boundsOnceFrameKnown(areaToFill, placedInArea, getBounds(), *frame))
        setBounds(*bounds);
}

ContentView* TavoMainWindow::contentView() const
{
    return dynamic_cast<ContentView*>(getContentComponent());
}

bool TavoMainWindow::keyFromAnotherWindow(const juce::KeyPress& key)
{
    return keyPassedOn(key, true);
}

bool TavoMainWindow::menuKeyFromAnotherWindow(const juce::KeyPress& key)
{
    return keyPassedOn(key, false);
}

bool TavoMainWindow::keyPassedOn(const juce::KeyPress& key, bool liveKeysToo)
{
    // A pop-over closes as the keyboard turns to another window: a key pressed there before Tavo heard of the turn
    // acts as with no pop-over open, never in the pop-over unseen behind that window.
    closePopOverOverThis();
    if (modalWindowOverThis() != nullptr) // nothing here takes keys then either
    {
        bringBackDialogOverThis();
        return true;
    }
    const auto command = menus != nullptr ? menus->commandManager().getKeyMappings()->findCommandForKeyPress(key) : 0;
    if (! liveKeysToo && command == 0)
        return false;
    if (commandsPassedOnAndWaiting > 0)
    {
        // A menu key passed on just before still waits (below): a key that follows it waits behind it, or a
        // digit pressed right after Ctrl+Shift+L would be taken before Live Mode is on, and lost.
        juce::MessageManager::callAsync([window = SafePointer<TavoMainWindow>(this), key, liveKeysToo] {
            if (window != nullptr)
                window->keyPassedOn(key, liveKeysToo);
        });
        return true;
    }
    if (auto* content = contentView();
        liveKeysToo && content != nullptr && content->liveKeyFocus().keyNoControlUsed(key))
        return true;
    if (command == 0)
        return false;
    juce::ApplicationCommandTarget::InvocationInfo info(command);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
    info.keyPress = key;
    info.originatingComponent = this;
    // Run after the key's own events: a command may close the window the key was pressed in, and the releases
    // of Ctrl and Alt still have to reach it, or JUCE goes on believing they are held.
    ++commandsPassedOnAndWaiting;
    juce::MessageManager::callAsync([window = SafePointer<TavoMainWindow>(this), info] {
        if (window == nullptr)
            return;
        --window->commandsPassedOnAndWaiting;
        if (window->menus != nullptr)
            window->menus->commandManager().invoke(info, false);
    });
    return true;
}

// The window of its own that blocks this one while it is open (a question, an alert, a panel, a pop-over such as
// the effect rack); none when nothing does, or when what does is a sheet inside this window.
juce::Component* TavoMainWindow::modalWindowOverThis() const
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    if (modal == nullptr || ! isCurrentlyBlockedByAnotherModalComponent())
        return nullptr;
    auto* window = modal->getTopLevelComponent();
    return window != this && window->isOnDesktop() ? window : nullptr;
}

void TavoMainWindow::bringBackDialogOverThis()
{
    auto* window = modalWindowOverThis();
    const auto* peer = window != nullptr ? window->getPeer() : nullptr;
    if (peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
        window->toFront(true);
}

// A pop-over (the effect rack, the instrument picker) is a window the window manager does not stack and that cannot
// hold the keyboard itself: left open behind another window that has the keyboard, it took that window's keys
// (JUCE hands a key to the component with the keyboard, wherever it is). It closes at once, as it does when
// another program comes to the front.
void TavoMainWindow::closePopOverOverThis()
{
    auto* popOver = dynamic_cast<juce::CallOutBox*>(modalWindowOverThis());
    if (popOver == nullptr)
        return;
    popOver->exitModalState(0);
    popOver->setVisible(false);
}

void TavoMainWindow::anotherWindowCameToTheFront()
{
    closePopOverOverThis();
    bringBackDialogOverThis();
}

void TavoMainWindow::keyReleasedInAnotherWindow()
{
    if (auto* content = contentView())
        content->liveKeyFocus().keyReleased();
}

void TavoMainWindow::closeButtonPressed()
{
    if (onCloseRequest)
        onCloseRequest();
}

} // namespace tavo
