#pragma once

#include "strips/ChannelColorPanelController.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <vector>

namespace tavo {

// The one colour panel of the application: a small floating window with a colour selector, kept above the main
// window. A strip points it at its own controller; every colour the user then picks, also while dragging, goes to
// the controller that was pointed at it last. Pointing it elsewhere does not close it, and its colour is set
// before its target changes, without sending a pick. Deleted when the GUI shuts down.
// Thread: message thread only.
class SharedColourPanel final : private juce::ChangeListener, private juce::DeletedAtShutdown
{
public:
    static SharedColourPanel& shared();
    // Whether the panel exists (tests: it is made on first use).
    static bool exists();

    ~SharedColourPanel() override;

    // Points the panel at a strip: the controller's action becomes `apply`, the panel shows the strip's colour
    // (without reporting it as a pick), then targets the controller and comes to the front.
    static void openFor(const std::shared_ptr<ChannelColorPanelController>& controller, juce::Colour current,
                        std::function<void(juce::Colour)> apply);
    // A picked colour as a channel stores it: red, green and blue floats.
    static std::vector<float> storedComponents(juce::Colour colour);

    // Shows the colour without reporting it as a pick.
    void setColour(juce::Colour colour);
    void setTarget(std::weak_ptr<ChannelColorPanelController> controller);
    // Shows the window, in front and focused.
    void bringToFront();

    bool isShowing() const;
    juce::ColourSelector& selector() { return colours; }
    std::shared_ptr<ChannelColorPanelController> target() const { return current.lock(); }

private:
    class Window;

    SharedColourPanel();
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    juce::ColourSelector colours { juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders |
                                   juce::ColourSelector::showColourspace };
    std::unique_ptr<Window> window;
    std::weak_ptr<ChannelColorPanelController> current;
    bool settingColour = false;
};

} // namespace tavo
