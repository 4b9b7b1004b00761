// Tavo started before any output could be opened, then given one: as a player meets it on a first start.

#include "support/JackPortReader.h"
#include "support/JackServer.h"
#include "engine/PluginHostingTestSupport.h"

#include <chrono>
#include <thread>

namespace tavo::testing {
namespace {

// The engine as Tavo makes it: rendering on the first device type that lists an output.
EngineGraph::Options anyDevice()
{
    EngineGraph::Options options;
    options.rendering = EngineGraph::Options::Rendering::device;
    return options;
}

class OutputChosenLater : public HostingFixture
{
protected:
    // Replaces the fixture's offline engine by one made as Tavo makes it, and runs its first start.
    void startEngineOnAnyDevice()
    {
        engine->pluginPoolQueue().drain();
        engine = AudioEngine::create(scheduler, anyDevice());
        engine->useInstalledPlugins(*scanner, outOfProcessOptions());
        engine->onOutputStatusChanged = [this](AudioOutputStatus status) { statuses.push_back(status); };
        scheduler.runDue(); // the first start, reason "initialization"
    }

    // Looks for outputs, as the menus do when they open, until the server's output is listed.
    std::optional<AudioOutputDevice> jackOutput()
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            engine->rescanOutputDevices();
            for (const auto& device : engine->availableOutputDevices())
                if (device.uid.rfind("JACK:", 0) == 0)
                    return device;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return std::nullopt;
    }

    std::vector<AudioOutputStatus> statuses;
};

// No JACK server yet and no ALSA device: nothing can be opened, and the engine says so. The server starts and
// the player chooses its output in Settings > Audio Output (the menu applies the settings): the engine starts on
// it, and a note is heard at the server's ports, read there by a client of the test's own.
TEST_F(OutputChosenLater, ANoteIsHeardAtTheServersPortsOnceTheOutputIsChosen)
{
    PrivateJackServer server;
    if (! server.ready() || ! server.startedHere())
        GTEST_SKIP() << (server.ready() ? "the server is not this test's to stop" : server.why());
    server.stop();

    ::testing::internal::CaptureStdout();
    startEngineOnAnyDevice();
    const auto printed = ::testing::internal::GetCapturedStdout();
    if (engine->engine().isRunning())
        GTEST_SKIP() << "an ALSA output device is there: Tavo starts with sound";
    EXPECT_NE(printed.find("Audio engine start failed (initialization): "), std::string::npos) << printed;
    EXPECT_EQ(engine->outputStatus(), AudioOutputStatus::none);
    EXPECT_EQ(statuses, std::vector<AudioOutputStatus> { AudioOutputStatus::none });

    setMasterUnity();
    auto piano = unityChannel("Piano");
    ASSERT_TRUE(loadAndWait(piano, instrument("MDA Piano")));

    ASSERT_TRUE(server.startAgain()) << server.why();
    const auto output = jackOutput();
    ASSERT_TRUE(output.has_value()) << "no look found the server's output";
    engine->applyAudioSettings(128, output->uid); // Settings > Audio Output > the server's output
    EXPECT_TRUE(engine->engine().isRunning()) << engine->lastEngineStartError().value_or("");
    EXPECT_EQ(engine->outputStatus(), AudioOutputStatus::open);

    JackPortReader reader;
    ASSERT_TRUE(reader.isOpen());
    ASSERT_TRUE(reader.listenTo("Tavo")) << "Tavo's JACK client has no outputs on the server";
    settle(50);
    EXPECT_LT(reader.takePeak(), 1e-4f) << "silence before the note";

    engine->routeMIDI(0x90, 60, 100);
    float heard = 0.0f;
    pump([&] { return (heard = std::max(heard, reader.takePeak())) > 0.01f; });
    EXPECT_GT(heard, 0.01f) << "the note did not reach the server's ports";
    engine->routeMIDI(0x80, 60, 0);
}

} // namespace
} // namespace tavo::testing
