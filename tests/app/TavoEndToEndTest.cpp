// The real Tavo program under the test display, driven as a player would with xdotool: its menus (opened with
// a click on the menu bar, then the popup's arrow keys), its key equivalents and its alerts.
#include "controls/TavoLookAndFeel.h"
#include "model/SetlistJson.h"
#include "support/CommandOutput.h"
#include "support/UniqueTempFolder.h"
#include "support/XdotoolDisplay.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

extern char** environ;

namespace tavo::testing {
namespace {

std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// What a shell command printed (its standard output), trimmed of the final line break.
std::string output(const std::string& command)
{
    auto text = commandOutput(command);
    while (! text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::seconds deadline = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

// Tavo started with a private home, configuration, data and cache folder, its standard output in a file.
class TavoProcess
{
public:
    TavoProcess(const std::filesystem::path& root, const std::filesystem::path& outputFile)
    {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string variable(*entry);
            if (variable.rfind("HOME=", 0) != 0 && variable.rfind("XDG_", 0) != 0)
                variables.push_back(variable);
        }
        for (const auto& [name, folder] : { std::pair { "HOME", "home" }, { "XDG_CONFIG_HOME", "config" },
                                            { "XDG_DATA_HOME", "data" }, { "XDG_CACHE_HOME", "cache" } })
            variables.push_back(std::string(name) + "=" + (root / folder).string());
        std::vector<char*> environment;
        for (auto& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::string program = TAVO_EXECUTABLE;
        char* arguments[] = { program.data(), nullptr };
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environment.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~TavoProcess()
    {
        if (running())
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

    bool running()
    {
        if (pid <= 0 || exitStatus)
            return false;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            exitStatus = status;
            return false;
        }
        return true;
    }

    // "running", or how the process ended (for failure messages).
    std::string state()
    {
        if (running())
            return "Tavo runs";
        if (exitStatus && WIFSIGNALED(*exitStatus))
            return "Tavo was ended by signal " + std::to_string(WTERMSIG(*exitStatus));
        return "Tavo has ended with status " + std::to_string(exitCode().value_or(-1));
    }

    std::optional<int> exitCode()
    {
        running();
        if (exitStatus && WIFEXITED(*exitStatus))
            return WEXITSTATUS(*exitStatus);
        return std::nullopt;
    }

    pid_t id() const { return pid; }

private:
    pid_t pid = -1;
    std::optional<int> exitStatus;
};

class TavoEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto why = whyNoXdotoolDisplay())
            GTEST_SKIP() << *why;
    }

    // The visible, titled top-level windows of a process (the main window, alerts; not the popup menus), by X
    // window id.
    static std::vector<std::string> windowsOf(pid_t pid)
    {
        return visibleWindows({ "--pid", juce::String(pid), "--name", "." });
    }

    // The process's largest visible titled window: its main window (alerts are smaller). Empty while it has none
    // as large as a main window.
    static std::string mainWindowOf(pid_t pid)
    {
        std::string largest;
        long largestArea = 0;
        for (const auto& id : windowsOf(pid))
        {
            std::stringstream geometry(output("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
            long width = 0, height = 0;
            for (std::string line; std::getline(geometry, line);)
            {
                if (line.rfind("WIDTH=", 0) == 0)
                    width = std::atol(line.c_str() + 6);
                if (line.rfind("HEIGHT=", 0) == 0)
                    height = std::atol(line.c_str() + 7);
            }
            if (width >= 800 && width * height > largestArea)
            {
                largest = id;
                largestArea = width * height;
            }
        }
        return largest;
    }

    static void xdotool(const std::string& arguments)
    {
        ASSERT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments;
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the program takes its turn
    }

    // The centre of a top-level menu's title in the menu bar, which sits at the top of the window's client
    // area (the window manager draws any title bar outside it).
    static juce::Point<int> menuTitleCentre(int index)
    {
        const juce::StringArray titles { "TAVO", "File", "Edit", "Mode", "Visual", "Settings", "Help" };
        TavoLookAndFeel look;
        juce::MenuBarComponent bar;
        bar.setLookAndFeel(&look);
        bar.setSize(1024, look.getDefaultMenuBarHeight());
        int x = 0;
        for (int i = 0; i < index; ++i)
            x += look.getMenuBarItemWidth(bar, i, titles[i]);
        const int width = look.getMenuBarItemWidth(bar, index, titles[index]);
        bar.setLookAndFeel(nullptr);
        return { x + width / 2, look.getDefaultMenuBarHeight() / 2 };
    }

    // How many windows of the process are visible, popup menus included.
    static std::size_t visibleWindowCount(pid_t pid)
    {
        return visibleWindows({ "--pid", juce::String(pid) }).size();
    }

    // Opens the File menu's Open Recent submenu and chooses its entry at the index (newest first).
    void openRecent(pid_t pid, const std::string& window, int index)
    {
        const auto before = visibleWindowCount(pid);
        const auto file = menuTitleCentre(1);
        // On a loaded machine the bar may not be installed yet when the first click comes: click again until
        // the menu opens (never while it is open, which would close it).
        bool opened = false;
        for (int attempt = 0; attempt < 12 && ! opened; ++attempt)
        {
            if (visibleWindowCount(pid) > before)
                break;
            xdotool("mousemove --window " + window + " " + std::to_string(file.x) + " " + std::to_string(file.y)
                    + " click 1");
            opened = waitFor([&] { return visibleWindowCount(pid) > before; }, std::chrono::seconds(5));
        }
        ASSERT_TRUE(waitFor([&] { return visibleWindowCount(pid) > before; })) << "the File menu opens";
        xdotool("key Down Down Down Right"); // New, Open, Open Recent, and into its list
        ASSERT_TRUE(waitFor([&] { return visibleWindowCount(pid) > before + 1; })) << "the recent list opens";
        for (int i = 0; i < index; ++i)
            xdotool("key Down");
        xdotool("key Return");
    }

    // Waits for a window of the process other than the main window (an alert) and gives it the keyboard.
    std::string waitForAlert(pid_t pid, const std::string& mainWindow)
    {
        std::string alert;
        waitFor([&] {
            for (const auto& id : windowsOf(pid))
                if (id != mainWindow)
                    alert = id;
            return ! alert.empty();
        });
        if (! alert.empty())
            xdotool("windowfocus --sync " + alert);
        return alert;
    }

    static int linesContaining(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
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

    std::string window;
    ASSERT_TRUE(waitFor([&] {
        window = mainWindowOf(tavo.id());
        return ! window.empty() || ! tavo.running();
    }, std::chrono::seconds(120)));
    ASSERT_TRUE(tavo.running()) << readText(printed);
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the first menu bar is installed from the queue
    window = mainWindowOf(tavo.id());
    ASSERT_FALSE(window.empty());
    xdotool("windowfocus --sync " + window);

    ASSERT_NO_FATAL_FAILURE(openRecent(tavo.id(), window, 0)) // the damaged file
        << tavo.state() << "; its output:\n" << readText(printed);
    ASSERT_FALSE(waitForAlert(tavo.id(), window).empty()) << "the save alert before switching setlists";
    xdotool("key ctrl+d");
    ASSERT_TRUE(waitFor([&] { return linesContaining(readText(printed), "Failed to load setlist") == 1; }))
        << readText(printed);

    xdotool("windowfocus --sync " + window);
    ASSERT_NO_FATAL_FAILURE(openRecent(tavo.id(), window, 1)) // the good one
        << tavo.state() << "; its output:\n" << readText(printed);
    ASSERT_FALSE(waitForAlert(tavo.id(), window).empty());
    xdotool("key ctrl+d");
    xdotool("windowfocus --sync " + window);

    xdotool("key ctrl+shift+l"); // live mode: the arrow keys step through the songs
    xdotool("key Down");
    xdotool("key Up");
    xdotool("key ctrl+s");
    ASSERT_TRUE(waitFor([&] { return readText(fixture).find("\"version\"") != std::string::npos; }))
        << "Ctrl+S writes the opened file\n" << readText(printed);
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
    ASSERT_TRUE(waitFor([&] { return ! tavo.running(); }, std::chrono::seconds(60)));
    EXPECT_EQ(tavo.exitCode(), std::optional<int>(0));
    EXPECT_TRUE(std::filesystem::exists(fixture)) << "the alert's Save wrote the file again before quitting";
    const auto output = readText(printed);
    EXPECT_EQ(linesContaining(output, "Failed to load setlist"), 1) << output;
    EXPECT_EQ(linesContaining(output, "Failed to save"), 0) << output;
}

} // namespace
} // namespace tavo::testing
