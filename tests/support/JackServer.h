#pragma once

#include "support/ScopedEnvironmentVariable.h"

#include "engine/output/JackMessages.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavo::testing {

// The one line Tavo prints when a look at the JACK server of this process outruns its hang guard.
inline std::string jackDoesNotAnswerLine()
{
    return "The JACK server (\"" + JackMessages::serverName()
           + "\") does not answer: JACK outputs are not listed until it does\n";
}

// Whether a JACK server answers, asked through jack_lsp in a process of its own. A JACK client opened and closed in
// the test's process could hang there: libjack's close can leave its own lock held for good when other clients
// come and go on the server at that moment, and then it and every later client of the process wait for ever. A
// look that hangs is given up after 10 s and made again. The test command starts a server with the dummy driver;
// elsewhere the device tests skip with the reason.
inline bool jackServerReachable(std::string& why)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const int status = std::system("JACK_NO_START_SERVER=1 timeout 10 jack_lsp >/dev/null 2>&1");
        if (status == 0)
            return true;
        if (! WIFEXITED(status) || WEXITSTATUS(status) != 124)
            break; // answered that no server runs (or no jack_lsp to ask)
    }
    why = "no JACK server answers (start one with: jackd -d dummy -r 48000 -p 128)";
    return false;
}

// A JACK server (dummy driver) of the test's own: its settings may change without disturbing the other device
// tests, and its device list holds no clients of other test processes, which come and go on the test command's
// shared server (and under load can make a scan of it come back empty). Its JACK clients in this process reach
// it while it lives (JACK_DEFAULT_SERVER). It is the server named by TAVO_PRIVATE_JACK_SERVER when that is set,
// else one started here and stopped again; when neither can be had, why() says so and the test skips.
class PrivateJackServer
{
public:
    PrivateJackServer() : name(chooseName()), serverName("JACK_DEFAULT_SERVER", name)
    {
        if (std::getenv("TAVO_PRIVATE_JACK_SERVER") != nullptr)
        {
            if (! answers())
                reason = "the server named by TAVO_PRIVATE_JACK_SERVER does not answer: " + name;
            return;
        }
        takeTheMachinesTurn();
        start();
    }

    ~PrivateJackServer()
    {
        stop();
        if (turn >= 0)
            ::close(turn); // gives the turn to the next test process
    }

    // Whether this object started the server, and so may stop it.
    bool startedHere() const { return std::getenv("TAVO_PRIVATE_JACK_SERVER") == nullptr; }
    // Stops a server started here, as a server quits: its clients are shut down.
    void stop()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            ::kill(pid, SIGCONT); // a server held still ends too
            ::waitpid(pid, nullptr, 0);
            pid = 0;
        }
    }

    // Holds the server still and lets it go on, as a device that stops calling back and one that recovers.
    void hold() const
    {
        if (pid > 0)
            ::kill(pid, SIGSTOP);
    }
    void letGo() const
    {
        if (pid > 0)
            ::kill(pid, SIGCONT);
    }

    // Starts a server stopped by stop() again under the same name; whether it answers.
    bool startAgain()
    {
        reason.clear();
        launch();
        return ready();
    }

    PrivateJackServer(const PrivateJackServer&) = delete;
    PrivateJackServer& operator=(const PrivateJackServer&) = delete;

    bool ready() const { return reason.empty(); }
    const std::string& why() const { return reason; }

    // Changes the server's buffer size while it runs, as `jack_bufsize` does.
    bool setBufferSize(int frames) const
    {
        return std::system(("jack_bufsize " + std::to_string(frames) + " >/dev/null 2>&1").c_str()) == 0;
    }

private:
    static bool answers() { return std::system("jack_lsp >/dev/null 2>&1") == 0; }

    // JACK's servers share one registry of shared memory on the machine, and clients fail to open ("Init not done
    // for -1") while other servers start and stop around them. Test processes therefore run their servers one at
    // a time, in turn, through a lock on a file every test process on the machine sees.
    void takeTheMachinesTurn()
    {
        turn = ::open("/tmp/tavo-private-jack-server.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (turn >= 0)
            ::flock(turn, LOCK_EX);
    }

    // The machine's test servers take turns, so a few fixed names do. JACK's registry holds at most eight servers,
    // and frees the entry of one that ended without saying so (a test killed at its time limit takes its server
    // with it) only when a server of that same name starts: under names of their own each time, such entries
    // piled up until no test server could start. A name a stray server still holds is passed over.
    static constexpr int names = 4;
    static std::string nameOf(int index) { return "tavo-test-" + std::to_string(index + 1); }

    static std::string chooseName()
    {
        if (const char* given = std::getenv("TAVO_PRIVATE_JACK_SERVER"))
            return given;
        return nameOf(0);
    }

    void start()
    {
        for (int index = 0; index < names; ++index)
        {
            name = nameOf(index);
            serverName.set(name);
            if (answers())
            {
                reason = "servers still running hold every test server name (" + nameOf(0) + " to " + nameOf(names - 1)
                         + ")";
                continue;
            }
            reason.clear();
            launch();
            if (ready())
                return;
        }
    }

    void launch()
    {
        std::vector<std::string> args { "jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "128" };
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawnp(&pid, "jackd", &quiet, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0)
        {
            pid = 0;
            reason = "jackd could not be started";
            return;
        }
        for (int i = 0; i < 100; ++i)
        {
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
            {
                pid = 0;
                reason = "jackd would not start another server (JACK runs at most a few at once)";
                return;
            }
            if (answers())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        reason = "the JACK server started here does not answer";
    }

    std::string name;
    ScopedEnvironmentVariable serverName; // the server this process's JACK clients reach while it lives
    pid_t pid = 0;
    int turn = -1;
    std::string reason;
};

} // namespace tavo::testing
