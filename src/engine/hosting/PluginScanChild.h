#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tavo {

// The scanning side of the plug-in scan, run in a child process (tavo-plugin-scanner) so that a plug-in that
// crashes or hangs while it is loaded takes only the child down.
//
// Arguments: --format=<LV2|VST3> --paths=<folders joined by ";"> --jobs=<file> --results=<file>
// The jobs file holds one identifier per line (an LV2 URI or a VST3 bundle path). For job i the child appends
// to the results file one line "PLUGIN\t<i>\t<takes MIDI: 0|1>\t<description XML on one line>" per plug-in
// found, then "DONE\t<i>"; after the last job it appends "END". Each line is flushed to disk before the next
// job starts, so the parent knows which job was running when the child died or stopped answering. Before the
// first job, once the format and both files are ready, it appends "READY": a child that dies before that
// failed on its own, not on a plug-in.
// Thread: the child's main thread, with JUCE's message manager set up.
struct PluginScanChild
{
    static int run(const juce::StringArray& arguments);

    // A fresh format object of the given name ("LV2" or "VST3"), or nullptr.
    static std::unique_ptr<juce::AudioPluginFormat> makeFormat(const juce::String& formatName);

    // The folders to hand the format's search: all of them for VST3; for LV2 those the format object has not
    // loaded already when it was made (loading a bundle twice only repeats warnings).
    static juce::FileSearchPath searchPathFor(juce::AudioPluginFormat& format, const juce::StringArray& folders);
};

} // namespace tavo
