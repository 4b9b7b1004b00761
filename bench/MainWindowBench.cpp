// The main window of the real application (TavoApp: settings, state, engine, window, menu bar), on the display:
//  (1) start-up, once with the JACK server of the environment running and once with none to reach: from
//      constructing the application with a setlist of 8 mda instruments (plug-in scan cache warm) to
//      (a) the main window's first paint (the strips may still be loading behind the loading overlay) and
//      (b) the first paint with all 8 instruments loaded and running; the same with the default one-strip
//      setlist; and the real Tavo program from process start until its window's pixels show it painted (default
//      setlist). What the program adds to the in-process default start is its own start-up (loading, JUCE, the X
//      connection), added to (a) and (b) for the figures from process start with 8 instruments;
//  (2) a full repaint of the main window at 1920 x 1080 showing a song of 16 strips (the whole window drawn
//      into an image, as the Linux window peer draws), against the same window showing a song without strips;
//      prints both medians and their ratio.
// Every figure is a median with its maximum, and the load average is printed with each part.
// Usage: MainWindowBench [rounds]   (needs a display: run it under Xvfb, 1920 x 1080 or larger)

#include "BenchPlugins.h"

#include "app/ContentView.h"
#include "app/ContentViewModel.h"
#include "app/Dialogs.h"
#include "app/TavoApp.h"
#include "app/TavoMainWindow.h"
#include "controls/TavoLookAndFeel.h"
#include "model/AppState.h"
#include "model/SetlistJson.h"
#include "support/JackServer.h"
#include "support/XErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

extern char** environ;

namespace {

using namespace tavo;

// No dialog is expected; any that shows is answered "don't save" so the benchmark never blocks.
class QuietDialogs final : public Dialogs
{
public:
    AlertAnswer runAlert(const Alert&) override { return AlertAnswer::second; }
    void runNotice(const Notice&) override {}
    std::optional<std::filesystem::path> runOpenPanel(const std::string&) override { return std::nullopt; }
    std::optional<std::filesystem::path> runOpenPanelForAny(const std::vector<std::string>&) override
    {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> runSavePanel(const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
};

const std::vector<std::string> instrumentNames { "MDA Piano", "MDA ePiano", "MDA JX10", "MDA DX10" };

SongConfig songOf(const bench::BenchPlugins& plugins, const std::string& name, int strips)
{
    std::vector<ChannelConfig> channels;
    for (int i = 0; i < strips; ++i)
    {
        const auto& instrument = instrumentNames[static_cast<std::size_t>(i) % instrumentNames.size()];
        channels.push_back(ChannelConfig(instrument + " " + std::to_string(i + 1), 0.75f, 0.5f, 0.0f, false, false,
                                         componentIdentifier(plugins.named(instrument)), std::nullopt,
                                         { 0.2f, 0.4f, 0.6f }, 0, 127, 0, true, true, false, {}, "", false, 0.0, 0.0,
                                         "toggle", {}));
    }
    return SongConfig(name, 120, "", 36, 61, std::move(channels), { 0.5f, 0.5f, 0.5f }, {}, {});
}

std::filesystem::path writeSetlistFile(const bench::BenchPlugins& plugins, const std::string& name,
                                       std::vector<SongConfig> songs)
{
    const auto file = std::filesystem::path(plugins.root.getFullPathName().toStdString()) / name;
    std::ofstream(file, std::ios::binary) << writeSetlist(songs, {}).value();
    return file;
}

TavoApp::Options appOptions(const bench::BenchPlugins& plugins, Dialogs& dialogs)
{
    TavoApp::Options options;
    const auto root = std::filesystem::path(plugins.root.getFullPathName().toStdString());
    options.paths = AppPaths { root / "config", root / "data" };
    InstalledPluginScanner::Options scan;
    scan.searchPaths.xdgCacheHome = (root / "cache").string(); // the scan the benchmark made: a warm cache
    const auto scanner = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                             .getParentDirectory()
                             .getSiblingFile("tavo-plugin-scanner");
    if (scanner.existsAsFile())
        scan.scannerExecutable = scanner;
    options.scanner = scan;
    EngineGraph::Options graph;
    graph.rendering = EngineGraph::Options::Rendering::offline; // the window is measured, not a sound card
    options.graph = graph;
    options.dialogs = &dialogs;
    options.quit = [] {};
    return options;
}

// The song shows its strips, every instrument loaded and running (the default setlist's strip has none).
bool everyStripRunning(TavoApp& app, std::size_t strips, bool instruments = true)
{
    const auto channels = app.audioEngine().channels();
    if (channels.size() != strips || app.appState().songSwitchInProgress.get())
        return false;
    for (const auto& channel : channels)
        if (instruments && channel->status.get() != "RUNNING")
            return false;
    return true;
}

// Milliseconds from constructing the application to (a) the main window's first paint and (b) the first paint
// that shows the setlist's strips running (-1 when it never comes within a minute).
struct StartTimes
{
    double firstPaint = -1.0;
    double stripsRunning = -1.0;
};

StartTimes startOf(const bench::BenchPlugins& plugins, const std::optional<std::filesystem::path>& setlist,
                   std::size_t strips)
{
    QuietDialogs dialogs;
    StartTimes times;
    const auto start = bench::Clock::now();
    {
        TavoApp app(appOptions(plugins, dialogs));
        auto* view = app.contentView();
        if (view == nullptr)
            return times;
        if (setlist)
            view->model().loadSetlist(*setlist);
        const auto running = [&] { return everyStripRunning(app, strips, setlist.has_value()); };
        view->onPainted = [&] {
            if (times.firstPaint < 0)
                times.firstPaint = bench::millisecondsSince(start);
            if (times.stripsRunning < 0 && running())
                times.stripsRunning = bench::millisecondsSince(start);
        };
        // Anything that changes repaints; a repaint also follows once the last strip reports.
        bench::pumpUntil([&] {
            if (times.stripsRunning < 0 && running())
                view->repaint();
            return times.stripsRunning >= 0;
        }, 60.0);
        view->onPainted = nullptr;
    }
    return times;
}

// Milliseconds of full repaints of the main window: the whole window drawn into a 1920 x 1080 image, as the
// Linux window peer draws it before handing the image to the X server.
std::vector<double> fullRepaints(TavoApp& app, int rounds)
{
    auto* window = app.mainWindow();
    window->setBounds(0, 0, 1920, 1080);
    bench::pumpUntil([] { return false; }, 0.5);
    juce::Image image(juce::Image::RGB, window->getWidth(), window->getHeight(), false);
    std::vector<double> figures;
    for (int i = 0; i < rounds; ++i)
    {
        const auto start = bench::Clock::now();
        {
            juce::Graphics g(image);
            window->paintEntireComponent(g, true);
        }
        figures.push_back(bench::millisecondsSince(start));
    }
    return figures;
}

// The process's top-level windows (by _NET_WM_PID) that are mapped and as large as a main window.
std::vector<Window> mainWindowsOf(Display* display, pid_t pid)
{
    std::vector<Window> found;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root = DefaultRootWindow(display), parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (pidAtom == None || ! XQueryTree(display, root, &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) != Success || data == nullptr)
            continue;
        const bool ours = items == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        XWindowAttributes attributes {};
        if (ours && XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
            && attributes.width >= 800)
            found.push_back(children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Whether the window's top-left corner shows painted content: light pixels of the menu bar's or the header's
// texts (a window not painted yet is black).
bool showsPaintedContent(Display* display, Window window)
{
    XImage* image = XGetImage(display, window, 0, 0, 400, 100, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    bool light = false;
    for (int y = 0; y < image->height && ! light; ++y)
        for (int x = 0; x < image->width && ! light; ++x)
        {
            const auto pixel = XGetPixel(image, x, y);
            light = ((pixel >> 16) & 0xff) > 200 && ((pixel >> 8) & 0xff) > 200 && (pixel & 0xff) > 200;
        }
    XDestroyImage(image);
    return light;
}

// The program's environment with its own folders: settings, data and home of its own, the benchmark's plug-in
// cache (warm).
std::vector<std::string> environmentFor(const std::filesystem::path& root)
{
    const std::map<std::string, std::string> own { { "HOME", (root / "process-home").string() },
                                                   { "XDG_CONFIG_HOME", (root / "process-config").string() },
                                                   { "XDG_DATA_HOME", (root / "process-data").string() },
                                                   { "XDG_CACHE_HOME", (root / "cache").string() } };
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        if (own.count(text.substr(0, text.find('='))) == 0)
            entries.push_back(text);
    }
    for (const auto& [name, value] : own)
        entries.push_back(name + "=" + value);
    return entries;
}

void endProcess(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 1000; ++i)
    {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Milliseconds from starting the Tavo program to its main window's first painted pixels; -1 when it never
// shows them within a minute.
double processStartToFirstPaint(const std::filesystem::path& root)
{
    const auto entries = environmentFor(root);
    std::vector<char*> environment;
    for (const auto& entry : entries)
        environment.push_back(const_cast<char*>(entry.c_str()));
    environment.push_back(nullptr);
    std::string program = TAVO_EXECUTABLE;
    char* arguments[] = { program.data(), nullptr };
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return -1.0;
    const auto start = bench::Clock::now();
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, program.c_str(), &quiet, nullptr, arguments, environment.data()) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    double elapsed = -1.0;
    while (started && elapsed < 0 && bench::millisecondsSince(start) < 60000.0)
    {
        for (const auto window : mainWindowsOf(display, pid))
            if (showsPaintedContent(display, window))
                elapsed = bench::millisecondsSince(start);
        if (waitpid(pid, nullptr, WNOHANG) == pid)
        {
            pid = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XCloseDisplay(display);
    if (started && pid > 0)
        endProcess(pid);
    return elapsed;
}

std::string loadAverage()
{
    double loads[3] {};
    if (getloadavg(loads, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f", loads[0], loads[1], loads[2]);
    return text;
}

std::string medianAndMax(const std::vector<double>& figures)
{
    char text[64];
    std::snprintf(text, sizeof text, "median %7.1f ms  max %7.1f ms", bench::median(figures),
                  *std::max_element(figures.begin(), figures.end()));
    return text;
}

// Part (1) in the current JACK environment.
void startUp(const bench::BenchPlugins& plugins, const std::filesystem::path& root,
             const std::filesystem::path& eight, int rounds)
{
    std::vector<double> firstPaint8, running8, firstPaintDefault, runningDefault, program;
    for (int i = 0; i < rounds; ++i)
    {
        const auto withSetlist = startOf(plugins, eight, 8);
        firstPaint8.push_back(withSetlist.firstPaint);
        running8.push_back(withSetlist.stripsRunning);
        const auto withDefault = startOf(plugins, std::nullopt, 1);
        firstPaintDefault.push_back(withDefault.firstPaint);
        runningDefault.push_back(withDefault.stripsRunning);
        program.push_back(processStartToFirstPaint(root));
    }
    std::printf("in process, from constructing the app:\n");
    std::printf("  8 mda instruments: first paint            %s\n", medianAndMax(firstPaint8).c_str());
    std::printf("  8 mda instruments: all loaded and running %s\n", medianAndMax(running8).c_str());
    std::printf("  default setlist:   first paint            %s\n", medianAndMax(firstPaintDefault).c_str());
    std::printf("  default setlist:   its strip shown        %s\n", medianAndMax(runningDefault).c_str());
    std::printf("the Tavo program, default setlist: process start to first painted window %s\n",
                medianAndMax(program).c_str());

    // The program's own start-up beyond the in-process default start, added to each in-process figure.
    const double own = bench::median(program) - bench::median(firstPaintDefault);
    const auto fromProcessStart = [own](std::vector<double> figures) {
        for (auto& figure : figures)
            figure += own;
        return figures;
    };
    std::printf("from process start with 8 mda instruments (the program's own start-up, %.1f ms, added):\n", own);
    std::printf("  process start to first painted main window        %s   (target: under 1000 ms)\n",
                medianAndMax(fromProcessStart(firstPaint8)).c_str());
    std::printf("  process start to all 8 instruments loaded, sounding %s\n",
                medianAndMax(fromProcessStart(running8)).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = bench::roundsArgument(argc, argv, 7);
    juce::ScopedJuceInitialiser_GUI gui;
    testing::reportXErrorsInsteadOfExiting();
    // The engine starts its plug-in hosts from beside the running program, as the app does.
    const auto host = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("tavo-plugin-host");
    if (! host.exists())
        juce::File(bench::BenchPlugins::hostExecutable()).createSymbolicLink(host, false);
    TavoLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    {
        bench::BenchPlugins plugins("tavo-main-window-bench");
        const auto eight = writeSetlistFile(plugins, "eight.tavo", { songOf(plugins, "Eight instruments", 8) });
        const auto sixteen = writeSetlistFile(plugins, "sixteen.tavo",
                                              { songOf(plugins, "Sixteen strips", 16), songOf(plugins, "Empty", 0) });

        const auto root = std::filesystem::path(plugins.root.getFullPathName().toStdString());
        const std::string ownServer = std::getenv("JACK_DEFAULT_SERVER") != nullptr ? std::getenv("JACK_DEFAULT_SERVER") : "";
        for (const bool jack : { true, false })
        {
            // JACK clients read the server's name when they open, in this process and in the started program.
            if (jack && ! ownServer.empty())
                setenv("JACK_DEFAULT_SERVER", ownServer.c_str(), 1);
            else if (jack)
                unsetenv("JACK_DEFAULT_SERVER");
            else
                setenv("JACK_DEFAULT_SERVER", "tavo-main-window-bench-no-server", 1);
            std::string why;
            const bool reachable = testing::jackServerReachable(why);
            std::printf("\n== %s ==   load average %s\n",
                        jack ? (reachable ? "JACK server running" : "JACK server expected, none answers")
                             : "no JACK server",
                        loadAverage().c_str());
            startUp(plugins, root, eight, rounds);
        }
        if (ownServer.empty())
            unsetenv("JACK_DEFAULT_SERVER");
        else
            setenv("JACK_DEFAULT_SERVER", ownServer.c_str(), 1);
        std::printf("\n== full repaint ==   load average %s\n", loadAverage().c_str());

        QuietDialogs dialogs;
        TavoApp app(appOptions(plugins, dialogs));
        auto& model = app.contentView()->model();
        model.loadSetlist(sixteen);
        bench::pumpUntil([&] { return everyStripRunning(app, 16); }, 60.0);
        const auto full = fullRepaints(app, rounds * 10);
        model.selectSong(1);
        bench::pumpUntil([&] { return everyStripRunning(app, 0); }, 60.0);
        const auto empty = fullRepaints(app, rounds * 10);
        const double f = bench::median(full), e = bench::median(empty);
        std::printf("fullRepaintMs 1920x1080 (16 strips): median %.2f  p90 %.2f\n", f, bench::percentile(full, 0.9));
        std::printf("fullRepaintMs 1920x1080 (no strips): median %.2f\n", e);
        std::printf("ratio 16 strips / none: %.2f   (target: under 8 ms)\n", e > 0 ? f / e : 0.0);
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    return 0;
}
