#pragma once

#include "support/UniqueTempFolder.h"
#include "EngineTestSupport.h"

#include "engine/hosting/HostedPluginProcessor.h"
#include "engine/hosting/InstalledPluginScanner.h"
#include "engine/hosting/PluginPath.h"

#include <chrono>
#include <cstdlib>
#include <functional>

namespace tavo::testing {

// An engine rendering offline whose plug-ins come from the installed LV2 plug-ins (mda-lv2) and the tests' own
// misbehaving instruments (tests/fixtures/lv2), scanned once per test suite in the scanner child process, with
// its own home, cache and temporary folders (LV2 format objects write bundles under TMPDIR). Plug-ins asked for
// out of process are made in process unless a suite runs them in plug-in hosts (outOfProcessOptions).
class HostingFixture : public EngineFixture
{
protected:
    static void SetUpTestSuite()
    {
        if (const char* old = std::getenv("TMPDIR"))
            previousTmpDir = old;
        root = tavo::testing::makeUniqueTempFolder("tavo-plugin-hosting-test");
        root.getChildFile("tmp").createDirectory();
        setenv("TMPDIR", root.getChildFile("tmp").getFullPathName().toRawUTF8(), 1);

        InstalledPluginScanner::Options options;
        options.searchPaths.home = root.getChildFile("home").getFullPathName().toStdString();
        options.searchPaths.xdgCacheHome = root.getChildFile("cache").getFullPathName().toStdString();
        options.scannerExecutable = juce::File(TAVO_PLUGIN_SCANNER_EXECUTABLE);
        options.searchPaths.lv2PathVariable = testLv2Path();
        options.refreshInBackground = false;
        scanner = std::make_unique<InstalledPluginScanner>(options);
        instruments = scanner->componentsOfType(PluginComponent::typeInstrument);
        effects = scanner->componentsOfType(PluginComponent::typeEffect);
    }

    static void TearDownTestSuite()
    {
        scanner.reset();
        if (previousTmpDir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", previousTmpDir.c_str(), 1);
        root.deleteRecursively();
    }

    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->useInstalledPlugins(*scanner, outOfProcessOptions());
    }

    virtual OutOfProcessOptions outOfProcessOptions() const { return OutOfProcessOptions::inProcessOnly(); }

    static OutOfProcessOptions pluginHosts()
    {
        OutOfProcessOptions options;
        options.hostExecutable = TAVO_PLUGIN_HOST_EXECUTABLE;
        return options;
    }

    // The installed LV2 folders, with the tests' own instruments in front.
    static std::string testLv2Path()
    {
        std::string path = TAVO_TEST_LV2_DIR;
        for (const auto& folder : PluginSearchPaths::fromProcess().lv2())
            path += ":" + folder;
        return path;
    }

    void TearDown() override
    {
        // Work still queued for the pool finishes, and its instances are released, while the loop runs. A pre-warm
        // under way (a strip took an instance from the pool) ends with its host's answer, which comes to the loop:
        // it must come while the loop still runs, not to a message queue nobody reads again.
        pump([&] { return ! prewarmingAny(); });
        engine->pluginPoolQueue().drain();
        engine.reset();
        settle(5);
    }

    bool prewarmingAny()
    {
        for (const auto* list : { &instruments, &effects })
            for (const auto& c : *list)
                if (engine->isPrewarming(componentIdentifier(c)))
                    return true;
        return false;
    }

    static PluginComponent component(const std::vector<PluginComponent>& list, const std::string& name)
    {
        for (const auto& c : list)
            if (c.name == name)
                return c;
        ADD_FAILURE() << "not installed: " << name;
        return {};
    }
    static PluginComponent instrument(const std::string& name) { return component(instruments, name); }
    static PluginComponent effect(const std::string& name) { return component(effects, name); }

    // Runs the message loop and the engine's main-thread work until the condition holds. The limit only guards
    // against a hang: on a busy machine a plug-in host can take seconds to start and load.
    void pump(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::minutes(1))
    {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        while (! condition() && std::chrono::steady_clock::now() < giveUp)
            settle(1);
    }

    // Runs the message loop and the engine's main-thread work for some rounds (2 ms each at least).
    void settle(int rounds)
    {
        for (int i = 0; i < rounds; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
            scheduler.runDue();
        }
    }

    // Loads an instrument and waits for the completion; its outcome.
    bool loadAndWait(const std::shared_ptr<AudioChannel>& channel, const PluginComponent& component,
                     std::optional<std::string> state = std::nullopt)
    {
        std::optional<bool> outcome;
        engine->loadInstrument(channel, component, std::move(state), [&](bool ok) { outcome = ok; });
        pump([&] { return outcome.has_value(); });
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(false);
    }

    bool loadEffectAndWait(const std::shared_ptr<AudioChannel>& channel, const Uuid& slotId,
                           const PluginComponent& component)
    {
        std::optional<bool> outcome;
        engine->loadEffect(channel, slotId, component, [&](bool ok) { outcome = ok; });
        pump([&] { return outcome.has_value(); });
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(false);
    }

    static HostedPluginProcessor& hosted(const AudioChannel& channel)
    {
        auto* plugin = AudioEngine::hostedPlugin(channel.instrumentNode.get().get());
        EXPECT_NE(plugin, nullptr);
        return *plugin;
    }

    // Peak of the rendered output over the given number of blocks.
    float renderPeak(int blocks)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            engine->engine().renderOffline(buffer);
            peak = std::max(peak, buffer.getMagnitude(0, blockSize));
        }
        return peak;
    }

    // The rendered output over the given number of blocks, left channel.
    std::vector<float> renderSamples(int blocks)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        std::vector<float> samples;
        for (int i = 0; i < blocks; ++i)
        {
            engine->engine().renderOffline(buffer);
            samples.insert(samples.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        return samples;
    }

    static inline std::unique_ptr<InstalledPluginScanner> scanner;
    static inline std::vector<PluginComponent> instruments;
    static inline std::vector<PluginComponent> effects;
    static inline juce::File root;
    static inline std::string previousTmpDir;
};

} // namespace tavo::testing
