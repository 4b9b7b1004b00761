#pragma once

#include "app/TavoMenu.h"
#include "model/AppState.h"
#include "model/Language.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

class AudioEngine;
class NotificationCenter;
class TavoVisualProjectionWindowController;

// The menu bar's model and the target of its items. One shared instance holds the application state and the
// audio engine weakly; the projection window reads the blend mode and background video through it.
//
// The bar is never edited in place: install() builds it from scratch from the current state (the application
// menu item, kept from one build to the next, then File, Edit, Mode, Visual, Settings and Help, every title in
// the current language), and every change that must show in it asks for a new build, always queued on the
// main thread. Between builds the bar is static: ticks and lists show the state of the last build. The bar
// disables nothing (operations that live mode forbids refuse themselves) but the I/O buffer sizes an open device
// cannot run at: on a JACK server only the server's own size is offered and ticked.
//
// An action either changes the state or the engine (modes, learn, blend mode, background video, buffer size,
// output device), drives a window (projection, help), or posts its "tavo.*" command to the notification
// centre, where the main view answers it. An action needing the state or the engine skips the steps that
// need the one that is gone. A command's "represented object" is the juce::var its item carries.
// Thread: message thread.
class TavoMenuController
{
public:
    static TavoMenuController& shared();

    TavoMenuController(NotificationCenter& center, TavoVisualProjectionWindowController& projection);
    ~TavoMenuController();
    TavoMenuController(const TavoMenuController&) = delete;
    TavoMenuController& operator=(const TavoMenuController&) = delete;

    // Stores both references weakly, then builds the whole bar.
    void install(const std::shared_ptr<AppState>& appState, const std::shared_ptr<AudioEngine>& audioEngine);
    std::shared_ptr<AppState> appState() const { return state.lock(); }
    std::shared_ptr<AudioEngine> audioEngine() const { return engine.lock(); }

    // Builds the bar again while the engine is there.
    void rebuild();
    // Queues rebuild() on the message thread while the state is there.
    void scheduleRebuild();
    // The user is opening the menus: looks for output devices again and waits for the look at most
    // outputLookWait, rebuilding the bar when the list changed, so the menu about to open lists the outputs
    // there are now. A look that takes longer (a server slow to answer, or not answering at all) goes on in the
    // background and the menu opens with the list of the last look; when the look ends with a changed list the
    // bar is built again and onOutputsListedLate runs. Builds themselves never wait on the JACK server. A device
    // that now runs at another buffer size than the bar shows (a JACK server's size changed) has the bar built
    // again at once.
    void refreshAudioOutputs();
    // How long the menus wait for a look as they open: long enough for a server that answers, short enough that
    // one that does not goes unnoticed.
    std::chrono::milliseconds outputLookWait { 500 };

    // Called after every build of the bar (the window's menu bar shows the new one).
    std::function<void()> onRebuildMenuBar;
    // Called after a build for a look at the outputs that ended after the menus had opened (an open menu is
    // shown again, with the new list).
    std::function<void()> onOutputsListedLate;

    // The bar: one item per top-level menu, each opening its submenu. The menu object lives as long as the
    // controller; a build replaces its items (keeping the application menu item).
    const Menu& mainMenu() const { return *bar; }
    // Gives the bar a menu of the platform's own to start from (its application menu item is kept).
    void setMainMenu(Menu menu) { *bar = std::move(menu); }
    int buildCount() const { return builds; }

    // --- Builders (each returns a new menu in the state's language) ---
    std::shared_ptr<Menu> makeFileMenu(const AppState& appState) const;
    std::shared_ptr<Menu> makeEditMenu(const AppState& appState) const;
    std::shared_ptr<Menu> makeModeMenu(const AppState& appState) const;
    std::shared_ptr<Menu> makeVisualMenu(const AppState& appState) const;
    std::shared_ptr<Menu> makeAudioSettingsMenu(const AppState& appState) const;
    std::shared_ptr<Menu> makeHelpMenu(const AppState& appState) const;
    // The application menu item in the main menu, or none.
    static std::optional<std::size_t> findApplicationMenuItem(const Menu& mainMenu, Language language);
    static bool isApplicationMenuItem(const MenuItem& item, const std::vector<std::string>& menuTitles);
    static MenuItem makeApplicationMenuItem(Language language);
    void installAudioSettingsItem(MenuItem& applicationMenuItem, const AppState& appState) const;

    static constexpr const char* audioSettingsIdentifier = "tavo.audioSettings";
    static constexpr const char* applicationMenuTitle = "TAVO";

    // --- Actions ---
    // Runs the item's action with the item's represented object (the menu bar calls this).
    void perform(const MenuItem& item);

    void noop() {}
    void newSetlist();
    void openSetlist();
    void openRecentSetlist(const juce::var& representedObject);
    void clearRecentSetlists();
    void saveSetlist();
    void saveSetlistAs();
    void copyChannel();
    void cutChannel();
    void pasteChannel();
    void duplicateChannel();
    void modeEdit();
    void modeLive();
    void toggleLearn();
    void clearMidiLearn();
    void selectVisualBlendMode(const juce::var& representedObject);
    void chooseVisualBackgroundVideo();
    void clearVisualBackgroundVideo();
    void openVisualProjection(const juce::var& representedObject);
    void toggleVisualProjectionFullscreen();
    void closeVisualProjection();
    void selectAudioBufferSize(const juce::var& representedObject);
    void selectSystemAudioOutput();
    void selectAudioOutput(const juce::var& representedObject);
    void showHelp();

    // --- What the bar and the actions reach outside the state and the engine (tests replace them) ---
    // The Quit item: the application's request to quit (the delegate's deferred answer follows).
    std::function<void()> terminate;
    // The names of the displays, in the platform's order (an empty name is shown as "Display n").
    std::function<std::vector<std::string>()> displayNames;
    // The open panel for a video file; none when cancelled (the platform's modal panel unless replaced).
    std::function<std::optional<std::string>()> chooseVideoFile;
    // The help window.
    std::function<void(Language, AppState::Colour)> showHelpWindow;

    TavoVisualProjectionWindowController& projectionController() const { return projection; }

private:
    void post(const char* name);
    void postAndRebuild(const char* name);
    void refreshProjection();
    void applyAudioSettings();

    NotificationCenter& center;
    TavoVisualProjectionWindowController& projection;
    std::weak_ptr<AppState> state;
    std::weak_ptr<AudioEngine> engine;
    std::shared_ptr<Menu> bar = std::make_shared<Menu>();
    int builds = 0;
    std::optional<std::uint32_t> builtDeviceBufferSize; // the open device's, as the last build showed it
    std::shared_ptr<bool> alive = std::make_shared<bool>(true); // for queued rebuilds
    bool waitingForOutputs = false; // while the menus wait for a look as they open
};

} // namespace tavo
