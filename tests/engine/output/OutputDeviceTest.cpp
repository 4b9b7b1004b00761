#include "support/JackServer.h"
#include "engine/EngineTestSupport.h"

#include "engine/output/AudioOutputDevice.h"
#include "engine/output/OutputDeviceScan.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <chrono>
#include <optional>
#include <thread>
#include <unordered_set>

namespace tavo::testing {
namespace {

AudioOutputDevice device(const std::string& type, const std::string& name)
{
    const auto uid = type + ":" + name;
    return { AudioOutputDevice::idForUid(uid), uid, name };
}

std::vector<std::string> namesOf(const std::vector<AudioOutputDevice>& devices)
{
    std::vector<std::string> names;
    for (const auto& d : devices)
        names.push_back(d.uid);
    return names;
}

TEST(OutputDevices, ListIsSortedByNameIgnoringCaseAndKeepsTheOrderOfEqualNames)
{
    std::vector<AudioOutputDevice> devices = { device("JACK", "Zeta"), device("ALSA", "alpha"),
                                               device("ALSA", "Beta"), device("JACK", "beta") };
    AudioOutputDevice::sortByName(devices);
    EXPECT_EQ(namesOf(devices), (std::vector<std::string> { "ALSA:alpha", "ALSA:Beta", "JACK:beta", "JACK:Zeta" }));

    EXPECT_EQ(AudioOutputDevice::idForUid("JACK:system"), AudioOutputDevice::idForUid("JACK:system"));
    EXPECT_NE(AudioOutputDevice::idForUid("JACK:system"), AudioOutputDevice::idForUid("ALSA:system"));
    EXPECT_NE(AudioOutputDevice::idForUid(""), 0u);
    const std::unordered_set<AudioOutputDevice> set(devices.begin(), devices.end());
    EXPECT_EQ(set.size(), 4u);
}

TEST(OutputDevices, ChoiceTakesTheStoredDeviceElseTheDefaultElseNothing)
{
    const std::vector<AudioOutputDevice> devices = { device("ALSA", "hw:0"), device("JACK", "system") };
    const auto jack = devices[1].id;
    EXPECT_EQ(AudioOutputDevice::choose(devices, "ALSA:hw:0", jack), devices[0]);
    EXPECT_EQ(AudioOutputDevice::choose(devices, std::nullopt, jack), devices[1]);
    EXPECT_EQ(AudioOutputDevice::choose(devices, "ALSA:unplugged", jack), devices[1]) << "falls back to the default";
    EXPECT_EQ(AudioOutputDevice::choose(devices, std::string(), jack), devices[1]);
    EXPECT_EQ(AudioOutputDevice::choose(devices, "ALSA:unplugged", std::nullopt), std::nullopt);
    EXPECT_EQ(AudioOutputDevice::choose(devices, std::nullopt, 12345u), std::nullopt) << "default not listed";
    EXPECT_EQ(AudioOutputDevice::choose(devices, std::nullopt, 0u), std::nullopt);
    EXPECT_EQ(AudioOutputDevice::choose({}, "JACK:system", jack), std::nullopt);
}

// Applies the settings and returns what was printed. On a loaded machine the client a JACK scan opens to list
// the ports can fail to open; the scan then lists nothing and, by the settings rules, nothing changes and nothing
// is printed. Such a pass is tried again: what is tested is what happens with the device listed.
std::string apply(AudioEngine& engine, std::uint32_t frames, const std::optional<std::string>& uid)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        ::testing::internal::CaptureStdout();
        engine.applyAudioSettings(frames, uid);
        auto printed = ::testing::internal::GetCapturedStdout();
        if (! engine.availableOutputDevices().empty())
            return printed;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ADD_FAILURE() << "no scan listed an output device";
    return {};
}

// Looks for the output devices until a look finds the default (see above: a look can fail to open its client).
std::optional<AudioOutputDevice> lookForTheDefault(AudioEngine& engine)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        engine.rescanOutputDevices();
        if (auto found = engine.defaultOutputDevice())
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

TEST(OutputDevices, ChoosingFallingBackAndBufferSizesOnAJackServer)
{
    PrivateJackServer server;
    if (! server.ready())
    {
        std::cout << "Skipping the JACK output device test: " << server.why() << std::endl;
        GTEST_SKIP() << server.why();
    }

    // The engine starts rendering offline, as a test engine does; the settings move it to the device.
    VirtualScheduler scheduler;
    auto engine = AudioEngine::create(scheduler, offlineOptions(128));
    scheduler.runDue();
    ASSERT_TRUE(engine->engine().isRunning());

    EXPECT_TRUE(engine->availableOutputDevices().empty()) << "no list before the first look";
    const auto fallback = lookForTheDefault(*engine);
    ASSERT_TRUE(fallback.has_value()) << "no look found the server's device";
    const auto devices = engine->availableOutputDevices();
    EXPECT_EQ(fallback->uid.rfind("JACK:", 0), 0u) << "a running JACK server is the default";
    EXPECT_NE(std::find(devices.begin(), devices.end(), *fallback), devices.end());

    // The stored device, at the server's own buffer size: no failure line, running on JACK afterwards.
    EXPECT_EQ(apply(*engine, 128, fallback->uid), "");
    EXPECT_TRUE(engine->engine().isRunning());
    ASSERT_NE(engine->engine().currentDevice(), nullptr);
    EXPECT_EQ(engine->engine().currentDevice()->getTypeName(), "JACK");
    EXPECT_EQ(engine->engine().currentDevice()->getCurrentBufferSizeSamples(), 128);
    EXPECT_EQ(engine->lastEngineStartError(), std::nullopt);

    // A device that is gone falls back to the default; the same settings twice restart twice without harm.
    EXPECT_EQ(apply(*engine, 128, std::string("ALSA:unplugged")), "");
    EXPECT_EQ(apply(*engine, 128, std::nullopt), "");
    EXPECT_TRUE(engine->engine().isRunning());
    EXPECT_EQ(engine->engine().currentDevice()->getTypeName(), "JACK");

    // A JACK server runs at its own buffer size, which its clients cannot set: the size the device runs at is
    // the only one offered, no other is asked for, and the engine runs again all the same.
    const auto sizes = engine->deviceBufferSizes();
    ASSERT_TRUE(sizes.has_value());
    EXPECT_EQ(sizes->current, 128u);
    EXPECT_EQ(sizes->settable, std::vector<std::uint32_t> { 128u });
    EXPECT_EQ(apply(*engine, 256, fallback->uid), "")
        << engine->availableOutputDevices().size() << " devices listed";
    EXPECT_TRUE(engine->engine().isRunning());
    EXPECT_EQ(engine->engine().currentDevice()->getCurrentBufferSizeSamples(), 128);

    // A stopped engine gets its device but stays stopped.
    engine->engine().stop();
    EXPECT_EQ(apply(*engine, 128, fallback->uid), "");
    EXPECT_FALSE(engine->engine().isRunning());
    ASSERT_FALSE(engine->engine().start().has_value());

    // And it renders: blocks come from the JACK callback.
    const auto before = engine->engine().renderedBlocks();
    for (int i = 0; i < 1000 && engine->engine().renderedBlocks() < before + 10; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    EXPECT_GE(engine->engine().renderedBlocks(), before + 10);
}

// With no JACK server, every look for outputs fails to open a JACK client, and libjack would write five lines
// of its own for each on standard error. It keeps quiet; one line of Tavo's says what is wrong, once, however
// often the engine and the menus look.
TEST(OutputDevices, WithNoJackServerLibjackKeepsQuietAndOneLineSaysSo)
{
    const auto server = "tavo-no-server-" + juce::Uuid().toString().substring(0, 8).toStdString();
    const ScopedEnvironmentVariable noServer("JACK_DEFAULT_SERVER", server);
    EngineGraph::Options anyDevice;
    anyDevice.rendering = EngineGraph::Options::Rendering::device;
    VirtualScheduler scheduler;

    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    auto engine = AudioEngine::create(scheduler, anyDevice);
    scheduler.runDue(); // the first start
    engine->rescanOutputDevices();
    engine->applyAudioSettings(128, std::nullopt);
    engine->rescanOutputDevicesInBackground([](bool) {});
    for (int turn = 0; turn < 3000 && engine->isScanningOutputDevices(); ++turn)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        scheduler.advance(0.02);
    }
    const auto printed = ::testing::internal::GetCapturedStdout();
    const auto errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(errors.find("Cannot connect to server"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("jack server is not running"), std::string::npos) << errors;
    const std::string line = "No JACK server is running (\"" + server + "\"): no JACK outputs to list\n";
    const auto first = printed.find(line);
    EXPECT_NE(first, std::string::npos) << printed;
    EXPECT_EQ(printed.find(line, first + 1), std::string::npos) << "said once: " << printed;
    if (! engine->engine().isRunning()) // an ALSA device may be there elsewhere
        EXPECT_NE(printed.find("Audio engine start failed (initialization): "), std::string::npos) << printed;
}

// A background scan finds what a scan on the spot finds, and an engine that goes while its scan still runs
// leaves the scan to finish on its own.
TEST(OutputDevices, ABackgroundScanMatchesAScanOnTheSpotAndMayOutliveItsEngine)
{
    // Without a server of its own (it cannot start) JACK lists nothing, and both scans agree on that too.
    const PrivateJackServer server;
    VirtualScheduler scheduler;
    auto engine = AudioEngine::create(scheduler, offlineOptions(128));
    scheduler.runDue();

    // On a loaded machine the client a JACK scan opens can fail to open, and that one scan lists no JACK device:
    // a pass where the scans disagree is tried again. What is tested is what two scans that succeed do.
    std::optional<bool> changed;
    std::vector<AudioOutputDevice> onTheSpot;
    for (int attempt = 0; attempt < 5 && changed.value_or(true); ++attempt)
    {
        engine->rescanOutputDevices();
        onTheSpot = engine->availableOutputDevices();

        // A second request while the scan runs: the scan runs once more, and only the second `done` is called,
        // once.
        changed.reset();
        int calls = 0;
        engine->rescanOutputDevicesInBackground([&](bool) { ADD_FAILURE() << "the first done was replaced"; });
        engine->rescanOutputDevicesInBackground([&](bool listChanged) {
            changed = listChanged;
            ++calls;
        });
        EXPECT_TRUE(engine->isScanningOutputDevices());
        for (int turn = 0; turn < 3000 && ! changed; ++turn)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            scheduler.advance(0.02);
        }
        ASSERT_TRUE(changed.has_value());
        scheduler.advance(1.0);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(engine->isScanningOutputDevices());
    }
    EXPECT_FALSE(*changed);
    EXPECT_EQ(engine->availableOutputDevices(), onTheSpot);

    engine->rescanOutputDevicesInBackground([&](bool) { ADD_FAILURE() << "called after the engine went"; });
    engine.reset();
    scheduler.advance(1.0);
    // The scan's own thread ends on its own; the server (and the environment naming it) outlives it.
    for (int turn = 0; turn < 3000 && OutputDeviceScan::threadsRunning() > 0; ++turn)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(OutputDeviceScan::threadsRunning(), 0);
}

} // namespace
} // namespace tavo::testing
