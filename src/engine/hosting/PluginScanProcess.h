#pragma once

#include "engine/hosting/PluginScanResult.h"

#include <atomic>
#include <functional>

namespace tavo {

// The parent side of the out-of-process scan: hands a format's identifiers to the scanner executable, follows
// its results file, and when the child crashes or stops answering, records the identifier it was scanning as
// failed, kills a hung child and starts a new one for the identifiers left.
// Thread: any one thread per scan (the main thread for a first scan, a background thread for a refresh).
class PluginScanProcess
{
public:
    struct Options
    {
        juce::File scannerExecutable;
        juce::File workFolder;            // where the jobs and results files are written
        int identifierTimeoutMs = 30000; // a child that finishes no identifier for this long is killed
        const std::atomic<bool>* stop = nullptr; // when set, a running scan kills its child and returns
    };

    explicit PluginScanProcess(Options options);

    // Scans every identifier of one format; the plug-ins come back in identifier order.
    PluginScanResult scan(const juce::String& formatName, const juce::StringArray& searchFolders,
                          const juce::StringArray& identifiers);

    // The scanner executable beside the running program.
    static juce::File defaultScannerExecutable();

private:
    struct ChildRun
    {
        bool ready = false;    // the child got as far as its first job
        int jobsDone = 0;      // leading jobs whose results are complete
        bool finished = false; // the child wrote its end line
    };

    ChildRun runChild(const juce::String& formatName, const juce::StringArray& searchFolders,
                      const juce::StringArray& jobs, PluginScanResult& result);
    static void readResults(const juce::File& resultsFile, const juce::StringArray& jobs, ChildRun& run,
                            std::vector<ScannedPlugin>& plugins);
    bool stopRequested() const { return options.stop != nullptr && options.stop->load(); }

    Options options;
};

} // namespace tavo
