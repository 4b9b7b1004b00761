#include "AppShellTestSupport.h"

#include "app/TavoMenuBar.h"
#include "controls/TavoLookAndFeel.h"
#include "support/JackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace tavo::testing {
namespace {

class TavoMenuModel : public AppShellFixture
{
protected:
    // A key equivalent as "S shift+command".
    static std::string keyOf(const MenuItem& item)
    {
        if (item.keyEquivalent.empty())
            return "";
        std::string text = item.keyEquivalent;
        if (item.keyModifiers & MenuModifiers::shift)
            text += " shift";
        if (item.keyModifiers & MenuModifiers::option)
            text += " option";
        if (item.keyModifiers & MenuModifiers::command)
            text += text.find(' ') == std::string::npos ? " command" : "+command";
        return text;
    }

    static std::vector<std::string> keysOf(const Menu& menu)
    {
        std::vector<std::string> keys;
        for (const auto& item : menu.items)
            keys.push_back(keyOf(item));
        return keys;
    }

    // The menus built after a look that found no JACK server: the test's own server starts "later".
    void installMenusLookingAtNoServer()
    {
        const ScopedEnvironmentVariable noServer("JACK_DEFAULT_SERVER", "tavo-no-such-server");
        engine->rescanOutputDevices();
        installMenus();
    }

    // How many JACK outputs the Audio Output menu lists.
    long jackOutputsListed() const
    {
        const auto& outputs = submenu(topMenu("Settings"), "Audio Output").items;
        return std::count_if(outputs.begin(), outputs.end(), [](const MenuItem& item) {
            return item.representedObject.toString().startsWith("JACK:");
        });
    }

    static std::vector<bool> ticksOf(const Menu& menu)
    {
        std::vector<bool> ticks;
        for (const auto& item : menu.items)
            ticks.push_back(item.ticked);
        return ticks;
    }
};

TEST_F(TavoMenuModel, TheBarInEachLanguage)
{
    struct Case
    {
        Language language;
        std::vector<std::string> menus;
        std::string quit;
        std::string bufferItem;
    };
    const std::vector<Case> cases {
        { Language::english, { "TAVO", "File", "Edit", "Mode", "Visual", "Settings", "Help" }, "Quit TAVO", "128 samples" },
        { Language::spanish, { "TAVO", "Archivo", "Edición", "Modo", "Visual", "Configuracion", "Ayuda" },
          "Salir de TAVO", "128 samples" },
        { Language::french, { "TAVO", "Fichier", "Edition", "Mode", "Visuel", "Configuration", "Aide" }, "Quitter TAVO",
          "128 echantillons" },
        { Language::italian, { "TAVO", "File", "Modifica", "Modo", "Visual", "Impostazioni", "Aiuto" }, "Esci da TAVO",
          "128 campioni" },
        { Language::german, { "TAVO", "Datei", "Bearbeiten", "Modus", "Visual", "Einstellungen", "Hilfe" },
          "TAVO beenden", "128 Samples" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(toText(c.language)));
        state->language = c.language;
        menus = std::make_unique<TavoMenuController>(center, projection); // a fresh application menu in this language
        menus->displayNames = [] { return std::vector<std::string> { "" }; };
        menus->install(state, engine);
        EXPECT_EQ(titlesOf(menus->mainMenu()), c.menus);
        for (const auto& top : menus->mainMenu().items)
        {
            ASSERT_NE(top.submenu, nullptr);
            EXPECT_EQ(top.submenu->title, top.title) << "each menu carries its item's title";
            EXPECT_EQ(top.action, MenuAction::none);
        }
        const auto& application = *menus->mainMenu().items[0].submenu;
        EXPECT_EQ(titlesOf(application), (std::vector<std::string> { c.menus[5], "---", c.quit }));
        EXPECT_EQ(application.items[0].identifier, TavoMenuController::audioSettingsIdentifier);
        EXPECT_EQ(application.items[2].action, MenuAction::terminate);
        EXPECT_EQ(keyOf(application.items[2]), "q command");
        const auto& settings = topMenu(c.menus[5]);
        EXPECT_EQ(settings.items[0].submenu->items[2].title, c.bufferItem);
        // Nothing in the bar is disabled.
        EXPECT_EQ(menus->mainMenu().find([](const MenuItem& item) { return ! item.isSeparator && ! item.isEnabled(); }),
                  nullptr);
    }
}

TEST_F(TavoMenuModel, ItemsKeysTicksAndRepresentedObjectsInEnglish)
{
    state->isMidiLearnMode = true;
    state->visualBlendMode = VisualBlendMode::screen;
    state->audioIOBufferFrameSize = 512u;
    state->visualBackgroundVideoPath = std::optional<std::string>("/videos/stage loop.mov");
    displays = { "", "Projector" };
    installMenus();

    const auto& file = topMenu("File");
    EXPECT_EQ(titlesOf(file), (std::vector<std::string> { "New Setlist", "Open Setlist...", "Open Recent", "Save",
                                                          "Save As..." }));
    EXPECT_EQ(keysOf(file), (std::vector<std::string> { "n command", "o command", "", "s command", "S shift+command" }));

    const auto& edit = topMenu("Edit");
    EXPECT_EQ(titlesOf(edit),
              (std::vector<std::string> { "Copy Channel", "Cut Channel", "Paste Channel", "Duplicate Channel" }));
    EXPECT_EQ(keysOf(edit), (std::vector<std::string> { "c command", "x command", "v command", "d command" }));

    const auto& mode = topMenu("Mode");
    EXPECT_EQ(titlesOf(mode),
              (std::vector<std::string> { "Edit Mode", "Live Mode", "---", "Learn", "Clear All MIDI Learn" }));
    EXPECT_EQ(keysOf(mode),
              (std::vector<std::string> { "E shift+command", "L shift+command", "", "M shift+command", "" }));
    EXPECT_EQ(ticksOf(mode), (std::vector<bool> { true, false, false, true, false }));

    const auto& visual = topMenu("Visual");
    EXPECT_EQ(titlesOf(visual), (std::vector<std::string> { "Open on", "Blend Mode", "Background Video",
                                                            "Toggle Full Screen", "---", "Close Projection" }));
    EXPECT_EQ(keysOf(visual), (std::vector<std::string> { "", "", "", "f option+command", "", "w option+command" }));
    const auto& screens = submenu(visual, "Open on");
    EXPECT_EQ(titlesOf(screens), (std::vector<std::string> { "Display 1", "Projector" }));
    EXPECT_EQ(static_cast<int>(screens.items[1].representedObject), 1);
    const auto& blend = submenu(visual, "Blend Mode");
    EXPECT_EQ(titlesOf(blend), (std::vector<std::string> { "Multiply", "Screen", "Add", "Normal" }));
    EXPECT_EQ(ticksOf(blend), (std::vector<bool> { false, true, false, false }));
    EXPECT_EQ(blend.items[2].representedObject.toString(), "plusLighter");
    EXPECT_EQ(titlesOf(submenu(visual, "Background Video")),
              (std::vector<std::string> { "Choose Background Video...", "stage loop.mov", "---",
                                          "Clear Background Video" }));
    EXPECT_EQ(submenu(visual, "Background Video").items[1].action, MenuAction::noop);

    const auto& settings = topMenu("Settings");
    const auto& sizes = submenu(settings, "I/O Buffer Size");
    EXPECT_EQ(titlesOf(sizes), (std::vector<std::string> { "32 samples", "64 samples", "128 samples", "256 samples",
                                                           "512 samples", "1024 samples" }));
    EXPECT_EQ(ticksOf(sizes), (std::vector<bool> { false, false, false, false, true, false }));
    EXPECT_EQ(static_cast<juce::int64>(sizes.items[5].representedObject), 1024);

    // Audio Output lists the engine's real devices (the JACK server's, when one runs).
    const auto& outputs = submenu(settings, "Audio Output");
    const auto devices = engine->availableOutputDevices();
    EXPECT_EQ(outputs.items[0].title, "System Default");
    EXPECT_TRUE(outputs.items[0].ticked);
    if (devices.empty())
    {
        EXPECT_EQ(titlesOf(outputs), (std::vector<std::string> { "System Default", "No audio outputs found" }));
    }
    else
    {
        ASSERT_EQ(outputs.items.size(), devices.size() + 2);
        EXPECT_TRUE(outputs.items[1].isSeparator);
        for (std::size_t i = 0; i < devices.size(); ++i)
        {
            EXPECT_EQ(outputs.items[i + 2].title, devices[i].name);
            EXPECT_EQ(outputs.items[i + 2].representedObject.toString().toStdString(), devices[i].uid);
        }
    }

    const auto& help = topMenu("Help");
    EXPECT_EQ(titlesOf(help), (std::vector<std::string> { "TAVO Help" }));
    EXPECT_EQ(keysOf(help), (std::vector<std::string> { "/ command" }));
}

TEST_F(TavoMenuModel, TicksAndListsShowTheStateOfTheLastBuild)
{
    installMenus();
    state->isLiveModeEnabled = true; // from the header: no rebuild
    state->audioOutputDeviceUID = std::optional<std::string>("JACK:system");
    EXPECT_TRUE(topMenu("Mode").items[0].ticked) << "the bar is static between builds";
    EXPECT_TRUE(submenu(topMenu("Settings"), "Audio Output").items[0].ticked);

    menus->rebuild();
    EXPECT_EQ(ticksOf(topMenu("Mode")), (std::vector<bool> { false, true, false, false, false }));
    EXPECT_FALSE(submenu(topMenu("Settings"), "Audio Output").items[0].ticked);
}

// Opening the menus looks for output devices and waits a short while for the look, so the Audio Output menu
// lists a JACK server started after the last look at once, and no longer lists one that has stopped.
TEST_F(TavoMenuModel, OpeningTheMenusListsTheOutputsThereAreNow)
{
    // A server of its own: clients of other test processes come and go on the shared one and change the list.
    PrivateJackServer server;
    if (! server.ready())
        GTEST_SKIP() << server.why();
    installMenusLookingAtNoServer();
    EXPECT_EQ(jackOutputsListed(), 0);
    menus->rebuild();
    EXPECT_EQ(jackOutputsListed(), 0) << "a build shows the devices the last look found";

    // The look ends well within this on any machine; the wait is a hang guard here. The scheduler is never
    // advanced: what the menu lists comes from the opening alone.
    menus->outputLookWait = std::chrono::seconds(60);
    TavoMenuBar bar(*menus);
    // JUCE tells the bar it is active before it builds the menu that opens. A busy server can refuse one look's
    // client (the player opens the menu again).
    for (int opening = 0; opening < 3 && jackOutputsListed() == 0; ++opening)
    {
        bar.menuBarActivated(true);
        bar.menuBarActivated(false);
    }
    EXPECT_GT(jackOutputsListed(), 0) << "a server started after the last look is listed as the menus open";
    const int builds = menus->buildCount();
    bar.menuBarActivated(true);
    bar.menuBarActivated(false);
    EXPECT_EQ(menus->buildCount(), builds) << "an unchanged list builds nothing";

    server.stop();
    bar.menuBarActivated(true);
    EXPECT_EQ(jackOutputsListed(), 0) << "a stopped server is gone at the next opening";
    bar.menuBarActivated(false);
}

// A server that answers slowly holds the menu up no longer than the short wait: the menu opens with the list of
// the last look, and when the look ends with a new list, the open menu is shown again from it.
TEST_F(TavoMenuModel, AnOpenMenuShowsTheListOfALookThatEndsLate)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";
    PrivateJackServer server;
    if (! server.ready())
        GTEST_SKIP() << server.why();
    installMenusLookingAtNoServer();
    TavoMenuBar bar(*menus);
    // The bar in a window of its own that has the keyboard, as in Tavo: a menu of a program that is not in
    // front closes at once.
    TavoLookAndFeel look;
    juce::Component window;
    window.setLookAndFeel(&look);
    juce::MenuBarComponent shown(&bar);
    window.setBounds(0, 0, 800, 400);
    shown.setBounds(0, 0, 800, look.getDefaultMenuBarHeight());
    window.addAndMakeVisible(shown);
    window.addToDesktop(0);
    window.setVisible(true);
    bar.attach(&shown);
    int late = 0;
    menus->onOutputsListedLate = [&] {
        ++late;
        bar.showOpenMenuAgain();
    };
    const auto openMenu = [] { return juce::Component::getCurrentlyModalComponent(); };
    const auto pumpUntil = [&](const std::function<bool()>& condition) {
        for (int turn = 0; turn < 6000 && ! condition(); ++turn)
        {
            scheduler.advance(0.02);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
        return condition();
    };

    ASSERT_TRUE(pumpUntil([&] {
        window.toFront(true);
        return juce::Process::isForegroundProcess();
    }));

    server.hold(); // the look waits for the server's answer
    shown.showMenu(bar.getMenuBarNames().indexOf("Settings"));
    EXPECT_TRUE(engine->isScanningOutputDevices()) << "the menu opened without the look";
    EXPECT_EQ(jackOutputsListed(), 0) << "it shows the last look's list";
    ASSERT_TRUE(pumpUntil([&] { return openMenu() != nullptr; }));
    const juce::Component::SafePointer<juce::Component> first(openMenu());

    server.letGo();
    ASSERT_TRUE(pumpUntil([&] { return late > 0; })) << "the look ends once the server answers";
    EXPECT_GT(jackOutputsListed(), 0);
    EXPECT_TRUE(pumpUntil([&] { return first == nullptr && openMenu() != nullptr && openMenu()->isShowing(); }))
        << "the open menu was closed and opened again from the new list";
    EXPECT_EQ(late, 1);

    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil([&] { return openMenu() == nullptr; });
    bar.attach(nullptr);
    menus->onOutputsListedLate = nullptr;
    window.removeFromDesktop();
    window.setLookAndFeel(nullptr);
}

// A JACK server runs at a buffer size of its own, which its clients cannot set. The I/O Buffer Size menu ticks
// the size the server runs at and offers no other (a server size that is none of the menu's is shown as well);
// the stored size that cannot apply prints nothing; opening the menus after the server's size changed shows the
// new one.
TEST_F(TavoMenuModel, OnAJackServerTheBufferSizeMenuShowsTheServersSizeAndOffersNoOther)
{
    PrivateJackServer server;
    if (! server.ready())
        GTEST_SKIP() << server.why();
    std::optional<std::string> uid;
    for (int attempt = 0; attempt < 5 && ! uid; ++attempt)
    {
        engine->rescanOutputDevices();
        for (const auto& device : engine->availableOutputDevices())
            if (device.uid.rfind("JACK:", 0) == 0)
                uid = device.uid;
    }
    ASSERT_TRUE(uid.has_value()) << "no look found the server's output";
    const auto pumpUntil = [](const std::function<bool()>& condition) {
        for (int turn = 0; turn < 1000 && ! condition(); ++turn)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        return condition();
    };
    const auto runsAt = [this](std::uint32_t frames) {
        const auto sizes = engine->deviceBufferSizes();
        return sizes && sizes->current == frames;
    };
    const auto enabledOf = [](const Menu& menu) {
        std::vector<bool> enabled;
        for (const auto& item : menu.items)
            enabled.push_back(item.isEnabled());
        return enabled;
    };

    state->audioIOBufferFrameSize = 128u; // the stored choice
    ASSERT_TRUE(server.setBufferSize(256));
    ::testing::internal::CaptureStdout();
    engine->applyAudioSettings(128, uid); // as at every start
    const auto printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(engine->engine().isRunning()) << engine->lastEngineStartError().value_or("");
    ASSERT_TRUE(pumpUntil([&] { return runsAt(256); }));
    EXPECT_EQ(printed, "") << "no size was asked for that the server cannot take";

    installMenus();
    const auto& sizes = submenu(topMenu("Settings"), "I/O Buffer Size");
    EXPECT_EQ(titlesOf(sizes), (std::vector<std::string> { "32 samples", "64 samples", "128 samples", "256 samples",
                                                           "512 samples", "1024 samples" }));
    EXPECT_EQ(ticksOf(sizes), (std::vector<bool> { false, false, false, true, false, false }));
    EXPECT_EQ(enabledOf(sizes), (std::vector<bool> { false, false, false, true, false, false }));

    ASSERT_TRUE(server.setBufferSize(2048));
    ASSERT_TRUE(pumpUntil([&] { return runsAt(2048); }));
    const int builds = menus->buildCount();
    TavoMenuBar bar(*menus);
    bar.menuBarActivated(true); // the player opens the menus
    EXPECT_EQ(menus->buildCount(), builds + 1) << "built again at once for the new size";
    const auto& larger = submenu(topMenu("Settings"), "I/O Buffer Size");
    EXPECT_EQ(titlesOf(larger), (std::vector<std::string> { "32 samples", "64 samples", "128 samples", "256 samples",
                                                            "512 samples", "1024 samples", "2048 samples" }));
    EXPECT_EQ(ticksOf(larger), (std::vector<bool> { false, false, false, false, false, false, true }));
    EXPECT_EQ(enabledOf(larger), (std::vector<bool>(7, false)));
    for (int turn = 0; turn < 3000 && engine->isScanningOutputDevices(); ++turn)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        scheduler.advance(0.02);
    }
    engine->engine().useOfflineRendering(48000.0, 64); // lets go of the server before it stops
}

TEST_F(TavoMenuModel, OpenRecentListsTheFilesNewestFirstOrSaysThereAreNone)
{
    installMenus();
    EXPECT_EQ(titlesOf(submenu(topMenu("File"), "Open Recent")), (std::vector<std::string> { "No recent files" }));
    EXPECT_EQ(submenu(topMenu("File"), "Open Recent").items[0].action, MenuAction::noop);

    for (int i = 1; i <= 6; ++i)
        state->addRecentFile(writeSetlistFile("set" + std::to_string(i) + ".tavo", { song("S", {}) }));
    menus->rebuild();
    const auto& recent = submenu(topMenu("File"), "Open Recent");
    EXPECT_EQ(titlesOf(recent), (std::vector<std::string> { "set6.tavo", "set5.tavo", "set4.tavo", "set3.tavo",
                                                            "set2.tavo", "---", "Clear Recent Files" }));
    EXPECT_EQ(recent.items[0].representedObject.toString().toStdString(), (folder / "set6.tavo").string());
    EXPECT_EQ(recent.items[0].action, MenuAction::openRecentSetlist);
    EXPECT_EQ(recent.items[6].action, MenuAction::clearRecentSetlists);
}

TEST_F(TavoMenuModel, OpenOnListsEveryDisplayAndSaysWhenThereIsNoExternalOne)
{
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases {
        { {}, { "---", "No external displays" } },
        { { "" }, { "Display 1", "---", "No external displays" } },
        { { "Desk", "" }, { "Desk", "Display 2" } },
    };
    for (const auto& [names, titles] : cases)
    {
        displays = names;
        menus->install(state, engine);
        EXPECT_EQ(titlesOf(submenu(topMenu("Visual"), "Open on")), titles);
    }
}

TEST_F(TavoMenuModel, ALanguageChangeRenamesEveryMenuButTheKeptApplicationMenu)
{
    installMenus();
    state->language = Language::german;
    menus->rebuild();
    EXPECT_EQ(titlesOf(menus->mainMenu()),
              (std::vector<std::string> { "TAVO", "Datei", "Bearbeiten", "Modus", "Visual", "Einstellungen", "Hilfe" }));
    EXPECT_EQ(titlesOf(*menus->mainMenu().items[0].submenu),
              (std::vector<std::string> { "Einstellungen", "---", "Quit TAVO" }))
        << "the application menu is found again and reused, with the Quit item it was made with";
    EXPECT_EQ(titlesOf(*topMenu("Visual").items[1].submenu),
              (std::vector<std::string> { "Multiply", "Screen", "Add", "Normal" }))
        << "blend modes are named in English in every language";
}

// The application menu of a main menu that was there before the first build: found by its title or its Quit
// item, and given exactly one Settings item, at the place of the platform's own or before the item that
// precedes the first Quit, however often the bar is built.
TEST_F(TavoMenuModel, TheApplicationMenuIsFoundAndGetsOneSettingsItem)
{
    const auto quitItem = [] {
        MenuItem quit;
        quit.title = "Quit";
        quit.action = MenuAction::terminate;
        return quit;
    };
    const auto plain = [](std::string title) {
        MenuItem item;
        item.title = std::move(title);
        item.action = MenuAction::noop;
        return item;
    };
    const auto preferences = [] {
        MenuItem item;
        item.title = "Preferences";
        item.action = MenuAction::showPreferencesWindow;
        return item;
    };
    const auto appMenu = [](std::string title, std::vector<MenuItem> items) {
        MenuItem top;
        top.title = std::move(title);
        top.submenu = std::make_shared<Menu>(Menu { top.title, std::move(items) });
        return top;
    };
    struct Case
    {
        std::string name;
        Menu start;
        std::string expectedTitle;
        std::vector<std::string> expectedItems;
    };
    const std::vector<Case> cases {
        { "titled TAVO", Menu { "", { appMenu("TAVO", { plain("About"), plain("Hide") }) } }, "TAVO",
          { "About", "Hide", "Settings" } },
        { "own name, found by Quit", Menu { "", { appMenu("Player", { plain("About"), plain("Hide"), quitItem() }) } },
          "Player", { "About", "Settings", "Hide", "Quit" } },
        { "Quit first", Menu { "", { appMenu("Player", { quitItem() }) } }, "Player", { "Settings", "Quit" } },
        { "platform settings item moves down",
          Menu { "", { appMenu("Player", { plain("About"), preferences(), quitItem() }) } }, "Player",
          { "About", "Settings", "Preferences", "Quit" } },
        { "a localised menu title is no application menu", Menu { "", { appMenu("File", { quitItem() }) } }, "TAVO",
          { "Settings", "---", "Quit TAVO" } },
        { "no submenu", Menu { "", { plain("TAVO") } }, "TAVO", { "Settings", "---", "Quit TAVO" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        menus = std::make_unique<TavoMenuController>(center, projection);
        menus->setMainMenu(c.start);
        for (int build = 0; build < 3; ++build)
            menus->install(state, engine);
        const auto& application = menus->mainMenu().items.at(0);
        EXPECT_EQ(application.title, c.expectedTitle);
        EXPECT_EQ(titlesOf(*application.submenu), c.expectedItems);
        EXPECT_EQ(menus->mainMenu().items.size(), 7u);
        EXPECT_EQ(menus->buildCount(), 3);
    }
}

} // namespace
} // namespace tavo::testing
