#include "app/ContentView.h"
#include "app/DesktopWorkArea.h"
#include "app/HeaderBarView.h"
#include "app/NotificationCenter.h"
#include "app/TavoApp.h"
#include "app/TavoMainWindow.h"
#include "app/TavoMenuBar.h"
#include "app/TavoMenuController.h"
#include "engine/AudioEngine.h"
#include "model/AppState.h"
#include "support/JackServer.h"
#include "support/Openbox.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScriptedDialogs.h"
#include "support/UniqueTempFolder.h"
#include "visuals/TavoVisualProjectionWindowController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <chrono>
#include <functional>

namespace tavo::testing {
namespace {

// The whole application as Tavo's main starts it, in folders of the test's own (settings, recent setlists,
// plug-in cache, LV2 scratch files), with the real plug-in scan in its child process and the app's own
// main scheduler on the message loop. Its dialogs answer from a script; quitting is counted.
class AppStartup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The app opens its output device when the window appears: only the device test talks to the shared
        // JACK server, so the other starts do not crowd it.
        jackServer.emplace("JACK_DEFAULT_SERVER", "tavo-no-server-for-this-test");
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";
        root = makeUniqueTempFolder("tavo-app-startup");
        if (const char* old = std::getenv("TMPDIR"))
            previousTmpDir = old;
        root.getChildFile("tmp").createDirectory();
        setenv("TMPDIR", root.getChildFile("tmp").getFullPathName().toRawUTF8(), 1);
        paths = AppPaths { path("config") / "Tavo", path("data") / "Tavo" };
    }

    void useTheJackServer() { jackServer.reset(); }

    void TearDown() override
    {
        app.reset();
        pump(20);
        useTheJackServer();
        if (root == juce::File())
            return;
        if (previousTmpDir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", previousTmpDir.c_str(), 1);
        root.deleteRecursively();
    }

    std::filesystem::path path(const std::string& child) const
    {
        return std::filesystem::path(root.getChildFile(child).getFullPathName().toStdString());
    }

    TavoApp::Options options(std::optional<EngineGraph::Options> graph = offline())
    {
        TavoApp::Options o;
        o.paths = paths;
        InstalledPluginScanner::Options scan;
        scan.searchPaths.home = path("home").string();
        scan.searchPaths.xdgCacheHome = path("cache").string();
        scan.scannerExecutable = juce::File(TAVO_PLUGIN_SCANNER_EXECUTABLE);
        o.scanner = scan;
        o.graph = graph;
        o.dialogs = &dialogs;
        o.notifications = &center;
        o.menuController = &menus;
        o.quit = [this] { ++quits; };
        return o;
    }

    static EngineGraph::Options offline()
    {
        EngineGraph::Options graph;
        graph.rendering = EngineGraph::Options::Rendering::offline;
        return graph;
    }

    // Started, and the main window has appeared (after its first paint) and been resolved.
    void start(std::optional<EngineGraph::Options> graph = offline())
    {
        app = std::make_unique<TavoApp>(options(graph));
        ASSERT_TRUE(pumpUntil([&] { return app->mainWindowAppearances() > 0; }, 30000)) << "the window appears";
        pump(100);
    }

    static void pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

    static bool pumpUntil(const std::function<bool()>& condition, int limitMs = 60000)
    {
        for (int waited = 0; waited < limitMs && ! condition(); waited += 10)
            pump(10);
        return condition();
    }

    void writeText(const std::filesystem::path& file, const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    // Waits, running the message loop, until the window manager shows the main window's frame, title bar
    // included, exactly on the display's work area (each look runs xprop and xwininfo, so the hang guard goes by
    // the clock; it is not a speed check).
    void expectFrameOnTheWorkArea()
    {
        expectFrameOnTheWorkArea(reinterpret_cast<unsigned long>(app->mainWindow()->getWindowHandle()));
    }

    void expectFrameOnTheWorkArea(unsigned long window)
    {
        std::optional<juce::Rectangle<int>> frame, area;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do
        {
            pump(50);
            frame = frameOnScreen(window);
            area = workArea();
        } while (! (frame.has_value() && frame == area) && std::chrono::steady_clock::now() < end);
        EXPECT_TRUE(frame.has_value() && frame == area) << "frame " << (frame ? frame->toString() : "not reported")
                                                        << ", work area " << (area ? area->toString() : "none");
    }

    // Chooses Visual, Open on, Display 1 from the window's menu bar; false when the menu does not list it.
    bool chooseDisplayOneFromTheVisualMenu()
    {
        auto& bar = app->menuBar();
        const int visual = bar.getMenuBarNames().indexOf("Visual");
        if (visual < 0)
            return false;
        const auto menu = bar.getMenuForIndex(visual, "Visual");
        for (juce::PopupMenu::MenuItemIterator item(menu, true); item.next();)
            if (item.getItem().text == "Display 1")
            {
                bar.menuItemSelected(item.getItem().itemID, visual);
                return true;
            }
        return false;
    }

    std::vector<std::string> pluginNames() const
    {
        std::vector<std::string> names;
        for (const auto& c : app->appState().scannedPlugins.get())
            names.push_back(c.name);
        return names;
    }

    juce::File root;
    std::string previousTmpDir;
    std::optional<ScopedEnvironmentVariable> jackServer; // none while a test talks to the shared server
    AppPaths paths;
    NotificationCenter center;
    TavoVisualProjectionWindowController projection;
    TavoMenuController menus { center, projection };
    ScriptedDialogs dialogs;
    int quits = 0;
    std::unique_ptr<TavoApp> app;
};

TEST_F(AppStartup, OpensTheMainWindowWithTheDefaultSetlistAndTheMenuBar)
{
    start();
    auto* window = app->mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(app->contentView(), nullptr);
    EXPECT_EQ(dialogs.dialogsShown(), 0u) << "the default setlist comes without an alert";

    auto& state = app->appState();
    ASSERT_EQ(state.songs.get().size(), 1u);
    EXPECT_EQ(state.selectedSongIndex.get(), std::optional<int>(0));
    ASSERT_EQ(app->audioEngine().channels().size(), 1u);
    EXPECT_EQ(app->contentView()->model().selectedChannelId.get(), app->audioEngine().channels()[0]->id);
    EXPECT_TRUE(static_cast<bool>(app->audioEngine().pluginComponentResolver));
    EXPECT_TRUE(static_cast<bool>(app->audioEngine().onMidiControlMessage));
    EXPECT_FALSE(state.scannedPlugins.get().empty()) << "the installed instruments (mda-lv2)";

    // The window was resolved: the delegate knows the state, the menu bar is installed, the window placed once.
    EXPECT_EQ(app->delegate().appState.lock().get(), &state);
    EXPECT_GE(menus.buildCount(), 1);
    ASSERT_NE(window->getMenuBarComponent(), nullptr);
    EXPECT_EQ(app->menuBar().getMenuBarNames(),
              juce::StringArray({ "TAVO", "File", "Edit", "Mode", "Visual", "Settings", "Help" }));
    EXPECT_TRUE(app->didApplyInitialWindowFrame());
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(window->getBounds(), DesktopWorkArea::visibleArea(*display));

    // A language change installs the bar again in the new language; later resolutions never move the window.
    window->setBounds(10, 10, 1100, 800);
    state.language = Language::german;
    EXPECT_TRUE(pumpUntil([&] { return app->menuBar().getMenuBarNames()[1] == "Datei"; }, 5000));
    app->mainWindowResolved();
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(10, 10, 1100, 800));
}

// Under a window manager the player sees the whole window, its title bar on the screen and its bottom edge at
// the bottom of the visible area: the frame fills the display's visible area. (Runs under openbox from the start:
// tests/support/own-display.sh --window-manager.)
TEST_F(AppStartup, UnderAWindowManagerTheFrameFillsTheVisibleArea)
{
    start();
    ASSERT_TRUE(pumpUntil([&] { return app->didApplyInitialWindowFrame(); }));
    expectFrameOnTheWorkArea();
}

// A window manager that reports the frame only after the window was placed (here one that starts later) gets
// it fitted all the same. (Runs on a display of its own with no window manager until it starts one.)
TEST_F(AppStartup, UnderAWindowManagerThatReportsTheFrameLateTheFrameStillFillsTheVisibleArea)
{
    start();
    ASSERT_TRUE(pumpUntil([&] { return app->didApplyInitialWindowFrame(); }));
    Openbox manager;
    ASSERT_TRUE(manager.managing()) << "openbox manages the display";
    expectFrameOnTheWorkArea();
}

// A desktop whose panels keep room at the screen's edges (here openbox with margins, running before Tavo starts,
// as a desktop does): the frame fills the rest of the screen, not all of it, and a rest lower than the window's
// usual least size (a laptop screen under a panel) holds it whole. (Runs on a display of its own.)
TEST_F(AppStartup, UnderAWindowManagerKeepingRoomForPanelsTheFrameFillsTheWorkArea)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    const juce::BorderSize<int> panels(30, 0, 330, 0);
    const auto rest = panels.subtractedFrom(display->totalArea);
    ASSERT_LT(rest.getHeight(), TavoMainWindow::minimumHeight) << "the test needs a screen 1080 high or less";
    Openbox manager(panels);
    ASSERT_TRUE(manager.managing()) << "openbox manages the display";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (workArea() != std::optional(rest) && std::chrono::steady_clock::now() < end)
        pump(50);
    ASSERT_EQ(workArea(), std::optional(rest)) << "openbox keeps the room for the panels";

    start();
    ASSERT_TRUE(pumpUntil([&] { return app->didApplyInitialWindowFrame(); }));
    expectFrameOnTheWorkArea();
    EXPECT_LE(app->mainWindow()->getConstrainer()->getMinimumHeight(), rest.getHeight());
}

// Open on puts the projection in full screen on the display; leaving full screen (Ctrl+Alt+F) gives back a window
// whose frame, the window manager's title bar included, lies on the display's visible area where it was placed,
// not the window itself at that size with the title bar pushing its bottom off the screen.
TEST_F(AppStartup, UnderAWindowManagerTheFrameOfTheProjectionFitsTheScreenAfterFullScreen)
{
    start();
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    const auto screen = display->totalArea; // JUCE's list of displays may be read again meanwhile
    const auto inFullScreen = [](unsigned long window) {
        return commandOutput("xprop -id " + std::to_string(window) + " _NET_WM_STATE 2>/dev/null")
                   .find("_NET_WM_STATE_FULLSCREEN")
               != std::string::npos;
    };
    // The first opening makes the window; the second finds it out of full screen.
    for (const auto* opening : { "a new window", "the window again" })
    {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(chooseDisplayOneFromTheVisualMenu()) << "Open on lists the display";
        ASSERT_TRUE(pumpUntil([&] { return projection.window() != nullptr && projection.window()->isShowing(); }, 30000));
        const auto window = reinterpret_cast<unsigned long>(projection.window()->getWindowHandle());
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (frameOnScreen(window) != std::optional(screen) && std::chrono::steady_clock::now() < end)
            pump(50);
        ASSERT_EQ(frameOnScreen(window), std::optional(screen)) << "in full screen on the whole display";
        ASSERT_TRUE(inFullScreen(window));

        auto* peer = app->mainWindow()->getPeer();
        ASSERT_NE(peer, nullptr);
        peer->handleKeyPress(juce::KeyPress('F', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0));
        ASSERT_TRUE(pumpUntil([&] { return ! projection.window()->isInFullScreen(); }, 10000));
        end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (inFullScreen(window) && std::chrono::steady_clock::now() < end)
            pump(50);
        ASSERT_FALSE(inFullScreen(window)) << "the window manager has left full screen";
        expectFrameOnTheWorkArea(window);
    }
}

// The window is painted before its slow start-up steps (the engine's first start and the output device, the
// default setlist): they follow the first paint once, however often the window paints; a window that never
// paints gets them all the same, and a window closed before it appeared never does.
TEST_F(AppStartup, TheWindowPaintsFirstAndAppearsOncePerOpening)
{
    app = std::make_unique<TavoApp>(options());
    auto* view = app->contentView();
    ASSERT_NE(view, nullptr);
    int paints = 0;
    std::optional<int> appearancesAtFirstPaint;
    std::size_t songsAtFirstPaint = 0;
    bool runningAtFirstPaint = true;
    view->onPainted = [&] {
        if (paints++ > 0)
            return;
        appearancesAtFirstPaint = app->mainWindowAppearances();
        songsAtFirstPaint = app->appState().songs.get().size();
        runningAtFirstPaint = app->audioEngine().engine().isRunning();
    };
    ASSERT_TRUE(pumpUntil([&] { return app->mainWindowAppearances() > 0; }, 30000));
    EXPECT_EQ(appearancesAtFirstPaint, std::optional<int>(0)) << "painted before the settings and the appearance";
    EXPECT_EQ(songsAtFirstPaint, 0u);
    EXPECT_FALSE(runningAtFirstPaint) << "the engine's first start waits for the paint too";
    EXPECT_TRUE(app->audioEngine().engine().isRunning());
    for (int i = 0; i < 5; ++i)
    {
        view->repaint();
        pump(40);
    }
    view->onPainted = nullptr;
    EXPECT_GT(paints, 1);
    EXPECT_EQ(app->mainWindowAppearances(), 1);
    EXPECT_EQ(app->appState().songs.get().size(), 1u);
    EXPECT_TRUE(static_cast<bool>(app->audioEngine().pluginComponentResolver));

    const auto waitLimit = static_cast<int>(std::chrono::duration<double, std::milli>(TavoApp::paintWaitLimit).count());
    struct Opening
    {
        const char* what;
        std::function<void()> afterOpening;
        int appearances;
    };
    const std::vector<Opening> openings {
        { "a window that never paints", [&] { app->mainWindow()->setVisible(false); }, 2 },
        { "a window closed before it appears", [&] { app->closeMainWindow(); }, 2 },
        { "a window opened again", [] {}, 3 },
    };
    for (const auto& opening : openings)
    {
        SCOPED_TRACE(opening.what);
        app->closeMainWindow();
        app->openMainWindow();
        opening.afterOpening();
        pumpUntil([&] { return app->mainWindowAppearances() == opening.appearances; }, 30000);
        pump(2 * waitLimit);
        EXPECT_EQ(app->mainWindowAppearances(), opening.appearances);
        EXPECT_EQ(app->appState().songs.get().size(), 1u) << "the songs in place are kept";
    }
}

TEST_F(AppStartup, MenuKeysAndTheCloseButtonReachTheirCommandsThroughTheWindow)
{
    start();
    auto* window = app->mainWindow();
    ASSERT_NE(window, nullptr);
    window->toFront(true);
    pump(50);
    auto* peer = window->getPeer();
    ASSERT_NE(peer, nullptr);
    const auto press = [&](juce::KeyPress key) {
        peer->handleKeyPress(key);
        pump(30);
    };

    press(juce::KeyPress('L', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE(app->appState().isLiveModeEnabled.get()) << "Ctrl+Shift+L: Live Mode";
    press(juce::KeyPress('E', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_FALSE(app->appState().isLiveModeEnabled.get()) << "Ctrl+Shift+E: Edit Mode";
    press(juce::KeyPress('m', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE(app->appState().isMidiLearnMode.get()) << "Ctrl+Shift+M: Learn";

    dialogs.alertAnswers = { Dialogs::AlertAnswer::third };
    press(juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ(dialogs.alertsShown.size(), 1u) << "Ctrl+Q: the save-before-quit alert";
    EXPECT_EQ(quits, 0);

    dialogs.alertAnswers = { Dialogs::AlertAnswer::second };
    window->closeButtonPressed();
    EXPECT_EQ(dialogs.alertsShown.size(), 2u);
    EXPECT_EQ(quits, 1);
}

// The projection is reached the way a player reaches it: the window's Visual menu opens it on a display, and
// the menu's key closes it.
TEST_F(AppStartup, TheVisualMenuOfTheWindowOpensAndClosesTheProjection)
{
    start();
    ASSERT_TRUE(chooseDisplayOneFromTheVisualMenu()) << "Open on lists the display";
    EXPECT_TRUE(pumpUntil([&] { return projection.window() != nullptr && projection.window()->isShowing(); }, 10000));

    app->mainWindow()->toFront(true); // the keys go to the window that has the focus
    pumpUntil([&] { return app->mainWindow()->isActiveWindow(); }, 5000);
    auto* peer = app->mainWindow()->getPeer();
    ASSERT_NE(peer, nullptr);
    peer->handleKeyPress(juce::KeyPress('W', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0));
    EXPECT_TRUE(pumpUntil([&] { return projection.window() == nullptr || ! projection.window()->isShowing(); }, 10000))
        << "Ctrl+Alt+W: Close Projection";
}

// Keys the projection has no use for go on to the main window in the order they were pressed, however quickly
// they follow each other: a digit right after Ctrl+Shift+L mutes a strip, and one right after Ctrl+Shift+E does
// not.
TEST_F(AppStartup, KeysPassedOnFromTheProjectionAreTakenInTheOrderTheyWerePressed)
{
    start();
    ASSERT_EQ(app->audioEngine().channels().size(), 1u);
    ASSERT_TRUE(chooseDisplayOneFromTheVisualMenu()) << "Open on lists the display";
    ASSERT_TRUE(pumpUntil([&] { return projection.window() != nullptr && projection.window()->isShowing(); }, 30000));

    const auto ctrlShift = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier;
    auto* stage = projection.window();
    auto& strip = *app->audioEngine().channels()[0];
    const auto& live = app->appState().isLiveModeEnabled;
    EXPECT_TRUE(stage->keyPressed(juce::KeyPress('L', ctrlShift, 0)));
    EXPECT_TRUE(stage->keyPressed(juce::KeyPress('1')));
    EXPECT_TRUE(pumpUntil([&] { return live.get() && strip.mute.get(); })) << "Live Mode on, then 1 mutes strip 1";

    EXPECT_TRUE(stage->keyPressed(juce::KeyPress('E', ctrlShift, 0)));
    stage->keyPressed(juce::KeyPress('1'));
    bool keysThrough = false; // posted after both keys, so it runs after whatever they left waiting
    juce::MessageManager::callAsync([&] { keysThrough = true; });
    EXPECT_TRUE(pumpUntil([&] { return keysThrough && ! live.get(); })) << "Edit Mode";
    EXPECT_TRUE(strip.mute.get()) << "in Edit Mode, 1 is no live key: a 1 taken too early unmutes the strip";
}

TEST_F(AppStartup, DamagedSettingsAndRecentFilesGiveDefaultsAndOneLineEach)
{
    writeText(paths.settingsFile(), "{\"tavo.audio.ioBufferFrameSize\": 25");
    writeText(paths.recentFilesFile(), "[\"/a.tavo\", 7");
    ::testing::internal::CaptureStdout();
    start();
    const auto printed = ::testing::internal::GetCapturedStdout();

    const auto countOf = [&printed](const std::string& prefix) {
        int count = 0;
        for (std::size_t at = printed.find(prefix); at != std::string::npos; at = printed.find(prefix, at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(countOf("Failed to load settings: "), 1) << printed;
    EXPECT_EQ(countOf("Failed to load recent files: "), 1) << printed;
    auto& state = app->appState();
    EXPECT_EQ(state.audioIOBufferFrameSize.get(), 128u);
    EXPECT_EQ(state.visualBlendMode.get(), VisualBlendMode::plusLighter);
    EXPECT_TRUE(state.recentFiles.get().empty());
    EXPECT_EQ(state.songs.get().size(), 1u) << "the app starts as usual";

    // The next write replaces the damaged file with a sound one.
    state.audioIOBufferFrameSize = 512u;
    app.reset();
    start();
    EXPECT_EQ(app->appState().audioIOBufferFrameSize.get(), 512u);
}

TEST_F(AppStartup, TheCachedPluginListIsUsedAtOnceAndTheRefreshedOneWhenTheBackgroundScanEnds)
{
    start(); // no cache yet: the first scan runs before the window opens, and writes the cache
    const auto complete = pluginNames();
    ASSERT_NE(std::find(complete.begin(), complete.end(), "MDA Piano"), complete.end());
    app.reset();

    // An older cache that lacks the piano.
    const auto cache = root.getChildFile("cache/Tavo/plugin-scan.xml");
    ASSERT_TRUE(cache.existsAsFile()) << cache.getFullPathName();
    auto xml = juce::parseXML(cache);
    ASSERT_NE(xml, nullptr);
    std::function<void(juce::XmlElement&)> dropPiano = [&](juce::XmlElement& element) {
        for (auto* child = element.getFirstChildElement(); child != nullptr;)
        {
            auto* next = child->getNextElement();
            if (child->getStringAttribute("name") == "MDA Piano")
                element.removeChildElement(child, true);
            else
                dropPiano(*child);
            child = next;
        }
    };
    dropPiano(*xml);
    ASSERT_TRUE(xml->writeTo(cache));

    app = std::make_unique<TavoApp>(options());
    const auto atOnce = pluginNames();
    EXPECT_EQ(std::find(atOnce.begin(), atOnce.end(), "MDA Piano"), atOnce.end()) << "the cached list, at once";
    EXPECT_EQ(atOnce.size() + 1, complete.size());
    EXPECT_TRUE(pumpUntil([&] { return pluginNames() == complete; })) << "the refreshed list after the scan";
}

// The stored output device and buffer size reach the engine when the window first shows; a stored device
// that has gone leaves the engine running on the default one.
TEST_F(AppStartup, TheStoredOutputDeviceAndBufferSizeAreAppliedAtStart)
{
    std::string why;
    useTheJackServer();
    if (! jackServerReachable(why))
        GTEST_SKIP() << why;

    const auto deviceOptions = std::optional<EngineGraph::Options>(EngineGraph::Options {
        EngineGraph::Options::Rendering::device, 48000.0, 512, {}, {} });
    for (const std::string& stored : { std::string("JACK:"), std::string("JACK:unplugged interface") })
    {
        SCOPED_TRACE(stored);
        app.reset();
        std::string uid = stored;
        if (stored == "JACK:")
        {
            start(deviceOptions);
            // A server under load can refuse a look's client now and then: a look that finds nothing is made again.
            std::optional<AudioOutputDevice> jack;
            for (int attempt = 0; attempt < 5 && ! jack; ++attempt)
            {
                app->audioEngine().rescanOutputDevices();
                for (const auto& device : app->audioEngine().availableOutputDevices())
                    if (! jack && device.uid.rfind("JACK:", 0) == 0)
                        jack = device;
            }
            ASSERT_TRUE(jack.has_value()) << "no look found the server's output";
            uid = jack->uid;
            app.reset();
        }
        writeText(paths.settingsFile(), "{\"tavo.audio.ioBufferFrameSize\": 256, \"tavo.audio.outputDeviceUID\": \""
                                            + uid + "\"}");
        start(deviceOptions);
        auto& graph = app->audioEngine().engine();
        EXPECT_TRUE(pumpUntil([&] { return graph.isRunning(); }, 10000))
            << app->audioEngine().lastEngineStartError().value_or("");
        ASSERT_NE(graph.currentDevice(), nullptr);
        EXPECT_EQ(graph.currentDevice()->getTypeName(), "JACK");
        EXPECT_EQ(app->appState().audioOutputDeviceUID.get(), std::optional<std::string>(uid))
            << "the stored choice is kept even when the device has gone";
    }
}

// A first start before the sound server runs: no output can be opened, and the header says so. The server
// starts; the player opens the menus (which look for outputs again) and chooses the server's output in Settings >
// Audio Output: the engine runs on it and the header's warning goes, without a restart.
TEST_F(AppStartup, WithNoOutputTheHeaderSaysSoUntilThePlayerChoosesOne)
{
    PrivateJackServer server;
    if (! server.ready() || ! server.startedHere())
        GTEST_SKIP() << (server.ready() ? "the server is not this test's to stop" : server.why());
    server.stop();
    const auto deviceOptions = std::optional<EngineGraph::Options>(EngineGraph::Options {
        EngineGraph::Options::Rendering::device, 48000.0, 512, {}, {} });
    start(deviceOptions);
    auto& engine = app->audioEngine();
    if (engine.engine().isRunning())
        GTEST_SKIP() << "an ALSA output device is there: Tavo starts with sound";
    auto& header = app->contentView()->headerBar();
    EXPECT_EQ(app->appState().audioOutputStatus.get(), AudioOutputStatus::none);
    EXPECT_EQ(header.audioOutputText(), "Not open");

    ASSERT_TRUE(server.startAgain()) << server.why();
    const auto outputItem = [this]() -> std::optional<MenuItem> {
        const auto* item = menus.mainMenu().find([](const MenuItem& candidate) {
            return candidate.action == MenuAction::selectAudioOutput
                   && candidate.representedObject.toString().startsWith("JACK:");
        });
        return item != nullptr ? std::optional(*item) : std::nullopt;
    };
    // Opening the menus looks again; the bar is built again with what the look found. (A look can fail to open
    // its client on a loaded machine: the menus are opened again.)
    for (int attempt = 0; attempt < 5 && ! outputItem(); ++attempt)
    {
        menus.refreshAudioOutputs();
        pumpUntil([&] { return ! engine.isScanningOutputDevices(); }, 30000);
        pump(50);
    }
    const auto chosen = outputItem();
    ASSERT_TRUE(chosen.has_value()) << "the menus list no JACK output";
    menus.perform(*chosen);
    pump(50);
    EXPECT_TRUE(engine.engine().isRunning()) << engine.lastEngineStartError().value_or("");
    EXPECT_EQ(app->appState().audioOutputStatus.get(), AudioOutputStatus::open);
    EXPECT_EQ(header.audioOutputText(), "");
    app.reset(); // before its server goes
}

} // namespace
} // namespace tavo::testing
