// tavo-plugin-host: loads one plug-in for Tavo in a process of its own and renders it through shared memory,
// so that a plug-in that crashes or hangs takes only this process down, never the show.

#include "app/DetectableKeyRepeat.h"
#include "app/JuceMainScheduler.h"
#include "controls/TavoLookAndFeel.h"
#include "engine/outofprocess/PluginHostServer.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

namespace {

// JUCE installs its X error handlers only in a JUCE application object, which this program has none of. Without
// a window manager some atoms JUCE asks for do not exist, and Xlib's default handler would end the program on
// the first such harmless error: an editor window must never take its plug-in down.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    XSetErrorHandler(ignoreXError);
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));
    // The editor window is one of Tavo's: its colours, widgets and font, set before any window is made.
    tavo::TavoLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    int status = 0;
    {
        tavo::JuceMainScheduler scheduler;
        // A key held in the editor is passed on to Tavo once, as Tavo's own windows take it.
        status = tavo::PluginHostServer::run(arguments, scheduler, [] { tavo::DetectableKeyRepeat::turnOn(); });
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    return status;
}
