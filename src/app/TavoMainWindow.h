#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// The main window: dark, titled "TAVO", sized to the main display's user area.
// Message thread only.
class TavoMainWindow final : public juce::DocumentWindow
{
public:
    static constexpr int minimumWidth = 1024;
    static constexpr int minimumHeight = 768;

    TavoMainWindow();

    void closeButtonPressed() override;
};

} // namespace tavo
