/*
 * Finds the installed plug-ins, keeps their list and starts instances from it. The first
 * componentsOfType calls load, which adopts the cached list and can let a thread scan afresh, or
 * scans on the spot when there is no cache. A scan builds a separate result, and adopt puts it in
 * place under resultLock, which the readers take too. The background result goes back to the
 * message thread for that, behind a weak token that fails once the scanner is gone.
 */
#include "engine/hosting/InstalledPluginScanner.h"

#include "engine/hosting/PluginComponentCodes.h"
#include "engine/hosting/PluginScanCache.h"
#include "engine/hosting/PluginScanChild.h"

#include <iostream>

namespace tavo {

namespace {

juce::StringArray toStringArray(const std::vector<std::string>& folders)
{
    juce::StringArray array;
    for (const auto& folder : folders)
        array.add(folder);
    return array;
}

// Order counts, and so do the failed entries. A field not compared here, such as the version, may
// differ without refreshed being published; the fresh list is adopted all the same.
bool sameResult(const PluginScanResult& a, const PluginScanResult& b)
{
    if (a.plugins.size() != b.plugins.size() || a.failed != b.failed)
        return false;
    for (std::size_t i = 0; i < a.plugins.size(); ++i)
        if (a.plugins[i].takesMidi != b.plugins[i].takesMidi
            || a.plugins[i].description.createIdentifierString() != b.plugins[i].description.createIdentifierString()
            || a.plugins[i].description.manufacturerName != b.plugins[i].description.manufacturerName
            || a.plugins[i].description.isInstrument != b.plugins[i].description.isInstrument
            || a.plugins[i].description.numInputChannels != b.plugins[i].description.numInputChannels)
            return false;
    return true;
}

} // namespace

InstalledPluginScanner::InstalledPluginScanner() : InstalledPluginScanner(Options {}) {}

InstalledPluginScanner::InstalledPluginScanner(Options scannerOptions)
    : options(std::move(scannerOptions)), alive(std::make_shared<InstalledPluginScanner*>(this))
{
    if (options.cacheFile == juce::File())
        options.cacheFile = juce::File(options.searchPaths.cacheFolder()).getChildFile("plugin-scan.xml");

    formats.addFormat(new juce::LV2PluginFormat());
    formats.addFormat(new juce::VST3PluginFormat());
    loadSearchFoldersIntoFormats();
}

InstalledPluginScanner::~InstalledPluginScanner()
{
    // Set before the join so that a running scan can end early. The join must come before the
    // members are destroyed, as the thread uses them through this.
    stopRefresh = true;
    if (refreshThread.joinable())
        refreshThread.join();
}

void InstalledPluginScanner::loadSearchFoldersIntoFormats()
{
    // LV2 instances are made by URI from the bundles the format object has loaded; VST3 ones from a path.
    // Loaded once: bundles installed while Tavo runs are listed by the next scan but instantiate after a
    // restart, since reloading a bundle could pull plug-in data from under live instances.
    for (auto* format : formats.getFormats())
        if (format->getName() == juce::LV2PluginFormat::getFormatName())
        {
            const auto folders = toStringArray(options.searchPaths.lv2());
            // Called for the loading it does; the identifiers it returns are not used.
            format->searchPathsForPlugins(PluginScanChild::searchPathFor(*format, folders), true, false);
        }
}

juce::File InstalledPluginScanner::workFolder() const
{
    // A random name: another process can neither guess it nor race us to it, and two scans never share it.
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile("tavo-plugin-scan-" + juce::Uuid().toString());
}

PluginScanResult InstalledPluginScanner::scanAll(const std::atomic<bool>* stop) const
{
    const auto folder = workFolder();
    PluginScanProcess process({ options.scannerExecutable, folder, options.identifierTimeoutMs, stop });

    PluginScanResult all;
    for (const auto* formatName : { "LV2", "VST3" })
    {
        // Listing loads no plug-in code: LV2 reads the bundles' metadata, VST3 only looks for bundles.
        auto format = PluginScanChild::makeFormat(formatName);
        const auto folders = toStringArray(juce::String(formatName) == "LV2" ? options.searchPaths.lv2()
                                                                               : options.searchPaths.vst3());
        const auto searchPath = PluginScanChild::searchPathFor(*format, folders);
        const auto identifiers = format->searchPathsForPlugins(searchPath, true, false);
        // The identifiers are plain strings, so the format object need not live through the scan
        // in the child process.
        format.reset();

        auto scan = process.scan(formatName, folders, identifiers);
        for (auto& plugin : scan.plugins)
            all.plugins.push_back(std::move(plugin));
        all.failed.addArray(scan.failed);
    }
    folder.deleteRecursively();
    return all;
}

void InstalledPluginScanner::load()
{
    if (loaded)
        return;
    // Set before the work, so a later query does not start a second scan, whatever this one finds.
    loaded = true;

    if (auto cached = PluginScanCache::read(options.cacheFile))
    {
        adopt(std::move(*cached));
        if (!options.refreshInBackground)
            return;

        std::weak_ptr<InstalledPluginScanner*> token = alive;
        // Inside the thread this stays valid, because the destructor joins it; the message posted
        // at its end may outlive the scanner and so goes through the token.
        refreshThread = std::thread([this, token] {
            // An exception leaving the thread's function would end the whole process.
            try
            {
                auto scan = scanAll(&stopRefresh);
                // A stopped scan may be incomplete, so it must reach neither the cache nor the
                // list.
                if (stopRefresh)
                    return;
                PluginScanCache::write(options.cacheFile, scan);
                juce::MessageManager::callAsync([token, fresh = std::move(scan)]() mutable {
                    if (const auto self = token.lock())
                    {
                        auto& scanner = **self;
                        // Compared before adopt, which overwrites the old list.
                        const bool changed = !sameResult(scanner.result(), fresh);
                        scanner.adopt(std::move(fresh));
                        if (changed)
                            scanner.refreshed.publish();
                    }
                });
            }
            catch (const std::exception& e)
            {
                std::cout << "Plug-in scan refresh failed: " << e.what() << std::endl;
            }
        });
        return;
    }

    rescan();
}

void InstalledPluginScanner::rescan()
{
    loaded = true;
    // Keeps two scans from running side by side and puts the background thread's cache write
    // before this one. The refresh is not told to stop, so the wait can last as long as its scan.
    waitForBackgroundRefresh();
    auto scan = scanAll(nullptr);
    if (!PluginScanCache::write(options.cacheFile, scan))
        std::cout << "Failed to write the plug-in scan cache: " << options.cacheFile.getFullPathName() << std::endl;
    adopt(std::move(scan));
}

void InstalledPluginScanner::waitForBackgroundRefresh()
{
    // A joined thread is no longer joinable, so a second call, or the destructor, passes straight
    // on.
    if (refreshThread.joinable())
        refreshThread.join();
}

void InstalledPluginScanner::adopt(PluginScanResult scan)
{
    const std::scoped_lock lock(resultLock);
    current = std::move(scan);
}

PluginScanResult InstalledPluginScanner::result() const
{
    // Returns a copy, so the caller can read it without the lock while adopt replaces the list.
    const std::scoped_lock lock(resultLock);
    return current;
}

std::vector<PluginComponent> InstalledPluginScanner::componentsOfType(std::uint32_t componentType)
{
    // Must come before the lock: load can reach adopt, which takes resultLock itself, and one
    // thread must not lock a std::mutex twice.
    load();

    std::vector<PluginComponent> components;
    const std::scoped_lock lock(resultLock);
    for (const auto& plugin : current.plugins)
        if (PluginComponentCodes::typeOf(plugin.description, plugin.takesMidi) == componentType)
            components.push_back(PluginComponentCodes::componentOf(plugin.description, plugin.takesMidi));
    return components;
}

std::optional<juce::PluginDescription> InstalledPluginScanner::descriptionFor(const PluginComponent& component) const
{
    // Does not call load, so nothing is found until a list has been adopted. If two entries share
    // an identifier, the first in scan order wins.
    const std::scoped_lock lock(resultLock);
    for (const auto& plugin : current.plugins)
        if (plugin.description.createIdentifierString().toStdString() == component.identifier)
            return plugin.description;
    return std::nullopt;
}

void InstalledPluginScanner::createInstance(const PluginComponent& component, double sampleRate, int blockSize,
                                            juce::AudioPluginFormat::PluginCreationCallback callback)
{
    const auto description = descriptionFor(component);
    if (!description)
    {
        const auto error = "The plug-in " + juce::String(component.name) + " is not installed";
        // Posted rather than called here, so the caller never gets its callback before
        // createInstance has moved on.
        juce::MessageManager::callAsync([callback = std::move(callback), error] { callback(nullptr, error); });
        return;
    }
    // descriptionFor has given a copy and released the lock, so the list may be replaced while the
    // instance is being made.
    formats.createPluginInstanceAsync(*description, sampleRate, blockSize, std::move(callback));
}

} // namespace tavo
