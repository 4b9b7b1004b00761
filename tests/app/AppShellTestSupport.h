#pragma once

#include "SongControlTestSupport.h"

#include "app/ContentView.h"
#include "app/NotificationCenter.h"
#include "app/TavoAppDelegate.h"
#include "app/TavoCommands.h"
#include "app/TavoMenuController.h"
#include "model/SetlistJson.h"
#include "visuals/TavoVisualProjectionWindowController.h"
#include "support/ScopedEnvironmentVariable.h"

#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavo::testing {

// Dialogs that run a step of the test while an alert is up (a second quit request, say), then answer from
// the script.
class InterruptibleDialogs final : public Dialogs
{
public:
    explicit InterruptibleDialogs(ScriptedDialogs& script) : script(script) {}

    std::function<void()> whileAlertIsUp;

    AlertAnswer runAlert(const Alert& alert) override
    {
        if (auto step = std::exchange(whileAlertIsUp, nullptr))
            step();
        return script.runAlert(alert);
    }
    void runNotice(const Notice& notice) override { script.runNotice(notice); }
    std::optional<std::filesystem::path> runOpenPanel(const std::string& extension) override
    {
        return script.runOpenPanel(extension);
    }
    std::optional<std::filesystem::path> runOpenPanelForAny(const std::vector<std::string>& extensions) override
    {
        return script.runOpenPanelForAny(extensions);
    }
    std::optional<std::filesystem::path> runSavePanel(const std::string& extension,
                                                      const std::string& defaultName) override
    {
        return script.runSavePanel(extension, defaultName);
    }

private:
    ScriptedDialogs& script;
};

// The application shell over the song control's rig: the main view (ContentView, drawn nowhere), a
// notification centre, menu controller and delegate of the test's own, and the scripted dialogs.
class AppShellFixture : public SongControlFixture
{
protected:
    void SetUp() override
    {
        // Only the tests that are about JACK devices talk to a JACK server, so the others do not crowd the
        // shared one with clients.
        jackServer.emplace("JACK_DEFAULT_SERVER", "tavo-no-server-for-this-test");
        SongControlFixture::SetUp();
        view.reset(); // the main view below owns its own controller
        engine->rescanOutputDevices(); // here and now, so no background look adds a build at a time of its own
        menus = std::make_unique<TavoMenuController>(center, projection);
        menus->displayNames = [this] { return displays; };
        menus->chooseVideoFile = [this] {
            auto answer = videoAnswers.empty() ? std::nullopt : videoAnswers.front();
            if (! videoAnswers.empty())
                videoAnswers.pop_front();
            return answer;
        };
        menus->showHelpWindow = [this](Language language, AppState::Colour) { helpShownIn.push_back(language); };
        menus->terminate = [this] { delegate->applicationShouldTerminate(); };
        menus->onRebuildMenuBar = [this] { ++builds; };
        delegate = std::make_unique<TavoAppDelegate>(center, [this] { ++quits; });
        // Every command but the quit request, which must find only the main view (or nobody).
        for (const auto name : TavoCommands::all)
            if (name != TavoCommands::requestTermination)
                recorders.push_back(center.addObserver(std::string(name), [this](const Notification& n) {
                posted.push_back(n.name);
            }));
    }

    void TearDown() override
    {
        content.reset();
        menus.reset();
        SongControlFixture::TearDown();
        jackServer.reset();
    }

    // Opens the main view and runs its appearance.
    ContentView& showMainView()
    {
        content = std::make_unique<ContentView>(ContentView::Dependencies {
            *state, engine, scheduler, alertDialogs, center,
            [this](bool mayQuit) { delegate->replyToApplicationShouldTerminate(mayQuit); } });
        content->handleAppear();
        finishSwitch();
        return *content;
    }
    ContentViewModel& model() { return content->model(); }

    // Installs the menu bar and forgets the builds and posts so far.
    void installMenus()
    {
        menus->install(state, engine);
        scheduler.runDue();
        builds = 0;
        posted.clear();
    }

    // How many times the bar was built by the work queued so far.
    int buildsAfterTheQueue()
    {
        scheduler.runDue();
        return std::exchange(builds, 0);
    }

    // A setlist file of the given songs, in the fixture's folder.
    std::filesystem::path writeSetlistFile(const std::string& name, const std::vector<SongConfig>& songs)
    {
        return writeFile(name, tavo::writeSetlist(songs, {}).value());
    }

    // The top-level menu with that title.
    const Menu& topMenu(const std::string& title) const
    {
        const auto* item = menus->mainMenu().findTitle(title);
        if (item == nullptr || item->submenu == nullptr)
            throw std::runtime_error("no menu " + title);
        return *item->submenu;
    }

    static const Menu& submenu(const Menu& menu, const std::string& title)
    {
        const auto* item = menu.findTitle(title);
        if (item == nullptr || item->submenu == nullptr)
            throw std::runtime_error("no submenu " + title);
        return *item->submenu;
    }

    static std::vector<std::string> titlesOf(const Menu& menu)
    {
        std::vector<std::string> titles;
        for (const auto& item : menu.items)
            titles.push_back(item.isSeparator ? "---" : item.title);
        return titles;
    }

    NotificationCenter center;
    TavoVisualProjectionWindowController projection;
    InterruptibleDialogs alertDialogs { dialogs };
    std::unique_ptr<TavoMenuController> menus;
    std::optional<ScopedEnvironmentVariable> jackServer;
    std::unique_ptr<TavoAppDelegate> delegate;
    std::unique_ptr<ContentView> content;
    std::vector<Subscription> recorders;
    std::vector<std::string> posted;
    std::vector<std::string> displays { "" };
    std::deque<std::optional<std::string>> videoAnswers;
    std::vector<Language> helpShownIn;
    int builds = 0;
    int quits = 0;
};

// The main view shown in a real window (1440 × 900) on the test display; skipped without a display.
class MainWindowFixture : public AppShellFixture
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";
        AppShellFixture::SetUp();
        showMainView();
        window = std::make_unique<juce::DocumentWindow>("TAVO", juce::Colours::black, 0);
        window->setUsingNativeTitleBar(true);
        window->setContentNonOwned(content.get(), false);
        window->setBounds(0, 0, 1440, 900);
        window->setVisible(true);
        window->toFront(true);
        settle(50);
    }

    void TearDown() override
    {
        if (window == nullptr)
            return; // skipped before anything was made
        window->clearContentComponent();
        window.reset();
        AppShellFixture::TearDown();
    }

    std::unique_ptr<juce::DocumentWindow> window;
};

} // namespace tavo::testing
