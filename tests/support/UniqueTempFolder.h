#pragma once

#include <juce_core/juce_core.h>

namespace tavo::testing {

// A new, empty folder under /tmp whose name no other test process can pick at the same time (ctest runs
// every test as its own process, in parallel).
inline juce::File makeUniqueTempFolder(const juce::String& prefix)
{
    auto folder = juce::File("/tmp").getChildFile(prefix + "-" + juce::Uuid().toString());
    folder.createDirectory();
    return folder;
}

} // namespace tavo::testing
