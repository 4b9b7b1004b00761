/*
 * Performs hand-built menu items directly on the menu handler and checks what each one leaves
 * behind: posted commands, state, stored settings and rebuilds of the bar. Rebuilds are queued
 * rather than immediate, so a test performs its items first and then reads buildsAfterTheQueue.
 * Each reading covers only the rebuilds since the previous one, which is why the expected counts
 * do not add up within a test. installMenus must come before the first item.
 */
#include "AppShellTestSupport.h"

#include <gtest/gtest.h>

namespace tavo::testing {
namespace {

class MenuCommands : public AppShellFixture
{
protected:
    // The default object is a void var, which is what an item without a payload carries.
    MenuItem item(MenuAction action, juce::var object = {})
    {
        MenuItem chosen;
        chosen.action = action;
        chosen.representedObject = std::move(object);
        return chosen;
    }

    std::string storedSetting(const char* key) { return settings->text(key).value_or("<none>"); }
};

// The six setlist and learn commands expect one rebuild each; the four channel clipboard commands
// expect none.
TEST_F(MenuCommands, FileEditAndLearnItemsPostTheirCommandAndRebuildAsTheBarNeeds)
{
    installMenus();
    struct Case
    {
        MenuAction action;
        std::string posted;
        int builds;
    };
    const std::vector<Case> cases {
        { MenuAction::newSetlist, TavoCommands::newSetlist, 1 },
        { MenuAction::openSetlist, TavoCommands::openSetlist, 1 },
        { MenuAction::clearRecentSetlists, TavoCommands::clearRecentSetlists, 1 },
        { MenuAction::saveSetlist, TavoCommands::saveSetlist, 1 },
        { MenuAction::saveSetlistAs, TavoCommands::saveSetlistAs, 1 },
        { MenuAction::clearMidiLearn, TavoCommands::clearMidiLearn, 1 },
        { MenuAction::copyChannel, TavoCommands::copyChannel, 0 },
        { MenuAction::cutChannel, TavoCommands::cutChannel, 0 },
        { MenuAction::pasteChannel, TavoCommands::pasteChannel, 0 },
        { MenuAction::duplicateChannel, TavoCommands::duplicateChannel, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.posted);
        // The list grows across items, so it is emptied each turn. Comparing the whole list then
        // proves that the item posted exactly one command and nothing else.
        posted.clear();
        menus->perform(item(c.action));
        EXPECT_EQ(posted, std::vector<std::string> { c.posted });
        EXPECT_EQ(buildsAfterTheQueue(), c.builds);
    }
}

// Only an absolute path given as text is posted. A void object, a number and a relative path post
// nothing, yet each still rebuilds the bar, hence one file and four rebuilds.
TEST_F(MenuCommands, ARecentFilePostsItsPathAndAnItemWithoutOneOnlyRebuilds)
{
    installMenus();
    std::vector<std::filesystem::path> files;
    auto watch = center.addObserver(TavoCommands::openRecentSetlist, [&](const Notification& n) {
        // The cast throws for any other payload type, so observers of this command must be handed
        // a filesystem path and not a string.
        files.push_back(std::any_cast<std::filesystem::path>(n.object));
    });
    for (const auto& object : { juce::var("/sets/gig.tavo"), juce::var(), juce::var(3), juce::var("relative.tavo") })
        menus->perform(item(MenuAction::openRecentSetlist, object));
    EXPECT_EQ(files, std::vector<std::filesystem::path> { "/sets/gig.tavo" });
    EXPECT_EQ(buildsAfterTheQueue(), 4);
}

TEST_F(MenuCommands, ModeAndLearnItemsSetTheStateAndAlwaysRebuild)
{
    installMenus();
    menus->perform(item(MenuAction::modeLive));
    EXPECT_TRUE(state->isLiveModeEnabled.get());
    menus->perform(item(MenuAction::modeLive)); // already live: nothing changes, the bar is still rebuilt
    EXPECT_EQ(buildsAfterTheQueue(), 2);
    // The tick is read after the queue has run, because it only appears once the bar has been
    // rebuilt.
    EXPECT_TRUE(topMenu("Mode").items[1].ticked);

    menus->perform(item(MenuAction::modeEdit));
    EXPECT_FALSE(state->isLiveModeEnabled.get());
    menus->perform(item(MenuAction::toggleLearn));
    EXPECT_TRUE(state->isMidiLearnMode.get());
    menus->perform(item(MenuAction::toggleLearn));
    EXPECT_FALSE(state->isMidiLearnMode.get());
    // One rebuild for the edit mode and one for each of the two learn toggles.
    EXPECT_EQ(buildsAfterTheQueue(), 3);
    // These items write the state themselves and do not go through a posted command.
    EXPECT_TRUE(posted.empty());
}

// (The projection window itself is driven by the projection controller's own tests, on real windows.)
TEST_F(MenuCommands, VisualSettingsAreStoredAndRebuildTheBar)
{
    installMenus();

    // A represented object that names no mode does nothing at all.
    for (const auto& object : { juce::var("bogus"), juce::var(2), juce::var() })
        menus->perform(item(MenuAction::selectVisualBlendMode, object));
    // The blend mode is still the one the test started with, so no rejected object fell back to
    // another value.
    EXPECT_EQ(state->visualBlendMode.get(), VisualBlendMode::plusLighter);
    EXPECT_EQ(buildsAfterTheQueue(), 0);

    menus->perform(item(MenuAction::selectVisualBlendMode, "multiply"));
    EXPECT_EQ(state->visualBlendMode.get(), VisualBlendMode::multiply);
    EXPECT_EQ(storedSetting(AppState::blendModeKey), "multiply");
    EXPECT_EQ(buildsAfterTheQueue(), 1);

    // The answers are used up in order, one per chooser: the first is a cancelled dialog, the
    // second a chosen path.
    videoAnswers = { std::nullopt, std::optional<std::string>("/videos/loop.mp4") };
    menus->perform(item(MenuAction::chooseVisualBackgroundVideo)); // cancelled
    EXPECT_EQ(buildsAfterTheQueue(), 0);
    menus->perform(item(MenuAction::chooseVisualBackgroundVideo));
    EXPECT_EQ(storedSetting(AppState::backgroundVideoPathKey), "/videos/loop.mp4");
    EXPECT_EQ(buildsAfterTheQueue(), 1);
    // Clearing must empty both places: the state goes back to no path and the key disappears from
    // the settings.
    menus->perform(item(MenuAction::clearVisualBackgroundVideo));
    EXPECT_EQ(state->visualBackgroundVideoPath.get(), std::nullopt);
    EXPECT_EQ(storedSetting(AppState::backgroundVideoPathKey), "<none>") << "a cleared path leaves the store";
    EXPECT_EQ(buildsAfterTheQueue(), 1);

    menus->perform(item(MenuAction::closeVisualProjection));
    EXPECT_EQ(buildsAfterTheQueue(), 0) << "the projection items leave the bar as it is";
}

TEST_F(MenuCommands, AudioSettingsAreStoredAppliedAndRebuildTheBar)
{
    installMenus();
    // The size must be a number and not negative: the text "256" is refused although it reads as a
    // valid size.
    for (const auto& object : { juce::var("256"), juce::var(), juce::var(-1) })
        menus->perform(item(MenuAction::selectAudioBufferSize, object));
    EXPECT_EQ(state->audioIOBufferFrameSize.get(), 128u);
    EXPECT_EQ(buildsAfterTheQueue(), 0);

    menus->perform(item(MenuAction::selectAudioBufferSize, 256));
    EXPECT_EQ(state->audioIOBufferFrameSize.get(), 256u);
    EXPECT_EQ(settings->integer(AppState::ioBufferFrameSizeKey), 256);
    menus->perform(item(MenuAction::selectAudioBufferSize, 256)); // the same size: applied and rebuilt again
    EXPECT_EQ(buildsAfterTheQueue(), 2);
    // The submenu's fourth entry stands for 256 and carries the tick after the rebuild.
    EXPECT_TRUE(submenu(topMenu("Settings"), "I/O Buffer Size").items[3].ticked);

    // An output is named by text, so a number is ignored without a rebuild.
    menus->perform(item(MenuAction::selectAudioOutput, 42));
    EXPECT_EQ(buildsAfterTheQueue(), 0);
    menus->perform(item(MenuAction::selectAudioOutput, "JACK:gone"));
    EXPECT_EQ(storedSetting(AppState::outputDeviceUIDKey), "JACK:gone");
    // The system output is expressed as no device UID at all, so choosing it removes the key that
    // the previous item stored.
    menus->perform(item(MenuAction::selectSystemAudioOutput));
    EXPECT_EQ(state->audioOutputDeviceUID.get(), std::nullopt);
    EXPECT_EQ(storedSetting(AppState::outputDeviceUIDKey), "<none>");
    // One rebuild for the named device and one for the return to the system output.
    EXPECT_EQ(buildsAfterTheQueue(), 2);
}

TEST_F(MenuCommands, HelpOpensInTheCurrentLanguageWithoutARebuild)
{
    installMenus();
    // The language is changed after the menus were installed, so help has to read it when the item
    // is chosen.
    state->language = Language::italian;
    menus->perform(item(MenuAction::showHelp));
    EXPECT_EQ(helpShownIn, std::vector<Language> { Language::italian });
    EXPECT_EQ(buildsAfterTheQueue(), 0);
}

TEST_F(MenuCommands, WithTheStateOrTheEngineGoneTheStepsThatNeedThemAreSkipped)
{
    installMenus();
    // Installing again replaces the state and engine given before. The fixture still holds the
    // real state, so the checks below can show that it was not touched.
    menus->install(nullptr, engine); // the state is gone
    menus->perform(item(MenuAction::modeLive));
    menus->perform(item(MenuAction::selectAudioBufferSize, 64));
    menus->perform(item(MenuAction::showHelp));
    EXPECT_FALSE(state->isLiveModeEnabled.get());
    EXPECT_EQ(state->audioIOBufferFrameSize.get(), 128u);
    EXPECT_TRUE(helpShownIn.empty());
    EXPECT_EQ(buildsAfterTheQueue(), 0) << "no state: no rebuild is queued";

    menus->install(state, nullptr); // the engine is gone
    // Set to zero by hand because the last check reads the counter itself instead of going through
    // buildsAfterTheQueue.
    builds = 0;
    menus->perform(item(MenuAction::modeLive));
    // Changing the mode needs only the state, so it still works without an engine.
    EXPECT_TRUE(state->isLiveModeEnabled.get());
    menus->rebuild();
    EXPECT_EQ(builds, 0) << "no engine: nothing is rebuilt";
}

} // namespace
} // namespace tavo::testing
