#include "support/JackServer.h"

#include "engine/output/JackLooks.h"
#include "engine/output/OutputDeviceScan.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace tavo::testing {
namespace {

using namespace std::chrono_literals;

// A look libjack holds up, as a close that never returns: it ends only when the test lets it.
class HeldLook
{
public:
    HeldLook()
    {
        // A look given up before the thread took it never runs, and holds nothing up: on a busy machine that can
        // happen, and the look is given again until one is held up while it runs.
        const auto giveUp = std::chrono::steady_clock::now() + 60s; // a hang guard
        while (! JackLooks::stuck() && std::chrono::steady_clock::now() < giveUp)
            EXPECT_FALSE(JackLooks::run([opened = opened] { opened.wait(); }, 50ms));
        EXPECT_TRUE(JackLooks::stuck());
    }
    ~HeldLook() { release(); }

    void release()
    {
        if (! std::exchange(released, true))
            gate->set_value();
        const auto giveUp = std::chrono::steady_clock::now() + 60s; // a hang guard
        while (JackLooks::stuck() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(5ms);
    }

private:
    std::shared_ptr<std::promise<void>> gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    bool released = false;
};

TEST(JackLooks, AHeldUpLookHoldsUpNoCallerAndLaterLooksAreRefusedAtOnceUntilItReturns)
{
    int ran = 0;
    EXPECT_TRUE(JackLooks::run([&ran] { ++ran; }));
    EXPECT_EQ(ran, 1);

    ::testing::internal::CaptureStdout();
    HeldLook held;
    bool refusedRan = false;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(JackLooks::run([&refusedRan] { refusedRan = true; }, 60s));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s) << "refused without waiting out its limit";
    EXPECT_FALSE(JackLooks::run([] {}));
    const auto printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, jackDoesNotAnswerLine())
        << "one line however many looks are refused";

    held.release();
    EXPECT_FALSE(JackLooks::stuck());
    EXPECT_TRUE(JackLooks::run([&ran] { ++ran; }));
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(refusedRan) << "a refused look never runs";
}

bool listsJack(const std::vector<AudioOutputDevice>& devices)
{
    return std::any_of(devices.begin(), devices.end(), [](const auto& d) { return d.uid.rfind("JACK:", 0) == 0; });
}

// The engine's looks for outputs, on the spot (the device manager's first look included) and in the
// background, go through the same thread: while a look is held up they list no JACK output and their callers go
// on; once it returns, JACK's outputs are listed again.
TEST(JackLooks, WhileALookIsHeldUpTheEnginesScansListNoJackOutputAndGoOn)
{
    std::string why;
    if (! jackServerReachable(why))
        GTEST_SKIP() << why;
    VirtualScheduler scheduler;
    auto engine = AudioEngine::create(scheduler, offlineOptions(128));
    scheduler.runDue();
    const auto scanInBackground = [&] {
        std::optional<bool> done;
        engine->rescanOutputDevicesInBackground([&](bool changed) { done = changed; });
        const auto giveUp = std::chrono::steady_clock::now() + 60s; // a hang guard
        while (! done && std::chrono::steady_clock::now() < giveUp)
        {
            std::this_thread::sleep_for(10ms);
            scheduler.advance(0.02);
        }
        return done.has_value();
    };

    auto held = std::make_unique<HeldLook>();
    ::testing::internal::CaptureStdout();
    engine->rescanOutputDevices();
    EXPECT_FALSE(listsJack(engine->availableOutputDevices()));
    EXPECT_TRUE(scanInBackground());
    EXPECT_FALSE(listsJack(engine->availableOutputDevices()));
    ::testing::internal::GetCapturedStdout();

    held.reset();
    // A server under load can refuse a look's client now and then: a look that finds nothing is made again.
    for (int attempt = 0; attempt < 5 && ! listsJack(engine->availableOutputDevices()); ++attempt)
        EXPECT_TRUE(scanInBackground());
    EXPECT_TRUE(listsJack(engine->availableOutputDevices()));
    for (int attempt = 0; attempt < 5; ++attempt)
        if (engine->rescanOutputDevices(), listsJack(engine->availableOutputDevices()))
            break;
    EXPECT_TRUE(listsJack(engine->availableOutputDevices())) << "on the spot too";
}

} // namespace
} // namespace tavo::testing
