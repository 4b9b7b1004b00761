/*
 * Collects the file extensions of JUCE's basic audio formats, in the order of registration.
 */
#include "strips/AudioFileTypes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace tavo {

std::vector<std::string> AudioFileTypes::readableExtensions()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::vector<std::string> extensions;
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        for (const auto& extension : formats.getKnownFormat(i)->getFileExtensions())
        {
            // Brought to one form before comparing, so \".WAV\" and \".wav\" both become \"wav\"
            // and are listed once, at the place of the first.
            const auto text = extension.trimCharactersAtStart(".").toLowerCase().toStdString();
            if (! text.empty() && std::find(extensions.begin(), extensions.end(), text) == extensions.end())
                extensions.push_back(text);
        }
    return extensions;
}

} // namespace tavo
