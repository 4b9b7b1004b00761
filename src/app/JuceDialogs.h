#pragma once

#include "app/Dialogs.h"

namespace tavo {

// The app's dialogs: a modal AlertWindow with three buttons (Return answers the first, Escape the third) and
// JUCE's file choosers, run in modal loops. Like the platform's panels, each chooser opens in the folder last
// chosen in either of them (the home folder at first).
// Thread: the message thread.
class JuceDialogs final : public Dialogs
{
public:
    AlertAnswer runAlert(const Alert& alert) override;
    std::optional<std::filesystem::path> runOpenPanel(const std::string& extension) override;
    std::optional<std::filesystem::path> runOpenPanelForAny(const std::vector<std::string>& extensions) override;
    std::optional<std::filesystem::path> runSavePanel(const std::string& extension,
                                                      const std::string& defaultName) override;

private:
    std::optional<std::filesystem::path> openFile(const std::string& title, const std::string& patterns);

    std::optional<std::filesystem::path> lastFolder;
};

} // namespace tavo
