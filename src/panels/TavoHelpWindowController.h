#pragma once

#include "model/AppState.h"
#include "model/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tavo {

// The one help window of the process. The first show makes it, titled with the help title in the language of
// that show, 560 × 520 and centred; its close button only hides it. Every later show gives it a fresh help
// view in the language and accent colour of that show and brings it to the front; its title stays as first made.
// Thread: message thread.
class TavoHelpWindowController
{
public:
    static TavoHelpWindowController& shared();

    TavoHelpWindowController() = default;
    ~TavoHelpWindowController();
    TavoHelpWindowController(const TavoHelpWindowController&) = delete;
    TavoHelpWindowController& operator=(const TavoHelpWindowController&) = delete;

    void show(Language language, AppState::Colour accentColor);
    // Destroys the window (at shutdown, before the GUI goes).
    void closeWindow();

    juce::DocumentWindow* window() const { return helpWindow.get(); }

private:
    std::unique_ptr<juce::DocumentWindow> helpWindow;
};

} // namespace tavo
