#pragma once

#include <juce_core/juce_core.h>

namespace tavo {

// What the text of a file panel's name field names, read before the disk is asked, as desktop panels read it:
// - a folder to go into: a path ending in "/", "." or "..", also with what stays of the name proposed after the
//   dots (".." typed over "Untitled" of "Untitled.tavo" leaves "...tavo") or after the path ("sub/.tavo");
// - no file: a name made only of dots, or the name proposed's extension alone;
// - a name: a file, or a folder of that name.
// Pure.
struct TypedPanelName
{
    enum class Names
    {
        aName,
        aFolder,
        noFile,
    };

    Names names = Names::aName;
    juce::String folder;              // aFolder: its path as typed, from the panel's folder ("" is that folder)
    bool proposedNameFollows = false; // aFolder: part of the name proposed was left after it

    static TypedPanelName read(const juce::String& typed, const juce::String& proposedName);

    // A name's extension with its dot (".tavo"); none for a name without one, or one that only begins with a dot.
    static juce::String extensionOf(const juce::String& name);
};

} // namespace tavo
