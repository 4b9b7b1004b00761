#include "strips/StripPopover.h"

#include "engine/hosting/PluginEditorWindows.h"

#include <algorithm>
#include <vector>

namespace tavo {

namespace {

// A call-out box inside a component (not a window of its own) that owns its content; the modal manager deletes
// it, box and content, once the box is dismissed. JUCE's own launcher also dismisses its box on a timer whenever
// the process is not the foreground application: right for a window over other applications, wrong for a box
// inside a component, which has no window to be in the background and would close at a random moment.
class CallOutInComponent final : public juce::ModalComponentManager::Callback
{
public:
    CallOutInComponent(std::unique_ptr<juce::Component> shown, juce::Rectangle<int> area, juce::Component& parent)
        : content(std::move(shown)), box(*content, area, &parent)
    {
    }

    static juce::CallOutBox& launch(std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                    juce::Component& parent)
    {
        auto* callOut = new CallOutInComponent(std::move(content), area, parent);
        callOut->box.setVisible(true);
        callOut->box.enterModalState(true, callOut); // the modal manager owns the callback from here
        return callOut->box;
    }

    void modalStateFinished(int) override {}

private:
    std::unique_ptr<juce::Component> content;
    juce::CallOutBox box;
};

// A call-out box in a window of its own over the main window. JUCE's box on the desktop also closes, as if clicked
// outside, whenever the window it blocks receives a configure event from the X server (meant for a drag of that
// window's title bar), and the main window receives one for nothing: JUCE places its window again where it is when
// it paints after a pause, and the window manager answers; a keystroke in the picker's search or the click after
// an effect was added then closed the box. This box closes on a press outside it, Escape, its anchor moving or
// hiding (the window dragged or minimised), and, as JUCE's does, when another application comes to the front.
class DesktopCallOutBox final : public juce::CallOutBox
{
public:
    DesktopCallOutBox(juce::Component& content, juce::Component& anchorComponent)
        : juce::CallOutBox(content, anchorComponent.getScreenBounds(), nullptr), anchor(&anchorComponent),
          anchorArea(anchorComponent.getScreenBounds())
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent(i); PluginEditorWindows::isEditorWindow(window))
                editorsBefore.emplace_back(window);
    }

    void inputAttemptWhenModal() override
    {
        if (anchorMovedOrHidden())
            close();
        else if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            juce::CallOutBox::inputAttemptWhenModal();
    }

    // An editor opened from the box (an effect's, from the rack) takes clicks and keys while the box is behind it
    // (until the main window, told that the editor came to the front, closes the box). A click on an editor that
    // was open before closes the box, as any click outside it.
    bool canModalEventBeSentToComponent(const juce::Component* target) override
    {
        auto* window = target != nullptr ? target->getTopLevelComponent() : nullptr;
        return PluginEditorWindows::isEditorWindow(window)
               && std::none_of(editorsBefore.begin(), editorsBefore.end(), [window](const auto& before) {
                      return before == window;
                  });
    }

    bool keyPressed(const juce::KeyPress& key) override
    {
        if (! key.isKeyCode(juce::KeyPress::escapeKey))
            return false;
        dismiss();
        return true;
    }

    void close()
    {
        exitModalState(0);
        setVisible(false);
    }

private:
    bool anchorMovedOrHidden() const
    {
        return anchor == nullptr || ! anchor->isShowing() || anchor->getScreenBounds() != anchorArea;
    }

    juce::Component::SafePointer<juce::Component> anchor;
    const juce::Rectangle<int> anchorArea;
    std::vector<juce::Component::SafePointer<juce::Component>> editorsBefore; // open as the box opened
};

// Launches a DesktopCallOutBox that owns its content; the modal manager deletes both once the box is dismissed.
class CallOutOnDesktop final : public juce::ModalComponentManager::Callback, private juce::Timer
{
public:
    CallOutOnDesktop(std::unique_ptr<juce::Component> shown, juce::Component& anchor)
        : content(std::move(shown)), box(*content, anchor)
    {
    }

    static juce::CallOutBox& launch(std::unique_ptr<juce::Component> content, juce::Component& anchor)
    {
        auto* callOut = new CallOutOnDesktop(std::move(content), anchor);
        callOut->box.setVisible(true);
        callOut->box.enterModalState(true, callOut); // the modal manager owns the callback from here
        callOut->startTimer(200);
        return callOut->box;
    }

    void modalStateFinished(int) override {}

private:
    void timerCallback() override
    {
        if (! juce::Process::isForegroundProcess())
            box.dismiss();
    }

    std::unique_ptr<juce::Component> content;
    DesktopCallOutBox box;
};

} // namespace

void StripPopover::open(juce::Component& anchor, std::unique_ptr<juce::Component> content)
{
    close();
    auto& top = *anchor.getTopLevelComponent(); // the anchor itself when it has no parent
    shown = content.get();
    if (top.isOnDesktop())
        box = &CallOutOnDesktop::launch(std::move(content), anchor);
    else
        box = &CallOutInComponent::launch(std::move(content), top.getLocalArea(&anchor, anchor.getLocalBounds()), top);
}

void StripPopover::close()
{
    if (auto* open = box.getComponent())
    {
        // Out of reach at once; the modal manager deletes it (it was launched to delete itself when dismissed).
        // Its window goes now too: a hidden window still paints the regions that were pending when it hid, and
        // the content would paint from the strip's state after the strip and that state are gone.
        open->setVisible(false);
        if (open->isOnDesktop())
            open->removeFromDesktop();
        open->exitModalState(0);
    }
    box = nullptr;
    shown = nullptr;
}

} // namespace tavo
