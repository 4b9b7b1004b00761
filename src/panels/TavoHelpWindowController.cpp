#include "panels/TavoHelpWindowController.h"

#include "controls/TavoLookAndFeel.h"
#include "visuals/LocalizedString.h"
#include "panels/TavoHelpView.h"

namespace tavo {

namespace {

// A window whose close button hides it, so the controller can show it again.
class HelpWindow final : public juce::DocumentWindow
{
public:
    explicit HelpWindow(const juce::String& title)
        : juce::DocumentWindow(title, TavoLookAndFeel::grey(24), juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar(true);
        setResizable(true, false);
    }

    void closeButtonPressed() override { setVisible(false); }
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
    {
        helpWindow = std::make_unique<HelpWindow>(
            localizedString(TextKey::helpTitle, language));
        helpWindow->setContentOwned(view.release(), true);
        helpWindow->centreWithSize(helpWindow->getWidth(), helpWindow->getHeight());
    }
    else
    {
        helpWindow->setContentOwned(view.release(), false);
    }
    helpWindow->setVisible(true);
    helpWindow->toFront(true);
}

void TavoHelpWindowController::closeWindow()
{
    helpWindow.reset();
}

} // namespace tavo
