#pragma once

#include "app/Dialogs.h"

#include <functional>

namespace juce {
class Component;
class File;
class String;
} // namespace juce

namespace tavo {

// The app's dialogs: a modal AlertWindow with three buttons (Return answers the first, Escape the third), one with a
// single button (Return or Escape closes it) and the open and save panels (FilePanel, which tell what they cannot do
// in a one-button alert in front of them), run in modal loops. Every one
// opens as a dialog of the main window: in front of it and of the plug-in editors, centred over it, kept there while
// the window manager shows it (WindowPlacement), with the keyboard. Like the platform's panels, each panel opens in
// the folder last chosen in either of them (the home folder at first).
// Thread: the message thread.
class JuceDialogs final : public Dialogs
{
public:
    // The window the dialogs belong to (the main window; none while there is none): without one they are centred
    // on the main display.
    explicit JuceDialogs(std::function<juce::Component*()> mainWindow = {});

    AlertAnswer runAlert(const Alert& alert) override;
    void runNotice(const Notice& notice) override;
    std::optional<std::filesystem::path> runOpenPanel(const std::string& extension) override;
    std::optional<std::filesystem::path> runOpenPanelForAny(const std::vector<std::string>& extensions) override;
    std::optional<std::filesystem::path> runSavePanel(const std::string& extension,
                                                      const std::string& defaultName) override;

private:
    std::optional<std::filesystem::path> openFile(const std::string& title, const std::string& patterns);
    bool confirmOverwrite(const juce::File& file);
    // What a panel cannot do, told in front of it; and the panels' way to tell it.
    void tellOverAPanel(const juce::String& headline, const juce::String& text);
    std::function<void(const juce::String& headline, const juce::String& text)> panelNotices();
    // Shows the dialog window (on the desktop, hidden, at its size) as a dialog of the main window and runs it
    // modally; its answer.
    int runModally(juce::Component& dialog);

    std::function<juce::Component*()> mainWindow;
    std::optional<std::filesystem::path> lastFolder;
};

} // namespace tavo
