#include "strips/StripPopover.h"

namespace tavo {

void StripPopover::open(juce::Component& anchor, std::unique_ptr<juce::Component> content)
{
    close();
    auto* top = anchor.getTopLevelComponent();
    const bool onDesktop = top != nullptr && top->isOnDesktop();
    auto* parent = onDesktop ? nullptr : top;
    const auto area = onDesktop ? anchor.getScreenBounds()
                                : (parent != nullptr ? parent->getLocalArea(&anchor, anchor.getLocalBounds())
                                                     : anchor.getBounds());
    shown = content.get();
    box = &juce::CallOutBox::launchAsynchronously(std::move(content), area, parent);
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
