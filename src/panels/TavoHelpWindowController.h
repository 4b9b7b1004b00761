#pragma once

#include "model/AppState.h"
#include "model/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tavo {

// The one help window of the process. The first show makes it, titled with the help title in the language of
// that show; its close button, Escape and Ctrl+W only hide it. Every show gives it a fresh help view in the language
// and accent colour of that show, at the view's size (560 × 520), centred on its display when it was hidden, and
// brings it to the front with the keyboard, in front of the plug-in editors too (it floats above the other windows,
// as they do); its title stays as first made. The other keys that reach it and that
// nothing in it uses go to keysForTheMainWindow (the menu bar's key equivalents).
// Thread: message thread.
class TavoHelpWindowController
{
public:
    static TavoHelpWindowController& shared();

    TavoHelpWindowController() = default;
    ~TavoHelpWindowController();
    TavoHelpWindowController(const TavoHelpWindowController&) = delete;
    TavoHelpWindowController& operator=(const TavoHelpWindowController&) = delete;

    // Where keys pressed in the help window go when nothing in it uses them; answers whether the key was used.
    std::function<bool(const juce::KeyPress&)> keysForTheMainWindow;

    void show(Language language, AppState::Colour accentColor);
    // Destroys the window (at shutdown, before the GUI goes).
    void closeWindow();

    juce::DocumentWindow* window() const { return helpWindow.get(); }

private:
    std::unique_ptr<juce::DocumentWindow> helpWindow;
};

} // namespace tavo
