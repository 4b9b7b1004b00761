#pragma once

#include "app/RunLoopWake.h"
#include "app/TavoAppDelegate.h"
#include "app/XEventQueueWatch.h"
#include "engine/graph/EngineGraph.h"
#include "engine/hosting/InstalledPluginScanner.h"
#include "model/AppPaths.h"
#include "model/AppState.h"
#include "model/Language.h"
#include "model/MainScheduler.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavo {

class AudioEngine;
class ContentView;
class Dialogs;
class MainScheduler;
class NotificationCenter;
class SettingsStore;
class TavoMainWindow;
class TavoMenuBar;
class TavoMenuController;
class WindowPlacement;

// The application: it makes, in this order, the main scheduler, the settings store, the plug-in registry, the
// one AppState (defaults, the four settings, recent setlists, the installed plug-ins: the cached list at once,
// the refreshed one when the background scan in the child process ends), the one AudioEngine (its first
// start queued), the delegate, the main window with its main view and the menu bar. Right after the window's
// first paint (so the window shows before the output device is opened) it applies the stored I/O buffer size
// and output device, and the main view wires the engine and makes the default setlist when there is none; a
// window that does not paint gets the same after a short wait, and each opening gets them once. The menu bar is installed again whenever the window is resolved and
// whenever the language, the buffer size or the output device changes (the last two are applied to the
// engine first). Every request to quit goes through the delegate's deferred answer.
// Thread: message thread only.
class TavoApp
{
public:
    struct Options
    {
        AppPaths paths = AppPaths::standard();
        std::optional<InstalledPluginScanner::Options> scanner; // default: the installed plug-ins, cached
        std::optional<EngineGraph::Options> graph;              // default: the audio device
        // Defaults: the app's own scheduler and dialogs, the process's notification centre and menu controller,
        // and JUCEApplication::quit.
        MainScheduler* scheduler = nullptr;
        Dialogs* dialogs = nullptr;
        NotificationCenter* notifications = nullptr;
        TavoMenuController* menuController = nullptr;
        std::function<void()> quit;
    };

    explicit TavoApp(Options options);
    ~TavoApp();
    TavoApp(const TavoApp&) = delete;
    TavoApp& operator=(const TavoApp&) = delete;

    AppState& appState() { return *state; }
    AudioEngine& audioEngine() { return *engine; }
    TavoAppDelegate& delegate() { return appDelegate; }
    TavoMenuController& menuController() { return menus; }
    TavoMenuBar& menuBar() { return *bar; }
    InstalledPluginScanner& pluginRegistry() { return *registry; }
    TavoMainWindow* mainWindow() const { return window.get(); }
    ContentView* contentView() const;

    // A request to quit (the Quit item, Ctrl+Q, the window's close button, the window manager).
    void requestQuit();

    // Opens the main window with a new main view (when none is open); its appearance and resolution follow its
    // first paint.
    void openMainWindow();
    void closeMainWindow();

    void applyAudioOutputSettings();
    void scheduleMenuInstall();
    void installMenus();
    void mainWindowResolved();
    bool didApplyInitialWindowFrame() const { return initialFrameApplied; }
    // How many times a main window has appeared (the audio settings applied and the main view's appearance run).
    int mainWindowAppearances() const { return appearances; }

    // How long a window that has not painted waits for its appearance.
    static constexpr MainScheduler::Duration paintWaitLimit { 0.5 };

private:
    void appearAfterFirstPaint();
    void mainWindowAppeared();
    void mainWindowDidAppear();
    void followSettings();
    // Shows the help window and keeps it where it was shown until the window manager has shown it there; asked
    // for while a menu of the bar is open, once that menu has closed.
    void showHelp(Language language, AppState::Colour accent, bool menusClosed = false);

    Options options;
    XEventQueueWatch xEventQueue; // keys that round trips took off the X connection still reach the windows
    std::unique_ptr<MainScheduler> ownScheduler;
    MainScheduler& scheduler;
    std::unique_ptr<Dialogs> ownDialogs;
    Dialogs& dialogs;
    NotificationCenter& notifications;
    TavoMenuController& menus;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<InstalledPluginScanner> registry;
    std::shared_ptr<AppState> state;
    std::shared_ptr<AudioEngine> engine;
    RunLoopWake runLoopWake; // lets the run loop see a quit made from inside the message queue's dispatch
    TavoAppDelegate appDelegate;
    std::unique_ptr<TavoMenuBar> bar;
    std::unique_ptr<TavoMainWindow> window;
    std::unique_ptr<WindowPlacement> helpPlacement;
    std::function<std::optional<std::string>()> menusOwnVideoPanel; // the menu's own, given back as the app ends
    std::function<void(Language, AppState::Colour)> menusOwnHelpWindow;
    bool initialFrameApplied = false;
    std::shared_ptr<bool> windowOpening; // the open window's appearance is pending while false
    MainScheduler::Handle appearanceFallback;
    int appearances = 0;
    static constexpr MainScheduler::Duration firstFrameDelay { 0.03 };
    std::vector<Subscription> subscriptions;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true); // queued work runs only while the app exists
};

} // namespace tavo
