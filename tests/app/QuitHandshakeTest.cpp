/*
 * Checks when a request to quit ends the application and when it is called off. Each request
 * enters through the app delegate, which puts the question to the main view; scripted dialog
 * answers then stand for the user, and a callback counts the actual quits in a shared counter. The
 * delegate's reply says whether to end now, to stay, or to wait for a request already in progress.
 * A delegate that has quit goes on answering that it is ending, so tests that need a fresh
 * handshake replace it.
 */
#include "AppShellTestSupport.h"

#include <gtest/gtest.h>

namespace tavo::testing {
namespace {

using Answer = Dialogs::AlertAnswer;

class QuitHandshake : public AppShellFixture
{
};

// Every way the save-before-quit alert can end, from a clean and a changed setlist, with and without a file.
TEST_F(QuitHandshake, TheProcessEndsOnlyAfterASuccessfulSaveOrAChoiceNotToSave)
{
    // One row of the table: the starting setlist, the scripted answers and the expected outcome.
    // In the alert, first saves, second quits without saving and third cancels.
    struct Case
    {
        std::string name;
        bool withFile;
        bool dirty;
        bool fileGoneBeforeSave; // its folder removed: the save fails
        std::vector<Answer> alertAnswers;
        std::vector<std::optional<std::string>> saveAnswers; // file names in the fixture's folder; none: cancelled
        std::string alertTitle;
        bool quits;
        // Start of the expected standard output; empty means nothing may be printed and no notice
        // shown.
        std::string printed;
    };
    const std::vector<Case> cases {
        { "clean, not saved", false, false, false, { Answer::second }, {}, "Guardar el setlist antes de salir?", true, "" },
        { "changed, with file, saved", true, true, false, { Answer::first }, {}, "Guardar cambios en el setlist?", true, "" },
        { "changed, the save fails", true, true, true, { Answer::first }, {}, "Guardar cambios en el setlist?", false,
          "Failed to save setlist: " },
        { "no file, save panel cancelled", false, true, false, { Answer::first }, { std::nullopt },
          "Guardar cambios en el setlist?", false, "" },
        { "no file, saved from the panel", false, false, false, { Answer::first }, { "chosen.tavo" },
          "Guardar el setlist antes de salir?", true, "" },
        { "cancelled", true, true, false, { Answer::third }, {}, "Guardar cambios en el setlist?", false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The main view and counters of the previous row are cleared before the state is emptied,
        // so each row starts with no songs, no file and no quits.
        content.reset();
        quits = 0;
        dialogs.alertsShown.clear();
        dialogs.noticesShown.clear();
        state->songs = std::vector<SongConfig> {};
        state->currentFilePath = std::nullopt;
        const auto sub = folder / "sets";
        std::filesystem::create_directories(sub);
        showMainView();
        if (c.withFile)
        {
            const auto file = writeFile("sets/show.tavo", tavo::writeSetlist({ song("Opener", {}) }, {}).value());
            model().loadSetlist(file);
            ASSERT_TRUE(finishSwitch());
        }
        // Changing the tempo after the load is what makes the setlist differ from its file; 133 is
        // also the value looked for in the saved file.
        if (c.dirty)
            model().setTempo(133);
        // The folder is removed only now because the load above needs it; the save then has
        // nowhere to write.
        if (c.fileGoneBeforeSave)
            std::filesystem::remove_all(sub);
        for (const auto a : c.alertAnswers)
            dialogs.alertAnswers.push_back(a);
        for (const auto& s : c.saveAnswers)
            dialogs.saveAnswers.push_back(s ? std::optional(folder / *s) : std::nullopt);

        const auto printed = capturedStdout([&] {
            const auto reply = delegate->applicationShouldTerminate();
            // The answers are already scripted, so the alert and any save finish inside the call
            // and the reply is final: now or cancel, not later.
            EXPECT_EQ(reply, c.quits ? TavoAppDelegate::TerminateReply::terminateNow
                                     : TavoAppDelegate::TerminateReply::terminateCancel);
        });
        ASSERT_EQ(dialogs.alertsShown.size(), 1u);
        EXPECT_EQ(dialogs.alertsShown[0].messageText, c.alertTitle);
        EXPECT_EQ(quits, c.quits ? 1 : 0);
        // Holds for both outcomes: a cancelled request must not stay pending, or the next one
        // would be taken for a repeat.
        EXPECT_FALSE(delegate->isTerminationPending());
        EXPECT_TRUE(dialogs.scriptUsed());
        if (c.printed.empty())
            EXPECT_EQ(printed, "");
        else
            EXPECT_EQ(printed.rfind(c.printed, 0), 0u) << printed;
        EXPECT_EQ(dialogs.noticesShown.size(), c.printed.empty() ? 0u : 1u) << "a failed save is told in a notice";
        // Reads the file back only where a save must have happened: the row quits, the answer was
        // first, and there was a path from the loaded file or the save panel. The changed setlist
        // must hold 133, while the one saved from the panel was not changed and must hold 120.
        if (c.quits && (c.withFile || ! c.saveAnswers.empty()) && c.alertAnswers[0] == Answer::first)
        {
            const auto saved = readSetlist(readFile(*state->currentFilePath.get()));
            ASSERT_TRUE(saved.ok());
            EXPECT_EQ(saved.value().songs.front().tempoBpm, c.dirty ? 133u : 120u);
        }
        if (! c.quits)
        {
            // Not quitting leaves the request answered: the next one asks again.
            dialogs.alertAnswers.push_back(Answer::second);
            // The alert count reaches 2 because this request asks afresh, and the quit count
            // reaches 1 because the first request left it at 0.
            delegate->applicationShouldTerminate();
            EXPECT_EQ(dialogs.alertsShown.size(), 2u);
            EXPECT_EQ(quits, 1);
        }
        // The delegate has quit by the end of every row, and such a delegate replies terminateNow
        // without an alert, so the next row needs a new one.
        delegate = std::make_unique<TavoAppDelegate>(center, [this] { ++quits; });
    }
}

// The hook runs while the first request is still inside its alert, so the delegate is entered
// again before it has returned. The repeats get terminateLater and consume no answer; the one
// scripted answer settles the first request. It is tried with a cancel and then with a quit, which
// must be counted once despite the nested request.
TEST_F(QuitHandshake, ASecondRequestWhileTheAlertIsUpShowsNoSecondAlertAndTheFirstAnswerDecides)
{
    showMainView();
    std::optional<TavoAppDelegate::TerminateReply> secondReply;
    alertDialogs.whileAlertIsUp = [&] {
        // The window manager's close, then Ctrl+Q, while the alert waits.
        secondReply = delegate->applicationShouldTerminate();
        delegate->applicationShouldTerminate();
        EXPECT_EQ(quits, 0) << "nothing ends before the answer";
    };
    dialogs.alertAnswers.push_back(Answer::third);
    EXPECT_EQ(delegate->applicationShouldTerminate(), TavoAppDelegate::TerminateReply::terminateCancel);
    EXPECT_EQ(secondReply, TavoAppDelegate::TerminateReply::terminateLater);
    EXPECT_EQ(dialogs.alertsShown.size(), 1u);
    EXPECT_EQ(quits, 0);

    alertDialogs.whileAlertIsUp = [&] { delegate->applicationShouldTerminate(); };
    dialogs.alertAnswers.push_back(Answer::second);
    delegate->applicationShouldTerminate();
    EXPECT_EQ(dialogs.alertsShown.size(), 2u);
    EXPECT_EQ(quits, 1);

    // Once quitting, later requests change nothing.
    EXPECT_EQ(delegate->applicationShouldTerminate(), TavoAppDelegate::TerminateReply::terminateNow);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(dialogs.alertsShown.size(), 2u);
}

// Without an observer for the termination request nobody could ever reply, so the delegate has to
// quit at once instead of waiting. Both ways of having no observer are tried: a main view that was
// never shown, and one that was destroyed.
TEST_F(QuitHandshake, WithNoMainViewToAnswerTheApplicationQuitsAtOnce)
{
    // Start-up that never got as far as the main view.
    EXPECT_EQ(delegate->applicationShouldTerminate(), TavoAppDelegate::TerminateReply::terminateNow);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(dialogs.dialogsShown(), 0u);

    // A main view that has gone: its observer went with it.
    delegate = std::make_unique<TavoAppDelegate>(center, [this] { ++quits; });
    showMainView();
    content.reset();
    EXPECT_EQ(center.observerCount(TavoCommands::requestTermination), 0u);
    EXPECT_EQ(delegate->applicationShouldTerminate(), TavoAppDelegate::TerminateReply::terminateNow);
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(dialogs.dialogsShown(), 0u);

    // A stray answer with no request waiting does nothing.
    delegate->replyToApplicationShouldTerminate(true);
    EXPECT_EQ(quits, 2);
}

// Takes the quit action from the built menu and performs it, so the alert appearing shows that the
// item leads to the handshake. Cancelling must leave the quit count at 0.
TEST_F(QuitHandshake, TheQuitItemGoesThroughTheSameHandshake)
{
    showMainView();
    installMenus();
    const auto* quit = menus->mainMenu().findAction(MenuAction::terminate);
    ASSERT_NE(quit, nullptr);
    dialogs.alertAnswers.push_back(Answer::third);
    menus->perform(*quit);
    EXPECT_EQ(dialogs.alertsShown.size(), 1u);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(buildsAfterTheQueue(), 0) << "quitting rebuilds nothing";
}

} // namespace
} // namespace tavo::testing
