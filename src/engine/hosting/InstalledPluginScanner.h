#pragma once

#include "engine/hosting/PluginScanProcess.h"
#include "engine/hosting/PluginScanResult.h"
#include "engine/hosting/PluginSearchPaths.h"
#include "model/Observable.h"
#include "model/PluginScanner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tavo {

// The registry of installed LV2 and VST3 plug-ins. Plug-in binaries are only ever loaded for scanning in the
// scanner executable, a child process, so a plug-in that crashes or hangs there is recorded as failed and
// Tavo starts all the same. The result is cached on disk: when a cache exists, start-up answers from it at
// once and a fresh scan runs in the background; without one, the first query scans and waits.
// It also holds the format manager through which the engine instantiates what it lists.
// Thread: construction, queries, rescans, the format manager and refreshed on the message thread;
// descriptionFor, result and createInstance from any thread.
class InstalledPluginScanner final : public PluginScanner
{
public:
    struct Options
    {
        PluginSearchPaths searchPaths = PluginSearchPaths::fromProcess();
        juce::File cacheFile; // default: <cache folder>/plugin-scan.xml
        juce::File scannerExecutable = PluginScanProcess::defaultScannerExecutable();
        int identifierTimeoutMs = 30000;
        bool refreshInBackground = true;
    };

    InstalledPluginScanner();
    explicit InstalledPluginScanner(Options options);
    ~InstalledPluginScanner() override;

    InstalledPluginScanner(const InstalledPluginScanner&) = delete;
    InstalledPluginScanner& operator=(const InstalledPluginScanner&) = delete;

    // Every listed plug-in of the type ('aumu', 'augn', 'aufx' or 'aumf'), in scan order.
    std::vector<PluginComponent> componentsOfType(std::uint32_t componentType) override;

    // Reads the cache, or scans when there is none; the first query does this itself. Later calls do nothing.
    void load();

    // Scans now and waits, replacing the list and the cache.
    void rescan();

    // Waits until a background refresh, if one runs, has finished (its list is handed over on the message
    // thread afterwards).
    void waitForBackgroundRefresh();

    // The description to instantiate a listed component with; none for a component not listed.
    std::optional<juce::PluginDescription> descriptionFor(const PluginComponent& component) const;

    // The formats, LV2 and VST3, with the LV2 bundles of the search folders loaded.
    juce::AudioPluginFormatManager& formatManager() { return formats; }

    // Starts an instantiation of a listed component and returns at once. Callable from any thread (the pool
    // queue too); the callback always runs later on the message thread, which must keep running its loop.
    // An unlisted component calls back with no instance and an error text.
    void createInstance(const PluginComponent& component, double sampleRate, int blockSize,
                        juce::AudioPluginFormat::PluginCreationCallback callback);

    // The current scan result.
    PluginScanResult result() const;

    const juce::File& cacheFile() const { return options.cacheFile; }
    const PluginSearchPaths& searchPaths() const { return options.searchPaths; }

    // Published on the message thread after a background refresh has replaced the list with a different one.
    Signal<> refreshed;

private:
    PluginScanResult scanAll(const std::atomic<bool>* stop) const;
    void adopt(PluginScanResult scan);
    void loadSearchFoldersIntoFormats();
    juce::File workFolder() const;

    Options options;
    juce::AudioPluginFormatManager formats;
    bool loaded = false;

    mutable std::mutex resultLock;
    PluginScanResult current;

    std::atomic<bool> stopRefresh { false };
    std::thread refreshThread;
    std::shared_ptr<InstalledPluginScanner*> alive;
};

} // namespace tavo
