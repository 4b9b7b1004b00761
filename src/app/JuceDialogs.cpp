#include "app/JuceDialogs.h"

#include "app/FilePanel.h"
#include "app/WindowPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

namespace {

juce::File startingFolder(const std::optional<std::filesystem::path>& lastFolder)
{
    if (lastFolder)
        if (const juce::File folder(lastFolder->string()); folder.isDirectory())
            return folder;
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

} // namespace

JuceDialogs::JuceDialogs(std::function<juce::Component*()> mainWindowOfTheDialogs)
    : mainWindow(std::move(mainWindowOfTheDialogs))
{
}

int JuceDialogs::runModally(juce::Component& dialog)
{
    auto* owner = mainWindow ? mainWindow() : nullptr;
    if (owner != nullptr && ! owner->isShowing())
        owner = nullptr;
    dialog.setBounds(WindowPlacement::centredOver(owner, { dialog.getWidth(), dialog.getHeight() }));
    // In the window manager's above layer, where the plug-in editors float: a dialog only of the main window
    // would open behind them. JUCE puts its own dialogs there only while a window of its own process floats, and
    // most editors are windows of the plug-in host programs. (Before makeDialogOf: this makes the window anew.)
    dialog.setAlwaysOnTop(true);
    if (owner != nullptr)
        WindowPlacement::makeDialogOf(dialog, *owner);
    const WindowPlacement placement(dialog);
    const auto answer = dialog.runModalLoop();
    dialog.setVisible(false);
    return answer;
}

Dialogs::AlertAnswer JuceDialogs::runAlert(const Alert& alert)
{
    const auto icon = alert.style == AlertStyle::warning ? juce::MessageBoxIconType::WarningIcon
                                                         : juce::MessageBoxIconType::InfoIcon;
    juce::AlertWindow window(juce::String::fromUTF8(alert.messageText.c_str()),
                             juce::String::fromUTF8(alert.informativeText.c_str()), icon);
    window.addButton(juce::String::fromUTF8(alert.buttons[0].c_str()), 1, juce::KeyPress(juce::KeyPress::returnKey));
    // The middle choice ("Don't Save" in the save alerts) answers Ctrl+D, as on other desktops.
    window.addButton(juce::String::fromUTF8(alert.buttons[1].c_str()), 2,
                     juce::KeyPress('d', juce::ModifierKeys::ctrlModifier, 0));
    window.addButton(juce::String::fromUTF8(alert.buttons[2].c_str()), 3, juce::KeyPress(juce::KeyPress::escapeKey));
    switch (runModally(window))
    {
    case 1: return AlertAnswer::first;
    case 2: return AlertAnswer::second;
    case 3: return AlertAnswer::third;
    default: return AlertAnswer::none;
    }
}

void JuceDialogs::runNotice(const Notice& notice)
{
    const auto icon = notice.style == AlertStyle::warning ? juce::MessageBoxIconType::WarningIcon
                                                          : juce::MessageBoxIconType::InfoIcon;
    juce::AlertWindow window(juce::String::fromUTF8(notice.messageText.c_str()),
                             juce::String::fromUTF8(notice.informativeText.c_str()), icon);
    window.addButton(juce::String::fromUTF8(notice.button.c_str()), 1, juce::KeyPress(juce::KeyPress::returnKey),
                     juce::KeyPress(juce::KeyPress::escapeKey));
    runModally(window);
}

// The question the file choosers of this desktop ask before a file is overwritten, in their words.
bool JuceDialogs::confirmOverwrite(const juce::File& file)
{
    juce::AlertWindow window(TRANS("File already exists"),
                             TRANS("There's already a file called: FLNM").replace("FLNM", file.getFullPathName())
                                 + "\n\n" + TRANS("Are you sure you want to overwrite it?"),
                             juce::MessageBoxIconType::WarningIcon);
    window.addButton(TRANS("Overwrite"), 1, juce::KeyPress(juce::KeyPress::returnKey));
    window.addButton(TRANS("Cancel"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
    return runModally(window) == 1;
}

// What a panel cannot do (a folder or a file named that is not there), told in front of it as the file choosers of
// this desktop tell it, in their words.
void JuceDialogs::tellOverAPanel(const juce::String& headline, const juce::String& text)
{
    juce::AlertWindow window(headline, text, juce::MessageBoxIconType::WarningIcon);
    window.addButton(TRANS("OK"), 1, juce::KeyPress(juce::KeyPress::returnKey),
                     juce::KeyPress(juce::KeyPress::escapeKey));
    runModally(window);
}

FilePanel::Tell JuceDialogs::panelNotices()
{
    return [this](const juce::String& headline, const juce::String& text) { tellOverAPanel(headline, text); };
}

std::optional<std::filesystem::path> JuceDialogs::runOpenPanel(const std::string& extension)
{
    return openFile("Open Setlist", "*." + extension);
}

std::optional<std::filesystem::path> JuceDialogs::runOpenPanelForAny(const std::vector<std::string>& extensions)
{
    // File names are case-sensitive here: each extension is offered in lower and upper case.
    juce::StringArray patterns;
    for (const auto& extension : extensions)
    {
        patterns.addIfNotAlreadyThere("*." + juce::String(extension).toLowerCase());
        patterns.addIfNotAlreadyThere("*." + juce::String(extension).toUpperCase());
    }
    return openFile("Open", patterns.joinIntoString(";").toStdString());
}

std::optional<std::filesystem::path> JuceDialogs::openFile(const std::string& title, const std::string& patterns)
{
    FilePanel panel(FilePanel::Kind::open, title, startingFolder(lastFolder), juce::String(patterns), panelNotices());
    if (runModally(panel.window()) == 0)
        return std::nullopt;
    const auto file = panel.chosenFile();
    if (! file || ! file->existsAsFile())
        return std::nullopt;
    lastFolder = file->getParentDirectory().getFullPathName().toStdString();
    return std::filesystem::path(file->getFullPathName().toStdString());
}

std::optional<std::filesystem::path> JuceDialogs::runSavePanel(const std::string& extension,
                                                               const std::string& defaultName)
{
    const juce::String ending(extension);
    auto suggested = startingFolder(lastFolder).getChildFile(juce::String::fromUTF8(defaultName.c_str()));
    for (;;)
    {
        FilePanel panel(FilePanel::Kind::save, "Save Setlist", suggested, "*." + ending, panelNotices());
        if (runModally(panel.window()) == 0)
            return std::nullopt;
        const auto chosen = panel.chosenFile();
        if (! chosen || *chosen == juce::File())
            return std::nullopt;
        const auto file = chosen->hasFileExtension(ending)
                              ? *chosen
                              : chosen->getSiblingFile(chosen->getFileName() + "." + ending);
        // The name with the extension it gained is the file written. Declining goes back to choosing.
        if (file.exists() && ! confirmOverwrite(file))
        {
            suggested = *chosen;
            continue;
        }
        lastFolder = file.getParentDirectory().getFullPathName().toStdString();
        return std::filesystem::path(file.getFullPathName().toStdString());
    }
}

} // namespace tavo
