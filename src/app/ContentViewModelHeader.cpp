// The header bar's actions: PANIC and its learn target, the live/edit toggle and the language picker.

#include "app/ContentViewModel.h"

#include "model/AppState.h"

namespace tavo {

namespace {
const MidiControlTarget panicTarget { MidiControlKind::panic, std::nullopt };
} // namespace

void ContentViewModel::panicButtonAction()
{
    if (appState.isMidiLearnMode.get())
        pendingMidiLearnTarget = panicTarget;
    else
        panic();
}

void ContentViewModel::selectPanicLearnTarget()
{
    selectMidiLearnTarget(panicTarget);
}

bool ContentViewModel::isPanicLearnTargetPending() const
{
    return pendingMidiLearnTarget.get() == panicTarget;
}

void ContentViewModel::liveToggleAction()
{
    setLiveMode(! appState.isLiveModeEnabled.get());
}

void ContentViewModel::setLanguage(Language language)
{
    appState.language = language; // publishes only a different language
    appState.isDirty = true;
}

} // namespace tavo
