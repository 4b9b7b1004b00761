// tavo-plugin-scanner: scans plug-in binaries on behalf of Tavo, in a process of its own, so that a plug-in
// that crashes or hangs while it is loaded cannot stop Tavo from starting.

#include "engine/hosting/PluginScanChild.h"

#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));
    return tavo::PluginScanChild::run(arguments);
}
