/*
 * Starts the Tavo executable as a child process with folders of its own, works it through xdotool
 * and judges it by its windows and the pixels on the screen. TavoProcess keeps the process id and,
 * once the child has been reaped, its exit status; the other functions find windows by that id.
 * Where a menu title sits and which colours to expect are worked out here with the same look and
 * feel class. A test usually waits for the main window, then chooses from a menu, which opens it
 * first and retries when nothing comes of it.
 */
#include "TavoDriver.h"

#include "ScreenGrab.h"

#include "controls/TavoLookAndFeel.h"
#include "support/CommandOutput.h"
#include "support/XdotoolDisplay.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace tavo::testing {

// A file that can't be opened gives an empty string, just as an empty file does.
std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is a temporary, so the text is written out and the file
// closed before the function returns.
void writeText(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string output(const std::string& command)
{
    auto text = commandOutput(command);
    // Only newlines at the end go, so that a printed window id can be compared or put into another
    // command as it is.
    while (! text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Polls about every 20 ms and checks once more after the deadline, so the condition is tried at
// least once even with a deadline of zero. A slow condition is not interrupted and can make the
// wait longer than the deadline.
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

TavoProcess::TavoProcess(const std::filesystem::path& root, const std::filesystem::path& outputFile)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable(*entry);
        // rfind from position 0 tests for a prefix. Inherited values are dropped first, so that
        // each name set below occurs once; other XDG_ variables are dropped without a replacement,
        // while DISPLAY and the rest pass through.
        if (variable.rfind("HOME=", 0) != 0 && variable.rfind("XDG_", 0) != 0)
            variables.push_back(variable);
    }
    for (const auto& [name, folder] : { std::pair { "HOME", "home" }, { "XDG_CONFIG_HOME", "config" },
                                        { "XDG_DATA_HOME", "data" }, { "XDG_CACHE_HOME", "cache" } })
        variables.push_back(std::string(name) + "=" + (root / folder).string());
    // These pointers lead into the strings of variables, which must not grow or change from here
    // until the spawn.
    std::vector<char*> environment;
    for (auto& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order: standard output goes to the file first, then standard error
    // is made a copy of it. The other way round, errors would go to the test's own output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::string program = TAVO_EXECUTABLE;
    char* arguments[] = { program.data(), nullptr };
    // posix_spawn returns an error number on failure. The -1 makes running() answer false, which
    // also keeps the destructor from calling kill with -1, a value that addresses every process
    // the caller may signal.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environment.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

TavoProcess::~TavoProcess()
{
    if (running())
    {
        // SIGKILL can't be caught or ignored, so the blocking wait after it ends, and it leaves no
        // zombie behind.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// Asks without blocking and stores the status when the child has ended. A child can be reaped only
// once, so later calls answer from exitStatus and never wait on an id the system may have given to
// another process.
bool TavoProcess::running()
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

std::string TavoProcess::state()
{
    // This call also refreshes exitStatus, which the lines below read. A process that never
    // started is reported with status -1.
    if (running())
        return "Tavo runs";
    if (exitStatus && WIFSIGNALED(*exitStatus))
        return "Tavo was ended by signal " + std::to_string(WTERMSIG(*exitStatus));
    return "Tavo has ended with status " + std::to_string(exitCode().value_or(-1));
}

std::optional<int> TavoProcess::exitCode()
{
    // Called for its side effect of collecting the status. The result is nullopt while the process
    // runs and after an end by signal.
    running();
    if (exitStatus && WIFEXITED(*exitStatus))
        return WEXITSTATUS(*exitStatus);
    return std::nullopt;
}

// The arguments pass through a shell, so callers must quote what needs it. A failed command is a
// fatal failure of the test but leaves only this function; a caller that must stop has to check
// for it.
void xdotool(const std::string& arguments)
{
    ASSERT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments;
}

std::vector<std::string> windowsOf(pid_t pid)
{
    return visibleWindows({ "--pid", juce::String(pid), "--name", "." });
}

juce::Rectangle<int> windowArea(const std::string& window)
{
    // xwininfo, whose position is the client area's own: xdotool's adds a window manager's frame to it.
    std::stringstream lines(output("xwininfo -id " + window + " 2>/dev/null"));
    // Stays empty if xwininfo prints nothing, for instance because the window has gone;
    // mainWindowOf then passes it over as too narrow.
    juce::Rectangle<int> area;
    for (std::string line; std::getline(lines, line);)
    {
        // Reads the number after a label, so "Width: 1024" gives 1024. The match is
        // case-sensitive, which keeps "Border width:" out, and the full "Absolute upper-left"
        // label keeps the relative position out.
        const auto value = [&line](const char* name) {
            const auto at = line.find(name);
            return at != std::string::npos ? std::optional<int>(std::atoi(line.c_str() + at + std::strlen(name)))
                                           : std::nullopt;
        };
        if (const auto x = value("Absolute upper-left X:"))
            area.setX(*x);
        if (const auto y = value("Absolute upper-left Y:"))
            area.setY(*y);
        if (const auto width = value("Width:"))
            area.setWidth(*width);
        if (const auto height = value("Height:"))
            area.setHeight(*height);
    }
    return area;
}

std::string mainWindowOf(pid_t pid)
{
    std::string largest;
    long largestArea = 0;
    for (const auto& id : windowsOf(pid))
    {
        const auto area = windowArea(id);
        const long size = static_cast<long>(area.getWidth()) * area.getHeight();
        // Windows under 800 pixels wide, as small dialogs are, don't count even when they are the
        // only ones. The result is then an empty string.
        if (area.getWidth() >= 800 && size > largestArea)
        {
            largest = id;
            largestArea = size;
        }
    }
    return largest;
}

std::string focusedWindow()
{
    return output("xdotool getwindowfocus 2>/dev/null");
}

// Where a top-level menu's title sits in the bar, from the left of the window's client area.
static juce::Range<int> menuTitleSpan(int index)
{
    // Names and order have to match the application's bar, because a title's start is the sum of
    // the widths before it: File, index 1, starts where TAVO ends.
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
    return { x, x + width };
}

juce::Point<int> menuTitleCentre(int index)
{
    const auto span = menuTitleSpan(index);
    return { span.getStart() + span.getLength() / 2, TavoLookAndFeel().getDefaultMenuBarHeight() / 2 };
}

// Whether two colours of the screen are the same but for the rounding of their drawing.
static bool nearColour(juce::Colour a, juce::Colour b)
{
    // The differences of the three channels are added up: 2 in each makes 6 and still passes, 7 in
    // a single one does not. Alpha is ignored.
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen())
               + std::abs(a.getBlue() - b.getBlue()) <= 6;
}

// The colour of an empty stretch of the bar at a height, as the main window draws it.
static juce::Colour menuBarBackground(int y)
{
    TavoLookAndFeel look;
    // This bar has no menus, so its middle column shows plain background at whatever height is
    // asked for.
    juce::MenuBarComponent bar;
    bar.setLookAndFeel(&look);
    bar.setSize(64, look.getDefaultMenuBarHeight());
    juce::Image image(juce::Image::RGB, bar.getWidth(), bar.getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(TavoLookAndFeel::grey(20)); // the window's background, under the bar's translucent fill
        bar.paintEntireComponent(g, true);
    }
    bar.setLookAndFeel(nullptr);
    return image.getPixelAt(bar.getWidth() / 2, y);
}

bool menuBarIsPainted(const std::string& window)
{
    const auto client = windowArea(window);
    const int row = menuTitleCentre(0).y;
    // Looks 4 pixels in from the right edge, at the height of the titles' centre but away from the
    // titles on the left, where a painted bar shows only its background.
    return nearColour(screenPixels({ { client.getRight() - 4, client.getY() + row } }).front(), menuBarBackground(row));
}

bool menuBarShowsItsTitles(const std::string& window)
{
    // A window not yet painted can show anything there, titles' worth of contrast included.
    if (! menuBarIsPainted(window))
        return false;
    const auto client = windowArea(window);
    const int row = menuTitleCentre(0).y;
    // The scan ends at the middle of Help, the last title. One pixel in that row that differs from
    // the background is enough to say that titles are there.
    const int titlesEnd = client.getX() + menuTitleCentre(6).x;
    std::vector<juce::Point<int>> points;
    for (int x = client.getX() + 2; x < titlesEnd; ++x)
        points.push_back({ x, client.getY() + row });
    const auto colours = screenPixels(points);
    const auto background = menuBarBackground(row);
    return ! std::all_of(colours.begin(), colours.end(), [&](juce::Colour c) { return nearColour(c, background); });
}

bool menuShowsBelowItsTitle(const std::string& window, int index)
{
    // The menu opens inside the window, just below its title, left-aligned with it: a patch of its background
    // (or of its highlighted first item) there. The main view under it has neither colour.
    TavoLookAndFeel look;
    const auto background = look.findColour(juce::PopupMenu::backgroundColourId);
    const auto highlighted = background.overlaidWith(look.findColour(juce::PopupMenu::highlightedBackgroundColourId));
    const auto client = windowArea(window);
    const int left = client.getX() + menuTitleSpan(index).getStart();
    const int top = client.getY() + look.getDefaultMenuBarHeight();
    std::vector<juce::Point<int>> points;
    // Five columns by five rows make 25 points, of which 12 have to match. The rest may fall on
    // the letters of an item.
    for (int dx = 6; dx <= 30; dx += 6)
        for (int dy = 6; dy <= 18; dy += 3)
            points.push_back({ left + dx, top + dy });
    const auto colours = screenPixels(points);
    const auto inMenu = std::count_if(colours.begin(), colours.end(), [&](juce::Colour c) {
        return nearColour(c, background) || nearColour(c, highlighted);
    });
    return inMenu >= static_cast<long>(points.size()) / 2;
}

// Leaves the menu open on success. Its assertions end only this function, so a caller has to look
// for a fatal failure before sending keys. The screenshots in the messages are taken only when an
// assertion fails.
void openMenu(const std::string& window, int index)
{
    // The bar is installed from the queue after the window first shows: a click before finds no menu there.
    ASSERT_TRUE(waitFor([&] { return menuBarShowsItsTitles(window); }))
        << "the menu bar shows its titles; the screen: " << pictureOfTheScreen();
    const auto title = menuTitleCentre(index);
    // A click that comes before the window takes clicks opens nothing: click again until the menu shows (never
    // while it shows, which would close it).
    for (int attempt = 0; attempt < 6 && ! menuShowsBelowItsTitle(window, index); ++attempt)
    {
        // With --window the position counts from the window's own corner, which is how
        // menuTitleCentre gives it.
        xdotool("mousemove --window " + window + " " + std::to_string(title.x) + " " + std::to_string(title.y)
                + " click 1");
        waitFor([&] { return menuShowsBelowItsTitle(window, index); }, std::chrono::seconds(10));
    }
    ASSERT_TRUE(menuShowsBelowItsTitle(window, index)) << "the menu opens; the screen: " << pictureOfTheScreen();
}

// Opens the menu, sends the keys and waits for chosen, at most four times. The two minutes are
// checked only before an attempt, so one already begun may run past them. False is returned
// without failing the test, apart from what openMenu or xdotool report.
bool chooseFromMenu(const std::string& window, int index, const std::string& keys, const std::function<bool()>& chosen)
{
    // Tries again while there is time, and leaves time enough for the test to fail with what the screen showed
    // before the test command's own limit stops it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (int attempt = 0; attempt < 4 && std::chrono::steady_clock::now() < giveUp; ++attempt)
    {
        openMenu(window, index);
        // Without the open menu the keys would go to whatever has the focus.
        if (::testing::Test::HasFatalFailure())
            return false;
        xdotool("key " + keys);
        // What a chosen item does may show a moment after its menu has closed: the menu is opened again only when
        // it has closed without that coming in good time.
        waitFor([&] { return chosen() || ! menuShowsBelowItsTitle(window, index); });
        // This wait decides; the result of the one above is ignored, as it also ends when the menu
        // merely closes.
        if (waitFor(chosen, std::chrono::seconds(30)))
            return true;
    }
    std::printf("What the menu's keys were to do did not come; the screen: %s\n", pictureOfTheScreen().c_str());
    return false;
}

bool openRecent(pid_t pid, const std::string& window, int index)
{
    std::string keys = "Down Down Down Right"; // New, Open, Open Recent, and into its list
    for (int i = 0; i < index; ++i)
        keys += " Down";
    // Success is a second window, so only one may be showing beforehand, or it would count as
    // chosen at once. Index 0 adds no Down, index 2 adds two.
    return chooseFromMenu(window, 1, keys + " Return", [&] { return windowsOf(pid).size() > 1; });
}

// Takes any window other than the main one, the last listed if there are several, and focuses it
// so that the keys sent next reach it. An empty string means none came in time.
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

// Counts occurrences, not lines: two on one line count as two. The search moves on by one
// character, so overlapping ones count as well.
int linesContaining(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string pictureOfTheScreen()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name and the time in milliseconds keep pictures of different failures apart;
    // outside a test the name is left empty.
    const auto file = juce::File(TAVO_SCREENSHOT_DIR)
                          .getChildFile(juce::String("failure-") + (test != nullptr ? test->name() : "") + "-"
                                        + juce::String(juce::Time::currentTimeMillis()) + ".png");
    file.getParentDirectory().createDirectory();
    // A JUCE file stream writes at the end of an existing file, so an old one has to go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(screenArea({ 0, 0, 1920, 1080 }), out);
    return file.getFullPathName().toStdString() + " (the pointer " + output("xdotool getmouselocation")
           + ", the focus on " + focusedWindow() + ")";
}

bool windowManagerRuns()
{
    // A window manager that follows the EWMH standard sets this property on the root window, and
    // xprop then prints a window id; otherwise it reports that there is none.
    return output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
}

// Gives the reason to skip, or nullopt when the tests can run. The display is checked first,
// because the window manager is looked up on it.
std::optional<std::string> whyNoWindowManagerRig()
{
    if (auto why = whyNoXdotoolDisplay())
        return why;
    if (! windowManagerRuns())
        return "runs under a window manager (the test command starts openbox on a display of its own)";
    return std::nullopt;
}

std::string waitForMainWindow(TavoProcess& tavo)
{
    std::string window;
    waitFor([&] {
        window = mainWindowOf(tavo.id());
        // A process that has ended stops the wait early and gives an empty string. running() has
        // then stored its status, so state() can tell how it ended.
        return ! window.empty() || ! tavo.running();
    }, std::chrono::seconds(120));
    return window;
}

} // namespace tavo::testing
