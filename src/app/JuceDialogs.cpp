#include "app/JuceDialogs.h"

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

// The chooser's own question before it overwrites a file, in its words.
bool confirmOverwrite(const juce::File& file)
{
    return juce::AlertWindow::showOkCancelBox(
        juce::MessageBoxIconType::WarningIcon, TRANS("File already exists"),
        TRANS("There's already a file called: FLNM").replace("FLNM", file.getFullPathName()) + "\n\n"
            + TRANS("Are you sure you want to overwrite it?"),
        TRANS("Overwrite"), TRANS("Cancel"), nullptr, nullptr);
}

} // namespace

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
    switch (window.runModalLoop())
    {
    case 1: return AlertAnswer::first;
    case 2: return AlertAnswer::second;
    case 3: return AlertAnswer::third;
    default: return AlertAnswer::none;
    }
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
    juce::FileChooser chooser(title, startingFolder(lastFolder), juce::String(patterns));
    if (! chooser.browseForFileToOpen())
        return std::nullopt;
    const auto file = chooser.getResult();
    if (! file.existsAsFile())
        return std::nullopt;
    lastFolder = file.getParentDirectory().getFullPathName().toStdString();
    return std::filesystem::path(file.getFullPathName().toStdString());
}

std::optional<std::filesystem::path> JuceDialogs::runSavePanel(const std::string& extension,
                                                               const std::string& defaultName)
{
    const juce::String ending(extension);
    auto suggested = startingFolder(lastFolder).getChildFile(juce::String::fromUTF8(defaultName.c_str()));
    for (;;)
    {
        juce::FileChooser chooser("Save Setlist", suggested, "*." + ending);
        if (! chooser.browseForFileToSave(true))
            return std::nullopt;
        const auto chosen = chooser.getResult();
        if (chosen == juce::File())
            return std::nullopt;
        const auto file = chosen.hasFileExtension(ending) ? chosen
                                                          : chosen.getSiblingFile(chosen.getFileName() + "." + ending);
        // The chooser asked about the name as typed; the extension it gained may name another file that exists.
        // Declining goes back to choosing, as it does in the chooser.
        if (file != chosen && file.exists() && ! confirmOverwrite(file))
        {
            suggested = chosen;
            continue;
        }
        lastFolder = file.getParentDirectory().getFullPathName().toStdString();
        return std::filesystem::path(file.getFullPathName().toStdString());
    }
}

} // namespace tavo
