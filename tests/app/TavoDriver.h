#pragma once

// Driving the real Tavo program on the test display, as a player would, with xdotool: the process with private
// folders, its windows, its menus, its alerts, and waits for conditions (never for fixed times).

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavo::testing {

std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& text);

// What a shell command printed (its standard output), trimmed of the final line break.
std::string output(const std::string& command);

// Waits until the condition holds, checking it every few milliseconds; false when the deadline (a hang guard,
// not a speed check) passes first.
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds deadline = std::chrono::seconds(60));

// Tavo started with a private home, configuration, data and cache folder under root, its standard output in a
// file.
class TavoProcess
{
public:
    TavoProcess(const std::filesystem::path& root, const std::filesystem::path& outputFile);
    ~TavoProcess();
    TavoProcess(const TavoProcess&) = delete;
    TavoProcess& operator=(const TavoProcess&) = delete;

    bool started() const { return pid > 0; }
    bool running();
    // "Tavo runs", or how the process ended (for failure messages).
    std::string state();
    std::optional<int> exitCode();
    pid_t id() const { return pid; }

private:
    pid_t pid = -1;
    std::optional<int> exitStatus;
};

// Runs xdotool with the arguments (a failed run fails the test). It returns when the X server has the events;
// the program handles them in their order.
void xdotool(const std::string& arguments);

// The visible, titled top-level windows of a process (the main window, alerts, the projection; not the popup
// menus), by X window id.
std::vector<std::string> windowsOf(pid_t pid);
// The process's largest visible titled window: its main window (alerts are smaller). Empty while it has none as
// large as a main window.
std::string mainWindowOf(pid_t pid);
// The window with the keyboard focus (X's input focus), as xdotool names it.
std::string focusedWindow();
// The client area of a window, in screen coordinates.
juce::Rectangle<int> windowArea(const std::string& window);

// The centre of a top-level menu's title in the menu bar ("TAVO", "File", "Edit", "Mode", "Visual", "Settings",
// "Help"), which sits at the top of the window's client area (the window manager draws any title bar outside it).
juce::Point<int> menuTitleCentre(int index);

// Whether the window's menu bar is painted (its background shows at its right end).
bool menuBarIsPainted(const std::string& window);
// Whether the window's menu bar is painted and shows its titles.
bool menuBarShowsItsTitles(const std::string& window);
// Whether the top-level menu at the index shows, open below its title (menus open inside the main window).
bool menuShowsBelowItsTitle(const std::string& window, int index);
// Opens the top-level menu at the index with a click on its title, once the bar shows its titles, and waits for
// it to show.
void openMenu(const std::string& window, int index);
// Opens the top-level menu at the index, presses the keys (xdotool key names; the menu's items are highlighted
// with the arrow keys) and waits until the condition holds.
bool chooseFromMenu(const std::string& window, int index, const std::string& keys, const std::function<bool()>& chosen);
// Chooses the entry at the index (newest first) of the File menu's Open Recent submenu; true once a window of the
// process other than the main one shows (the save alert before the setlist is replaced).
bool openRecent(pid_t pid, const std::string& window, int index);
// Waits for a window of the process other than the main window (an alert) and gives it the keyboard.
std::string waitForAlert(pid_t pid, const std::string& mainWindow);

int linesContaining(const std::string& text, const std::string& part);

// A picture of the whole screen, with where the pointer is and which window has the focus, in the build's
// screenshot folder, for a failure message; answers where it went.
std::string pictureOfTheScreen();

// Whether a window manager runs on the display (it announces itself on the root window).
bool windowManagerRuns();
// Why the real Tavo cannot be driven here under a window manager (no display, no xdotool, no window manager); none
// when it can.
std::optional<std::string> whyNoWindowManagerRig();
// The process's main window once it shows (a hang guard of two minutes); empty when the process ended first.
std::string waitForMainWindow(TavoProcess& tavo);

} // namespace tavo::testing
