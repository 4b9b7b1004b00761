#pragma once

#include "engine/hosting/InstalledPluginScanner.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace tavo::bench {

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

    const juce::File root; // a folder of the program's own, for any other files it writes
    std::unique_ptr<InstalledPluginScanner> scanner;
};

} // namespace tavo::bench
