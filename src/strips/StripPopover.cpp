#include "strips/StripPopover.h"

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

} // namespace

void StripPopover::open(juce::Component& anchor, std::unique_ptr<juce::Component> content)
{
    close();
    auto& top = *anchor.getTopLevelComponent(); // the anchor itself when it has no parent
    shown = content.get();
    if (top.isOnDesktop())
        box = &juce::CallOutBox::launchAsynchronously(std::move(content), anchor.getScreenBounds(), nullptr);
    else
        box = &CallOutInComponent::launch(std::move(content), top.getLocalArea(&anchor, anchor.getLocalBounds()), top);
}

void StripPopover::close()
{
    if (auto* open = box.getComponent())
    {
        // Out of reach at once; the modal manager deletes it (it was launched to delete itself when dismissed).
        open->setVisible(false);
        open->exitModalState(0);
    }
    box = nullptr;
    shown = nullptr;
}

} // namespace tavo
