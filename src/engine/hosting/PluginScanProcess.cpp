#include "engine/hosting/PluginScanProcess.h"

#include <iostream>

namespace tavo {

namespace {
constexpr int exitWaitMs = 5000;
}

PluginScanProcess::PluginScanProcess(Options scanOptions) : options(std::move(scanOptions)) {}

juce::File PluginScanProcess::defaultScannerExecutable()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("tavo-plugin-scanner");
}

PluginScanResult PluginScanProcess::scan(const juce::String& formatName, const juce::StringArray& searchFolders,
                                         const juce::StringArray& identifiers)
{
    PluginScanResult result;
    juce::StringArray remaining = identifiers;
    remaining.removeEmptyStrings();

    while (!remaining.isEmpty() && !stopRequested())
    {
        const auto run = runChild(formatName, searchFolders, remaining, result);
        if (stopRequested())
            break;
        if (run.finished)
            break;
        if (!run.ready)
        {
            // Nothing to blame on a plug-in: the scanner itself could not get going.
            std::cout << "Plug-in scanner failed before scanning: " << options.scannerExecutable.getFullPathName()
                      << std::endl;
            break;
        }

        // The child died or hung during the job after the last one it finished: that plug-in is at fault.
        if (run.jobsDone < remaining.size())
        {
            std::cout << "Plug-in scan failed for " << remaining[run.jobsDone] << std::endl;
            result.failed.add(remaining[run.jobsDone]);
        }
        remaining.removeRange(0, run.jobsDone + 1);
    }
    return result;
}

PluginScanProcess::ChildRun PluginScanProcess::runChild(const juce::String& formatName,
                                                        const juce::StringArray& searchFolders,
                                                        const juce::StringArray& jobs, PluginScanResult& result)
{
    ChildRun run;
    if (!options.workFolder.createDirectory())
        return run;

    const auto jobsFile = options.workFolder.getNonexistentChildFile("scan-jobs", ".txt");
    const auto resultsFile = options.workFolder.getNonexistentChildFile("scan-results", ".txt");
    jobsFile.replaceWithText(jobs.joinIntoString("\n") + "\n", false, false, "\n");
    resultsFile.create();

    juce::ChildProcess child;
    // One "--name=value" word per argument: the child process launcher drops empty words.
    const juce::StringArray arguments { options.scannerExecutable.getFullPathName(),
                                        "--format=" + formatName,
                                        "--paths=" + searchFolders.joinIntoString(";"),
                                        "--jobs=" + jobsFile.getFullPathName(),
                                        "--results=" + resultsFile.getFullPathName() };

    std::vector<ScannedPlugin> plugins;
    if (options.scannerExecutable.existsAsFile() && child.start(arguments, 0))
    {
        auto lastProgress = juce::Time::getMillisecondCounter();
        int jobsSeen = 0;
        for (;;)
        {
            const bool running = child.isRunning();
            readResults(resultsFile, jobs, run, plugins);
            if (!running || run.finished)
                break;

            const auto now = juce::Time::getMillisecondCounter();
            if (run.jobsDone != jobsSeen)
            {
                jobsSeen = run.jobsDone;
                lastProgress = now;
            }
            if (stopRequested() || static_cast<int>(now - lastProgress) > options.identifierTimeoutMs)
            {
                child.kill();
                child.waitForProcessToFinish(exitWaitMs);
                readResults(resultsFile, jobs, run, plugins);
                break;
            }
            juce::Thread::sleep(10);
        }
        // Reaped before it goes: a child that wrote its end line may still be shutting down, and one never
        // waited for would stay behind as a zombie for the rest of Tavo's life.
        if (! child.waitForProcessToFinish(exitWaitMs))
        {
            child.kill();
            child.waitForProcessToFinish(exitWaitMs);
        }
    }
    else
    {
        std::cout << "Plug-in scanner could not be started: " << options.scannerExecutable.getFullPathName()
                  << std::endl;
        run.finished = true; // nothing to blame on a plug-in
    }

    // Only the plug-ins of complete jobs count: a job cut short may have reported part of its plug-ins.
    for (auto& plugin : plugins)
        result.plugins.push_back(std::move(plugin));

    jobsFile.deleteFile();
    resultsFile.deleteFile();
    return run;
}

void PluginScanProcess::readResults(const juce::File& resultsFile, const juce::StringArray& jobs, ChildRun& run,
                                    std::vector<ScannedPlugin>& plugins)
{
    // A line counts only once its line break is on disk: the last one may still be being written.
    juce::StringArray lines;
    lines.addLines(resultsFile.loadFileAsString().upToLastOccurrenceOf("\n", false, false));

    // Results of the job in progress are kept apart until its DONE line arrives.
    std::vector<ScannedPlugin> complete;
    std::vector<ScannedPlugin> pending;
    int done = 0;
    bool ready = false;
    bool finished = false;
    for (const auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens(line, "\t", "");
        if (fields[0] == "READY")
            ready = true;
        else if (fields[0] == "PLUGIN" && fields.size() >= 4)
        {
            const auto xmlText = line.fromFirstOccurrenceOf("\t", false, false)
                                     .fromFirstOccurrenceOf("\t", false, false)
                                     .fromFirstOccurrenceOf("\t", false, false);
            ScannedPlugin plugin;
            if (const auto xml = juce::parseXML(xmlText); xml != nullptr && plugin.description.loadFromXml(*xml))
            {
                plugin.takesMidi = fields[2] == "1";
                pending.push_back(std::move(plugin));
            }
        }
        else if (fields[0] == "DONE" && fields.size() >= 2 && fields[1].getIntValue() == done)
        {
            ++done;
            for (auto& plugin : pending)
                complete.push_back(std::move(plugin));
            pending.clear();
        }
        else if (fields[0] == "END" && done == jobs.size())
        {
            finished = true;
        }
    }
    run.ready = ready;
    run.jobsDone = done;
    run.finished = finished;
    plugins = std::move(complete);
}

} // namespace tavo
