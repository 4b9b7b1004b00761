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

} // namespace

Dialogs::AlertAnswer JuceDialogs::runAlert(const Alert& alert)
{
    const auto icon = alert.style == AlertStyle::warning ? juce::MessageBoxIconType::WarningIcon
                                                         : juce::MessageBoxIconType::InfoIcon;
    juce::AlertWindow window(juce::String::fromUTF8(alert.messageText.c_str()),
                             juce::String::fromUTF8(alert.informativeText.c_str()), icon);
    window.addButton(juce::String::fromUTF8(alert.buttons[0].c_str()), 1, juce::KeyPress(juce::KeyPress::returnKey));
    window.addButton(juce::String::fromUTF8(alert.buttons[1].c_str()), 2);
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
    juce::FileChooser chooser("Open Setlist", startingFolder(lastFolder), "*." + juce::String(extension));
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
    const auto suggested = startingFolder(lastFolder).getChildFile(juce::String::fromUTF8(defaultName.c_str()));
    juce::FileChooser chooser("Save Setlist", suggested, "*." + juce::String(extension));
    if (! chooser.browseForFileToSave(true))
        return std::nullopt;
    auto file = chooser.getResult();
    if (file == juce::File())
        return std::nullopt;
    if (! file.hasFileExtension(juce::String(extension)))
        file = file.getSiblingFile(file.getFileName() + "." + juce::String(extension));
    lastFolder = file.getParentDirectory().getFullPathName().toStdString();
    return std::filesystem::path(file.getFullPathName().toStdString());
}

} // namespace tavo
