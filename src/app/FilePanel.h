#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavo {

// An open or a save panel: JUCE's file browser in its dialog box, with the keyboard where desktop panels have it.
// As it takes the keyboard, a save panel hands it to the name field with the name selected up to its extension, so
// a typed name replaces it (a name typed with that extension does not get it twice) and Return saves under it; an
// open panel hands it to the file list, where the arrows move and Return opens the selected file (or folder), and a
// name or a path typed there goes on in the name field, where Return opens it (also without its extension, when the
// panel lists one kind of file), and the arrows still move through the list. In either panel Return on a folder's
// name or path goes into the folder ("." and ".." too, also with what is left of the name proposed after them), and
// the field waits there for the name: empty, or the name proposed again as at opening when part of it was left
// after the path. A name made only of dots, or only of the extension, names no file: nothing is saved under it. A
// folder or a file named that is not there is told to the player (`tell`), and the panel stays as it was. Tab moves
// between the fields, Escape cancels. Nothing the panel does by itself changes what the player has typed or where
// the arrows are: keys typed before the window has the keyboard go to the field that takes it, and the keys that
// move in the list wait until it shows the whole folder. The panel asks nothing: whoever runs it asks before a file
// is overwritten. It is run by whoever shows it (runModalLoop on window(); 1 when a file was chosen).
// Thread: message thread.
class FilePanel
{
public:
    enum class Kind
    {
        open,
        save,
    };

    // Tells the player, over the panel and until answered, what it cannot do: a headline and a line.
    using Tell = std::function<void(const juce::String& headline, const juce::String& text)>;

    // A panel on the desktop, hidden, 600 × 500: its folder is `start`, or the folder of `start` with its name in
    // the name field; it lists the folders and the files that match one of the patterns ("*.tavo;*.wav").
    FilePanel(Kind kind, const juce::String& title, const juce::File& start, const juce::String& patterns, Tell tell);
    ~FilePanel();
    FilePanel(const FilePanel&) = delete;
    FilePanel& operator=(const FilePanel&) = delete;

    juce::Component& window();

    // The file the panel answered with (its folder and the name field).
    std::optional<juce::File> chosenFile() const;

private:
    class Box;

    const juce::String proposedName; // a save panel's
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    std::unique_ptr<Box> box;
};

} // namespace tavo
