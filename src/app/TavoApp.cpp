#include "app/TavoApp.h"

#include "app/ContentView.h"
#include "app/DesktopWorkArea.h"
#include "app/DetectableKeyRepeat.h"
#include "app/JuceDialogs.h"
#include "app/JuceMainScheduler.h"
#include "app/NotificationCenter.h"
#include "app/TavoMainWindow.h"
#include "app/TavoMenuBar.h"
#include "app/TavoMenuController.h"
#include "app/WindowPlacement.h"
#include "engine/AudioEngine.h"
#include "engine/hosting/PluginEditorWindows.h"
#include "model/AppState.h"
#include "model/SettingsStore.h"
#include "panels/TavoHelpWindowController.h"
#include "visuals/TavoVisualProjectionWindowController.h"
#include "visuals/VideoFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace tavo {

namespace {

EngineGraph::Options deviceRendering()
{
    EngineGraph::Options graph;
    graph.rendering = EngineGraph::Options::Rendering::device;
    return graph;
}

template <typename T, typename Make>
T& ownedOr(T* given, std::unique_ptr<T>& owned, Make make)
{
    if (given != nullptr)
        return *given;
    owned = make();
    return *owned;
}

} // namespace

TavoApp::TavoApp(Options appOptions)
    : options(std::move(appOptions)),
      scheduler(ownedOr<MainScheduler>(options.scheduler, ownScheduler,
                                       [] { return std::make_unique<JuceMainScheduler>(); })),
      dialogs(ownedOr<Dialogs>(options.dialogs, ownDialogs,
                               [this] { return std::make_unique<JuceDialogs>([this] { return window.get(); }); })),
      notifications(options.notifications != nullptr ? *options.notifications : NotificationCenter::defaultCenter()),
      menus(options.menuController != nullptr ? *options.menuController : TavoMenuController::shared()),
      appDelegate(notifications, [this] {
          if (options.quit)
              options.quit();
          else if (auto* application = juce::JUCEApplicationBase::getInstance())
          {
              application->quit();
              runLoopWake.keepAwake();
          }
      })
{
    // A live key held acts once: a repeat must never read as the key let go and pressed again.
    DetectableKeyRepeat::turnOn();
    options.paths.createFolders();
    settings = std::make_unique<SettingsStore>(options.paths.settingsFile());
    registry = options.scanner ? std::make_unique<InstalledPluginScanner>(*options.scanner)
                               : std::make_unique<InstalledPluginScanner>();
    state = std::make_shared<AppState>(
        AppState::Dependencies { *settings, options.paths.recentFilesFile(), *registry, scheduler });
    // The background scan's list replaces the cached one when it ends.
    subscriptions.push_back(registry->refreshed.subscribe([this] { state->scanPlugins(); }));

    engine = AudioEngine::create(scheduler, options.graph.value_or(deviceRendering()));
    engine->holdInitialStart(); // until the window has painted
    engine->useInstalledPlugins(*registry);
    // The header shows the player when no sound reaches an output.
    engine->onOutputStatusChanged = [weakState = std::weak_ptr<AppState>(state)](AudioOutputStatus status) {
        if (const auto current = weakState.lock())
            current->audioOutputStatus = status;
    };

    bar = std::make_unique<TavoMenuBar>(menus);
    menus.onRebuildMenuBar = [this] { bar->refresh(); };
    menus.onOutputsListedLate = [this] { bar->showOpenMenuAgain(); };
    menus.terminate = [this] { requestQuit(); };
    // The background video's panel and the help window open as the app's other windows do.
    menusOwnVideoPanel = std::exchange(menus.chooseVideoFile, [this]() -> std::optional<std::string> {
        const auto file = dialogs.runOpenPanelForAny(videoFileExtensions());
        return file ? std::optional<std::string>(file->string()) : std::nullopt;
    });
    menusOwnHelpWindow = std::exchange(
        menus.showHelpWindow, [this](Language language, AppState::Colour accent) { showHelp(language, accent); });

    followSettings();
    openMainWindow();
}

TavoApp::~TavoApp()
{
    alive.reset();
    subscriptions.clear();
    closeMainWindow();
    helpPlacement.reset();
    TavoHelpWindowController::shared().closeWindow();
    menus.onRebuildMenuBar = nullptr;
    menus.chooseVideoFile = std::move(menusOwnVideoPanel);
    menus.showHelpWindow = std::move(menusOwnHelpWindow);
    menus.onOutputsListedLate = nullptr;
    menus.terminate = nullptr;
    bar.reset();
    if (engine)
        engine->pluginPoolQueue().drain();
    engine.reset();
    state.reset();
}

ContentView* TavoApp::contentView() const
{
    return window != nullptr ? window->contentView() : nullptr;
}

void TavoApp::requestQuit()
{
    appDelegate.applicationShouldTerminate();
}

void TavoApp::openMainWindow()
{
    if (window != nullptr)
        return;
    auto content = std::make_unique<ContentView>(ContentView::Dependencies {
        *state, engine, scheduler, dialogs, notifications,
        [this](bool mayQuit) { appDelegate.replyToApplicationShouldTerminate(mayQuit); } });
    window = std::make_unique<TavoMainWindow>(std::move(content), bar.get());
    // The bar shows its titles from the window's first paint: a title the player can see is one a click opens.
    // (The window's appearance waits on the output device and the default setlist, which can take seconds.)
    installMenus();
    window->onCloseRequest = [this] { requestQuit(); };
    menus.projectionController().keysForTheMainWindow = [this](const juce::KeyPress& key) {
        return window != nullptr && window->keyFromAnotherWindow(key);
    };
    menus.projectionController().keyReleasesForTheMainWindow = [this] {
        if (window != nullptr)
            window->keyReleasedInAnotherWindow();
    };
    TavoHelpWindowController::shared().keysForTheMainWindow = [this](const juce::KeyPress& key) {
        return window != nullptr && window->menuKeyFromAnotherWindow(key);
    };
    auto& editors = engine->editorWindows();
    editors.keysNoEditorUsed = [this](const juce::KeyPress& key) {
        return window != nullptr && window->keyFromAnotherWindow(key);
    };
    editors.keyReleasedInAnEditor = [this] {
        if (window != nullptr)
            window->keyReleasedInAnotherWindow();
    };
    editors.editorCameToTheFront = [this] {
        if (window != nullptr)
            window->anotherWindowCameToTheFront();
    };
    appearAfterFirstPaint();
}

void TavoApp::appearAfterFirstPaint()
{
    // Applying the audio settings opens the output device, which can take the better part of a second (every
    // look at a JACK server costs a client's start and end), and the main view's appearance builds the default
    // setlist's strips. Both wait for the window's first paint, so the player sees the window at once; a window
    // that never paints (hidden, or a display that draws nothing) gets them after a short wait instead.
    const auto opening = std::make_shared<bool>(false); // true once this opening has appeared
    windowOpening = opening;
    const auto appear = [this, weakOpening = std::weak_ptr<bool>(opening)] {
        const auto pending = weakOpening.lock(); // gone with the window, or with the app
        if (pending == nullptr || *pending)
            return;
        *pending = true;
        appearanceFallback.cancel();
        mainWindowAppeared();
    };
    // The painted image reaches the display at the window's next frame tick; the slow steps come after it.
    window->contentView()->onFirstPaint = [this, appear] { scheduler.post(firstFrameDelay, appear); };
    appearanceFallback = scheduler.after(paintWaitLimit, appear);
}

void TavoApp::mainWindowAppeared()
{
    // The window's first showing: the engine's first start (queued when it was made), the audio settings, then
    // the main view's own appearance.
    engine->releaseInitialStart();
    mainWindowDidAppear();
    window->contentView()->handleAppear();
    ++appearances;

    // The window is resolved once it is on the desktop, after the current pass.
    scheduler.post([this, weak = std::weak_ptr<bool>(alive)] {
        if (weak.lock())
            mainWindowResolved();
    });
}

void TavoApp::closeMainWindow()
{
    menus.projectionController().keysForTheMainWindow = nullptr;
    TavoHelpWindowController::shared().keysForTheMainWindow = nullptr;
    engine->editorWindows().keysNoEditorUsed = nullptr;
    engine->editorWindows().keyReleasedInAnEditor = nullptr;
    engine->editorWindows().editorCameToTheFront = nullptr;
    windowOpening.reset();
    appearanceFallback.cancel();
    window.reset();
}

void TavoApp::showHelp(Language language, AppState::Colour accent, bool menusClosed)
{
    // Ctrl+/ pressed over an open menu of the bar: as the menu closes, JUCE brings the window that has the
    // keyboard focus (the main window) to the front with the keyboard, which took the keyboard from the help window
    // shown before it. The menu is closed first, and the help window shows once it has gone.
    if (! menusClosed && juce::PopupMenu::dismissAllActiveMenus())
    {
        scheduler.post([this, language, accent, weak = std::weak_ptr<bool>(alive)] {
            if (weak.lock())
                showHelp(language, accent, true);
        });
        return;
    }
    auto& help = TavoHelpWindowController::shared();
    help.show(language, accent);
    if (auto* helpWindow = help.window())
        helpPlacement = std::make_unique<WindowPlacement>(*helpWindow);
}

void TavoApp::mainWindowDidAppear()
{
    applyAudioOutputSettings();
}

void TavoApp::applyAudioOutputSettings()
{
    engine->applyAudioSettings(state->audioIOBufferFrameSize.get(), state->audioOutputDeviceUID.get());
}

void TavoApp::followSettings()
{
    // Changes only, whatever made them; not the values read at start.
    subscriptions.push_back(state->language.subscribe([this](const auto&) { scheduleMenuInstall(); }));
    const auto audioSettingChanged = [this](const auto&) {
        applyAudioOutputSettings();
        scheduleMenuInstall();
    };
    subscriptions.push_back(state->audioIOBufferFrameSize.subscribe(audioSettingChanged));
    subscriptions.push_back(state->audioOutputDeviceUID.subscribe(audioSettingChanged));
}

void TavoApp::scheduleMenuInstall()
{
    scheduler.post([this, weak = std::weak_ptr<bool>(alive)] {
        if (weak.lock())
            installMenus();
    });
}

void TavoApp::installMenus()
{
    menus.install(state, engine);
}

void TavoApp::mainWindowResolved()
{
    appDelegate.appState = state;
    scheduleMenuInstall();

    if (initialFrameApplied || window == nullptr || window->isFullScreen())
        return; // a later resolution outside full screen places it
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect(window->getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return;
    window->placeFrameWithin(DesktopWorkArea::visibleArea(*display));
    initialFrameApplied = true;
}

} // namespace tavo
