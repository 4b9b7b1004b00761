/*
 * Asks for one audio file with a blocking chooser, whose filter comes from the formats JUCE
 * registers as basic.
 */
#include "strips/AudioFileOpenPanel.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

std::string AudioFileOpenPanel::readableFilePatterns()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return formats.getWildcardForAllFormats().toStdString();
}

std::optional<std::string> AudioFileOpenPanel::run()
{
    // Static, so it lasts between calls until the program ends. It changes only after a valid
    // choice; cancelling keeps the folder.
    static juce::File lastFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    juce::FileChooser chooser("Select", lastFolder, juce::String(readableFilePatterns()));
    if (! chooser.browseForFileToOpen())
        return std::nullopt;
    const auto file = chooser.getResult();
    // A result that is a folder or doesn't exist counts as cancelled.
    if (! file.existsAsFile())
        return std::nullopt;
    lastFolder = file.getParentDirectory();
    return file.getFullPathName().toStdString();
}

} // namespace tavo
