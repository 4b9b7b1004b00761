#pragma once

#include "model/Observable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavo {

class AppState;

// The song-switch indicator of the sidebar: a dot, yellow while a switch runs and green otherwise, and the
// duration of the last completed switch ("Switching...", "Switch: --", "Switch: 184 ms"; the same in every
// language). It follows the switch fields of the application state.
// Thread: message thread only.
class SongSwitchIndicator final : public juce::Component
{
public:
    explicit SongSwitchIndicator(AppState& appState);

    static juce::String text(bool inProgress, std::optional<std::int64_t> elapsedMs);
    juce::String text() const;
    juce::Colour dotColour() const;
    int preferredHeight() const;

    void paint(juce::Graphics&) override;

private:
    AppState& appState;
    std::vector<Subscription> follows;
};

} // namespace tavo
