/*
 * Keeps one lazily made colour window that serves whichever controller was targeted last. openFor
 * sets the controller's action, the colour and the target before showing the window, so a pick
 * finds everything in place. Picks arrive as change messages from the selector and are forwarded
 * through a weak reference, so the panel never keeps a controller alive.
 */
#include "strips/SharedColourPanel.h"

#include "controls/TavoLookAndFeel.h"

namespace tavo {

namespace {
SharedColourPanel* instance = nullptr;
}

class SharedColourPanel::Window final : public juce::DocumentWindow
{
public:
    explicit Window(juce::Component& content)
        : juce::DocumentWindow("Colors", TavoLookAndFeel::grey(30), juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(false);
        // The selector is a member of the panel, so the window must not delete it; false leaves
        // the window's size independent of the content.
        setContentNonOwned(&content, false);
        setAlwaysOnTop(true);
        setSize(300, 340);
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            setCentrePosition(display->userArea.getCentre());
    }
    // The panel is only hidden: it keeps its colour and target for the next opening.
    void closeButtonPressed() override { setVisible(false); }
};

SharedColourPanel& SharedColourPanel::shared()
{
    if (instance == nullptr)
        instance = new SharedColourPanel();
    return *instance;
}

void SharedColourPanel::openFor(const std::shared_ptr<ChannelColorPanelController>& controller, juce::Colour current,
                                std::function<void(juce::Colour)> apply)
{
    // The controller is used unchecked and must not be null.
    controller->onColorChanged = std::move(apply);
    auto& panel = shared();
    panel.setColour(current);
    panel.setTarget(controller);
    panel.bringToFront();
}

std::vector<float> SharedColourPanel::storedComponents(juce::Colour colour)
{
    // Alpha is dropped: opaque red gives 1, 0, 0.
    return { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue() };
}

bool SharedColourPanel::exists()
{
    return instance != nullptr;
}

SharedColourPanel::SharedColourPanel()
{
    colours.setSize(300, 310);
    colours.addChangeListener(this);
}

SharedColourPanel::~SharedColourPanel()
{
    colours.removeChangeListener(this);
    // The window goes first, while the selector it shows still exists.
    window.reset();
    // Cleared so that shared() and exists() never see a deleted panel.
    instance = nullptr;
}

void SharedColourPanel::setColour(juce::Colour colour)
{
    settingColour = true;
    // Alpha is forced to 1, so a translucent colour is shown opaque.
    colours.setCurrentColour(colour.withAlpha(1.0f), juce::dontSendNotification);
    settingColour = false;
}

void SharedColourPanel::setTarget(std::weak_ptr<ChannelColorPanelController> controller)
{
    current = std::move(controller);
}

void SharedColourPanel::bringToFront()
{
    // Made on first showing and then reused, since closing only hides it.
    if (window == nullptr)
        window = std::make_unique<Window>(colours);
    window->setVisible(true);
    window->toFront(true);
}

bool SharedColourPanel::isShowing() const
{
    return window != nullptr && window->isVisible();
}

void SharedColourPanel::changeListenerCallback(juce::ChangeBroadcaster*)
{
    if (settingColour)
        return;
    // A pick made after the controller has gone is dropped; otherwise the lock keeps it alive
    // during the call.
    if (auto controller = current.lock())
        controller->colorChanged(colours.getCurrentColour());
}

} // namespace tavo
