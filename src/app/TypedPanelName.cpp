#include "app/TypedPanelName.h"

namespace tavo {

namespace {

bool onlyDots(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly(".");
}

} // namespace

juce::String TypedPanelName::extensionOf(const juce::String& name)
{
    const auto dot = name.lastIndexOfChar('.');
    return dot > 0 ? name.substring(dot) : juce::String();
}

TypedPanelName TypedPanelName::read(const juce::String& typed, const juce::String& proposedName)
{
    const auto separator = juce::File::getSeparatorString();
    const auto name = typed.fromLastOccurrenceOf(separator, false, false);
    const auto path = typed.dropLastCharacters(name.length()); // with its last separator
    const auto extension = extensionOf(proposedName);
    const auto folder = [](const juce::String& at, bool follows) {
        return TypedPanelName { Names::aFolder, at, follows };
    };

    if (name.isEmpty())
        return path.isEmpty() ? TypedPanelName {} : folder(path, false);
    // The extension of the name proposed, left alone: after a path it goes with the folder, alone it names nothing.
    if (extension.isNotEmpty() && name.equalsIgnoreCase(extension))
        return path.isEmpty() ? TypedPanelName { Names::noFile, {}, false } : folder(path, true);
    // "." or ".." typed over the name proposed, with whatever of it is left after them: the fewest dots that leave
    // such an end ("..tavo" is "." before ".tavo").
    for (const juce::String dots : { ".", ".." })
        if (name.startsWith(dots) && proposedName.endsWith(name.substring(dots.length())))
            return folder(path + dots, name.length() > dots.length());
    // Only dots, with or without the extension: no name a setlist can have.
    if (onlyDots(name) || (extension.isNotEmpty() && name.endsWithIgnoreCase(extension)
                           && onlyDots(name.dropLastCharacters(extension.length()))))
        return { Names::noFile, {}, false };
    return {};
}

} // namespace tavo
