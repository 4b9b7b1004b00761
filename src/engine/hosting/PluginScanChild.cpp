/*
 * Scans the listed jobs one after another and reports each to the results file as it goes. run
 * reads the arguments, has makeFormat build the format, lets it search the folders chosen by
 * searchPathFor, and then asks it about each job. The exit code is 0 after the end line, 2 for
 * unusable arguments and 3 when the results file cannot be opened or written.
 */
#include "engine/hosting/PluginScanChild.h"

#include <iostream>

namespace tavo {

namespace {

// The value of a "--name=value" argument; empty when it is missing.
juce::String valueOf(const juce::StringArray& arguments, const juce::String& name)
{
    // The first match wins, and only its first "=" splits, so a path that itself contains "="
    // comes through whole.
    for (const auto& argument : arguments)
        if (argument.startsWith("--" + name + "="))
            return argument.fromFirstOccurrenceOf("=", false, false);
    return {};
}

// Appends one line and flushes it to disk.
bool appendLine(juce::FileOutputStream& out, const juce::String& line)
{
    out << line << "\n";
    out.flush();
    return out.getStatus().wasOk();
}

// Creates a real instance to ask it, since the description only tells whether it is an instrument;
// that flag is the fallback when creation fails. The instance is destroyed on return.
bool takesMidi(juce::AudioPluginFormat& format, const juce::PluginDescription& description)
{
    juce::String error;
    const auto instance = format.createInstanceFromDescription(description, 44100.0, 512, error);
    return instance != nullptr ? instance->acceptsMidi() : description.isInstrument;
}

} // namespace

std::unique_ptr<juce::AudioPluginFormat> PluginScanChild::makeFormat(const juce::String& formatName)
{
    if (formatName == juce::LV2PluginFormat::getFormatName())
        return std::make_unique<juce::LV2PluginFormat>();
    if (formatName == juce::VST3PluginFormat::getFormatName())
        return std::make_unique<juce::VST3PluginFormat>();
    return nullptr;
}

juce::FileSearchPath PluginScanChild::searchPathFor(juce::AudioPluginFormat& format, const juce::StringArray& folders)
{
    juce::FileSearchPath path;
    const auto alreadyLoaded = format.getName() == juce::LV2PluginFormat::getFormatName()
                                   ? format.getDefaultLocationsToSearch()
                                   : juce::FileSearchPath();
    for (const auto& folder : folders)
    {
        // juce::File expects an absolute path, so relative and empty entries are dropped before
        // one is built.
        if (!juce::File::isAbsolutePath(folder))
            continue;
        const juce::File file(folder);
        bool loaded = false;
        for (int i = 0; i < alreadyLoaded.getNumPaths(); ++i)
            loaded = loaded || alreadyLoaded[i] == file;
        if (!loaded)
            path.add(file);
    }
    return path;
}

int PluginScanChild::run(const juce::StringArray& arguments)
{
    const auto formatName = valueOf(arguments, "format");
    const juce::File jobsFile { valueOf(arguments, "jobs") };
    const juce::File resultsFile { valueOf(arguments, "results") };

    auto format = makeFormat(formatName);
    // A missing --results gives an empty path, which equals a default juce::File.
    if (format == nullptr || !jobsFile.existsAsFile() || resultsFile == juce::File())
    {
        std::cout << "tavo-plugin-scanner: bad arguments" << std::endl;
        return 2;
    }

    // LV2 plug-ins are found by URI among the bundles of the searched folders: load those first.
    const auto folders = juce::StringArray::fromTokens(valueOf(arguments, "paths"), ";", "");
    // Called for what the search loads; the identifiers it returns are ignored because the jobs
    // file says what to scan.
    format->searchPathsForPlugins(searchPathFor(*format, folders), true, false);

    juce::FileOutputStream out(resultsFile);
    if (!out.openedOk())
        return 3;

    // The job number is the index after blank lines are removed. The parent removes them from its
    // own list as well, so both sides mean the same plug-in by a number.
    juce::StringArray jobs;
    jobsFile.readLines(jobs);
    jobs.removeEmptyStrings();
    if (!appendLine(out, "READY"))
        return 3;

    // The parent splits the results at line breaks, so a description spread over several lines
    // would be cut apart.
    const auto singleLine = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    for (int i = 0; i < jobs.size(); ++i)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile(found, jobs[i]);
        for (const auto* description : found)
        {
            // Loading the instance can crash as well. It happens before this job's DONE line, so
            // the parent still blames the right identifier.
            const auto midi = takesMidi(*format, *description);
            if (!appendLine(out, "PLUGIN\t" + juce::String(i) + "\t" + (midi ? "1" : "0") + "\t"
                                     + description->createXml()->toString(singleLine)))
                return 3;
        }
        // Written even when the job found nothing, because the parent counts these lines in order:
        // with DONE 0 and DONE 1 on disk, a crash is put down to job 2.
        if (!appendLine(out, "DONE\t" + juce::String(i)))
            return 3;
    }
    return appendLine(out, "END") ? 0 : 3;
}

} // namespace tavo
