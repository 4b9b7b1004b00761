#pragma once

// What the benchmark programs share: the installed plug-ins scanned into a folder of the program's own, the
// components by name, engines and instances made with them, the message loop pumped until something holds, and
// the median and percentiles of a list of figures.

#include "engine/AudioEngine.h"
#include "engine/hosting/InstalledPluginScanner.h"
#include "engine/hosting/PluginPath.h"
#include "engine/hosting/PluginState.h"
#include "model/PluginComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavo::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the message loop (one message at a time, or a 1 ms sleep when none waits) until the condition holds or
// the time is up; whether it held.
template <typename Condition>
bool pumpUntil(Condition condition, double seconds = 20.0)
{
    const auto limit = Clock::now() + std::chrono::duration<double>(seconds);
    while (! condition())
    {
        if (Clock::now() > limit)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    }
    return true;
}

// The number of rounds given on the command line, or the fallback.
inline int roundsArgument(int argc, char** argv, int fallback)
{
    return argc > 1 ? std::max(2, std::atoi(argv[1])) : fallback;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index =
        std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

// The installed plug-ins (mda-lv2) for a benchmark program: scanned with the real scanner child (found beside
// the benchmark), with the scan cache and the LV2 bundles that format objects write under TMPDIR in a folder of
// the program's own, removed when this goes.
class BenchPlugins
{
public:
    explicit BenchPlugins(const std::string& name)
        : root(juce::File("/tmp").getNonexistentChildFile(juce::String(name), "", false))
    {
        root.getChildFile("tmp").createDirectory();
        setenv("TMPDIR", root.getChildFile("tmp").getFullPathName().toRawUTF8(), 1);
        InstalledPluginScanner::Options options;
        options.searchPaths.xdgCacheHome = root.getChildFile("cache").getFullPathName().toStdString();
        const auto beside = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                                .getParentDirectory()
                                .getSiblingFile("tavo-plugin-scanner");
        if (beside.existsAsFile())
            options.scannerExecutable = beside;
        options.refreshInBackground = false;
        scanner = std::make_unique<InstalledPluginScanner>(options);
    }

    ~BenchPlugins()
    {
        scanner.reset();
        root.deleteRecursively();
    }

    // The instrument or effect of that name; ends the program when it is not installed.
    PluginComponent named(const std::string& name) const
    {
        for (const auto type : { PluginComponent::typeInstrument, PluginComponent::typeEffect })
            for (const auto& c : scanner->componentsOfType(type))
                if (c.name == name)
                    return c;
        std::fprintf(stderr, "not installed: %s\n", name.c_str());
        std::exit(1);
    }

    // The plug-in host program, beside the scanner in the build folder.
    static std::string hostExecutable()
    {
        return juce::File::getSpecialLocation(juce::File::currentExecutableFile)
            .getParentDirectory()
            .getSiblingFile("tavo-plugin-host")
            .getFullPathName()
            .toStdString();
    }

    // Resolves the plugin paths of the named plug-ins, as the main view's resolver does.
    AudioEngine::ComponentResolver resolverFor(std::vector<std::string> names) const
    {
        return [this, names](const std::string& path) -> std::optional<PluginComponent> {
            for (const auto& name : names)
                if (componentIdentifier(named(name)) == path)
                    return named(name);
            return std::nullopt;
        };
    }

    // An engine rendering offline with these plug-ins, started as the application starts it; every plug-in in
    // process unless told otherwise.
    std::shared_ptr<AudioEngine> startEngine(MainScheduler& scheduler, double sampleRate, int blockSize,
                                             OutOfProcessOptions outOfProcess = OutOfProcessOptions::inProcessOnly())
    {
        EngineGraph::Options options;
        options.sampleRate = sampleRate;
        options.blockSize = blockSize;
        auto engine = AudioEngine::create(scheduler, options);
        pumpUntil([&engine] { return engine->engine().isRunning(); });
        engine->useInstalledPlugins(*scanner, std::move(outOfProcess));
        return engine;
    }

    // An instance made in this process through the scanner, waited for on the message loop.
    std::unique_ptr<juce::AudioPluginInstance> createNow(const PluginComponent& component, double sampleRate,
                                                         int blockSize)
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        bool done = false;
        scanner->createInstance(component, sampleRate, blockSize,
                                [&](std::unique_ptr<juce::AudioPluginInstance> made, const juce::String&) {
                                    instance = std::move(made);
                                    done = true;
                                });
        pumpUntil([&] { return done; });
        return instance;
    }

    // A saved state of the plug-in with every parameter moved a little off its default, so a restore has
    // something to do.
    std::optional<std::string> savedState(const PluginComponent& component, double sampleRate, int blockSize)
    {
        auto instance = createNow(component, sampleRate, blockSize);
        if (instance == nullptr)
            return std::nullopt;
        for (auto* parameter : instance->getParameters())
            parameter->setValue(std::clamp(parameter->getValue() * 0.9f + 0.05f, 0.0f, 1.0f));
        instance->prepareToPlay(sampleRate, blockSize);
        juce::AudioBuffer<float> block(std::max(2, instance->getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer none;
        block.clear();
        instance->processBlock(block, none); // the state shows parameter changes after a block
        return PluginState::captureAudioUnitState(*instance);
    }

    const juce::File root; // a folder of the program's own, for any other files it writes
    std::unique_ptr<InstalledPluginScanner> scanner;
};

} // namespace tavo::bench
