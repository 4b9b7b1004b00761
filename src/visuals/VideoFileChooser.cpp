/*
 * Keeps one list of video file types as wildcard patterns and uses it both for a modal open panel
 * that returns the chosen path and for a list of bare extensions.
 */
#include "visuals/VideoFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

const char* videoFilePatterns()
{
    return "*.mov;*.qt;*.mp4;*.m4v;*.mpg;*.mpeg;*.m2v;*.ts;*.mts;*.m2ts;*.avi;*.mkv;*.webm;*.ogv;*.dv;*.3gp;*.wmv;*.flv";
}

std::vector<std::string> videoFileExtensions()
{
    std::vector<std::string> extensions;
    // "*.mov" gives "mov": what follows the first "*." is kept.
    for (const auto& pattern : juce::StringArray::fromTokens(videoFilePatterns(), ";", ""))
        extensions.push_back(pattern.fromFirstOccurrenceOf("*.", false, false).toStdString());
    return extensions;
}

std::optional<std::string> chooseVideoFile()
{
    juce::FileChooser chooser("Video", {}, videoFilePatterns());
    if (! chooser.browseForFileToOpen())
        return std::nullopt;
    const juce::File file = chooser.getResult();
    // A folder or an empty result counts as no choice.
    if (file == juce::File() || file.isDirectory())
        return std::nullopt;
    return file.getFullPathName().toStdString();
}

} // namespace tavo
