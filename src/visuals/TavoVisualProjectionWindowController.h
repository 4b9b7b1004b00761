#pragma once

#include "model/Language.h"
#include "model/VisualBlendMode.h"
#include "visuals/StageSurface.h"
#include "visuals/TavoVisualProjectionWindow.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavo {

class AudioEngine;

// Creates, fills, places and shows the projection window. There is one for the whole process (shared());
// the menu commands reach it directly. The window is made at the first show and kept: its own close button
// only hides it, and it keeps the title it was made with (in the language of that first show) until
// closeWindow() drops it, so the next show makes it again.
// Thread: message thread.
class TavoVisualProjectionWindowController
{
public:
    // What the projection shows besides the clips, read at every show and refresh.
    struct Settings
    {
        VisualBlendMode blendMode = VisualBlendMode::plusLighter;
        std::optional<std::string> backgroundVideoPath;
    };

    static TavoVisualProjectionWindowController& shared();

    TavoVisualProjectionWindowController() = default;
    ~TavoVisualProjectionWindowController();
    TavoVisualProjectionWindowController(const TavoVisualProjectionWindowController&) = delete;
    TavoVisualProjectionWindowController& operator=(const TavoVisualProjectionWindowController&) = delete;

    // Where the settings come from (the menu controller's application state); none (the state is gone) or
    // an unset source gives blend mode plusLighter and no background video.
    std::function<std::optional<Settings>()> settingsSource;
    // How the projection draws: on the graphics card, else (no OpenGL, or only a software one) in software.
    StageSurface::RenderPath renderPath = StageSurface::RenderPath::automatic;
    // Where keys pressed in the projection window go (the main window's live keys and menu key equivalents);
    // answers whether the key was used.
    std::function<bool(const juce::KeyPress&)> keysForTheMainWindow;
    // Where the releases of those keys go.
    std::function<void()> keyReleasesForTheMainWindow;

    // Shows the window, making it when there is none, with new content from the engine's visual engine and
    // the settings. A display given places it on that display's visible area; with none, a window that has
    // never been placed goes to the main display's visible area. Brought to the front without taking the keyboard
    // (the main window keeps it); with enterFullScreen, put into full screen unless it is already.
    void show(AudioEngine& audioEngine, Language language, std::optional<juce::Displays::Display> display,
              bool enterFullScreen);
    // Gives an existing projection window new content (current settings); nothing else changes: it is not
    // shown, moved or retitled. Nothing when there is no window.
    void refresh(AudioEngine& audioEngine, Language language);
    // Closes the window and forgets it; Tavo's windows it covered are drawn again.
    void closeWindow();

    TavoVisualProjectionWindow* window() const { return projectionWindow.get(); }

private:
    std::unique_ptr<TavoVisualProjectionView> makeView(AudioEngine& audioEngine, Language language) const;
    void redrawTheWindowsItCovered();

    std::unique_ptr<TavoVisualProjectionWindow> projectionWindow;
};

} // namespace tavo
