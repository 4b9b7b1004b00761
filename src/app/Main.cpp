#include <juce_gui_basics/juce_gui_basics.h>

#include "app/TavoApp.h"
#include "controls/TavoLookAndFeel.h"
#include "visuals/TavoVisualProjectionWindowController.h"

namespace tavo {

// Message thread only: JUCE calls every method here on the message thread.
class TavoApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Tavo"; }
    const juce::String getApplicationVersion() override { return "0.1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        lookAndFeel = std::make_unique<TavoLookAndFeel>();
        juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
        app = std::make_unique<TavoApp>(TavoApp::Options {});
    }
    void shutdown() override
    {
        // Windows go before JUCE does; the projection controller itself lives until the process ends.
        TavoVisualProjectionWindowController::shared().closeWindow();
        app.reset();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        lookAndFeel.reset();
    }
    // Quitting waits for the main view's answer to its save-before-quit alert.
    void systemRequestedQuit() override
    {
        if (app != nullptr)
            app->requestQuit();
        else
            quit();
    }

private:
    std::unique_ptr<TavoLookAndFeel> lookAndFeel; // Tavo's look for every window; outlives them
    std::unique_ptr<TavoApp> app;
};

} // namespace tavo

START_JUCE_APPLICATION(tavo::TavoApplication)
