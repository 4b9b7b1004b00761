#include "panels/TavoHelpWindowController.h"

#include "controls/TavoLookAndFeel.h"
#include "visuals/LocalizedString.h"
#include "panels/TavoHelpView.h"

namespace tavo {

namespace {

// A window whose close button, Escape and Ctrl+W hide it, so the controller can show it again. It is made off the
// desktop and put there once it has its title bar, size and place: JUCE puts a window on the screen as it changes
// the window's title bar or resizability, even while the window is hidden, and this one showed at its least size
// (128 × 128) at the screen's corner, where the window manager framed it before it was moved. It stays in the
// window manager's above layer, where the plug-in editors float, so it opens in front of them.
class HelpWindow final : public juce::DocumentWindow
{
public:
    HelpWindow(const juce::String& title, std::function<bool(const juce::KeyPress&)>& keysPassedOn)
        : juce::DocumentWindow(title, TavoLookAndFeel::grey(24), juce::DocumentWindow::allButtons, false),
          keysForTheMainWindow(keysPassedOn)
    {
        setUsingNativeTitleBar(true);
        setResizable(true, false);
        setAlwaysOnTop(true);
    }

    void closeButtonPressed() override { setVisible(false); }

    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress(juce::KeyPress::escapeKey)
            || key == juce::KeyPress('w', juce::ModifierKeys::ctrlModifier, 0))
        {
            closeButtonPressed();
            return true;
        }
        return keysForTheMainWindow && keysForTheMainWindow(key);
    }

private:
    std::function<bool(const juce::KeyPress&)>& keysForTheMainWindow;
};

} // namespace

TavoHelpWindowController& TavoHelpWindowController::shared()
{
    static TavoHelpWindowController controller;
    return controller;
}

TavoHelpWindowController::~TavoHelpWindowController() = default;

void TavoHelpWindowController::show(Language language, AppState::Colour accentColor)
{
    auto view = std::make_unique<TavoHelpView>(
        language, TavoLookAndFeel::fromFloats(static_cast<float>(accentColor.red), static_cast<float>(accentColor.green),
                                              static_cast<float>(accentColor.blue)));
    if (helpWindow == nullptr)
        helpWindow = std::make_unique<HelpWindow>(localizedString(TextKey::helpTitle, language), keysForTheMainWindow);
    // The window takes the view's size, every time.
    helpWindow->setContentOwned(view.release(), true);
    if (! helpWindow->isShowing())
    {
        helpWindow->centreWithSize(helpWindow->getWidth(), helpWindow->getHeight());
        // The window manager forgets a window's above state when the window is hidden, and JUCE sets it only as
        // it makes the native window: a hidden window is made again.
        if (helpWindow->isOnDesktop())
            helpWindow->removeFromDesktop();
    }
    if (! helpWindow->isOnDesktop())
        helpWindow->addToDesktop();
    helpWindow->setVisible(true);
    helpWindow->toFront(true);
}

void TavoHelpWindowController::closeWindow()
{
    helpWindow.reset();
}

} // namespace tavo
