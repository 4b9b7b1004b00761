#pragma once

#include "model/VisualBlendMode.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavo {

class AppState;
class AudioEngine;
class TavoVisualProjectionWindowController;

// The target of the menu bar's commands. One shared instance holds the application state and the audio
// engine weakly; the projection window reads the blend mode and background video through it.
// This part holds the projection commands: open on a display, full screen, close, blend mode and
// background video. A command that needs the state or the engine skips what needs the one that is gone.
// A command's "represented object" is the juce::var its menu item carries.
// Thread: message thread.
class TavoMenuController
{
public:
    static TavoMenuController& shared();

    explicit TavoMenuController(TavoVisualProjectionWindowController& projection);
    ~TavoMenuController();
    TavoMenuController(const TavoMenuController&) = delete;
    TavoMenuController& operator=(const TavoMenuController&) = delete;

    // Stores both references weakly, then rebuilds the menu bar.
    void install(const std::shared_ptr<AppState>& appState, const std::shared_ptr<AudioEngine>& audioEngine);
    std::shared_ptr<AppState> appState() const { return state.lock(); }
    std::shared_ptr<AudioEngine> audioEngine() const { return engine.lock(); }

    // The menu bar's builder; rebuild() calls it while the engine is there.
    std::function<void()> onRebuildMenuBar;
    void rebuild();
    // Queues rebuild() on the message thread while the state is there.
    void scheduleRebuild();

    // The open panel for a video file; the platform's modal panel unless replaced (tests script it).
    std::function<std::optional<std::string>()> chooseVideoFile;

    // --- Projection commands ---
    // Opens the projection on the display at the item's index (0 when the item carries no integer; the main
    // display when the index is not below the number of displays), in full screen.
    void openVisualProjection(const juce::var& representedObject);
    // Shows the projection (making it where none exists) and toggles its full screen.
    void toggleVisualProjectionFullscreen();
    // Closes the projection window and forgets it.
    void closeVisualProjection();
    // Stores the blend mode the item names ("multiply", "screen", "plusLighter", "normal") and refreshes the
    // projection; anything else does nothing.
    void selectVisualBlendMode(const juce::var& representedObject);
    // Asks for a video file; stores its path as the background video and refreshes the projection.
    void chooseVisualBackgroundVideo();
    void clearVisualBackgroundVideo();

    TavoVisualProjectionWindowController& projectionController() const { return projection; }

private:
    void refreshProjection();

    TavoVisualProjectionWindowController& projection;
    std::weak_ptr<AppState> state;
    std::weak_ptr<AudioEngine> engine;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true); // for queued rebuilds
};

} // namespace tavo
