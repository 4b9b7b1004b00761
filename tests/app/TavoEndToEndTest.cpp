// The real Tavo program under the test display, driven as a player would with xdotool: its menus (opened with
// a click on the menu bar, then the popup's arrow keys), its key equivalents and its alerts.
#include "TavoDriver.h"

#include "model/SetlistJson.h"
#include "support/UniqueTempFolder.h"
#include "support/XdotoolDisplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

namespace tavo::testing {
namespace {

class TavoEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto why = whyNoXdotoolDisplay())
            GTEST_SKIP() << *why;
    }

    void TearDown() override { std::filesystem::remove_all(root); }

    const std::filesystem::path root { makeUniqueTempFolder("tavo-end-to-end").getFullPathName().toStdString() };
};

// Open Recent with a damaged file prints one line and keeps the setlist; with a good one it loads it (both
// behind the save alert, answered "Don't Save" with Ctrl+D); live mode and a song step from the keyboard;
// Ctrl+S writes the file in full; Ctrl+Q asks to save, Return saves and the program ends.
TEST_F(TavoEndToEnd, OpenRecentSwitchSongsLiveModeSaveAndQuitThroughTheAlert)
{
    const auto fixture = root / "setlists" / "Gig.tavo";
    const auto damaged = root / "setlists" / "Damaged.tavo";
    // A bare list of songs: Tavo reads it, and writes the full setlist object back on save.
    writeText(fixture, R"([{"name": "Opening", "tempo_bpm": 96}, {"name": "Ballad", "tempo_bpm": 72}])");
    writeText(damaged, "{ this is not a setlist");
    writeText(root / "data" / "Tavo" / "recent_setlists.json",
              "[\"" + damaged.string() + "\", \"" + fixture.string() + "\"]");

    const auto printed = root / "tavo-output.txt";
    TavoProcess tavo(root, printed);
    ASSERT_TRUE(tavo.started());

    const auto window = waitForMainWindow(tavo);
    ASSERT_FALSE(window.empty()) << tavo.state() << "\n" << readText(printed);
    xdotool("windowfocus --sync " + window);

    ASSERT_TRUE(openRecent(tavo.id(), window, 0)) // the damaged file
        << tavo.state() << "; its output:\n" << readText(printed);
    ASSERT_FALSE(waitForAlert(tavo.id(), window).empty()) << "the save alert before switching setlists";
    xdotool("key ctrl+d");
    ASSERT_TRUE(waitFor([&] { return linesContaining(readText(printed), "Failed to load setlist") == 1; }))
        << readText(printed);

    xdotool("windowfocus --sync " + window);
    ASSERT_TRUE(openRecent(tavo.id(), window, 1)) // the good one
        << tavo.state() << "; its output:\n" << readText(printed);
    ASSERT_FALSE(waitForAlert(tavo.id(), window).empty());
    xdotool("key ctrl+d");
    // The file opens once the alert's loop has wound down, and keys pressed before that are taken first: the keys
    // below wait until it has opened and heads the recent list.
    const auto recent = root / "data" / "Tavo" / "recent_setlists.json";
    ASSERT_TRUE(waitFor([&] {
        const auto list = nlohmann::json::parse(readText(recent), nullptr, false);
        return list.is_array() && ! list.empty() && list[0] == fixture.string();
    })) << "the good file opens and heads the recent list: " << readText(recent) << "; its output:\n"
        << readText(printed);
    xdotool("windowfocus --sync " + window);

    xdotool("key ctrl+shift+l"); // live mode: the arrow keys step through the songs
    xdotool("key Down");
    xdotool("key Up");
    xdotool("key ctrl+s");
    ASSERT_TRUE(waitFor([&] { return readText(fixture).find("\"version\"") != std::string::npos; }))
        << "Ctrl+S writes the opened file; " << tavo.state() << "; the windows: " << windowsOf(tavo.id()).size()
        << "; the screen: " << pictureOfTheScreen() << "; its output:\n" << readText(printed);
    const auto saved = tavo::readSetlist(readText(fixture));
    ASSERT_TRUE(saved.ok());
    ASSERT_EQ(saved.value().songs.size(), 2u);
    EXPECT_EQ(saved.value().songs[0].name, "Opening");
    EXPECT_EQ(saved.value().songs[1].tempoBpm, 72u);

    std::filesystem::remove(fixture);
    xdotool("key ctrl+q");
    ASSERT_FALSE(waitForAlert(tavo.id(), window).empty()) << "quitting always asks first";
    EXPECT_TRUE(tavo.running()) << "nothing ends before the answer";
    xdotool("key Return"); // Save
    ASSERT_TRUE(waitFor([&] { return ! tavo.running(); }, std::chrono::seconds(60)))
        << tavo.state() << "; the file saved again: " << std::filesystem::exists(fixture) << "; the windows left: "
        << windowsOf(tavo.id()).size() << "; the screen: " << pictureOfTheScreen() << "; its output:\n"
        << readText(printed);
    EXPECT_EQ(tavo.exitCode(), std::optional<int>(0));
    EXPECT_TRUE(std::filesystem::exists(fixture)) << "the alert's Save wrote the file again before quitting";
    const auto output = readText(printed);
    EXPECT_EQ(linesContaining(output, "Failed to load setlist"), 1) << output;
    EXPECT_EQ(linesContaining(output, "Failed to save"), 0) << output;
}

} // namespace
} // namespace tavo::testing
