#include "app/FilePanel.h"

#include <functional>

namespace tavo {

namespace {

int browserFlags(FilePanel::Kind kind)
{
    return (kind == FilePanel::Kind::save ? juce::FileBrowserComponent::saveMode
                                          : juce::FileBrowserComponent::openMode)
           | juce::FileBrowserComponent::canSelectFiles;
}

// A name's extension with its dot (".tavo"); none for a name without one, or one that only begins with a dot.
juce::String extensionOf(const juce::String& name)
{
    const auto dot = name.lastIndexOfChar('.');
    return dot > 0 ? name.substring(dot) : juce::String();
}

template <typename Type>
Type* findChild(juce::Component& parent, const std::function<bool(Type&)>& matches)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*>(child); found != nullptr && matches(*found))
            return found;
        if (auto* found = findChild<Type>(*child, matches))
            return found;
    }
    return nullptr;
}

} // namespace

// JUCE's dialog box, which takes the keyboard itself when its window is focused and so kept every key from the
// fields (Return and Escape reached only its buttons' shortcuts): it hands the keyboard on to the field.
class FilePanel::Box final : public juce::FileChooserDialogBox, private juce::KeyListener
{
public:
    Box(Kind panelKind, const juce::String& title, juce::FileBrowserComponent& browser)
        : juce::FileChooserDialogBox(title, {}, browser, false,
                                     browser.findColour(juce::AlertWindow::backgroundColourId), nullptr),
          kind(panelKind),
          files(browser),
          nameField(findChild<juce::TextEditor>(browser, [](juce::TextEditor&) { return true; })),
          fileList(dynamic_cast<juce::Component*>(browser.getDisplayComponent()))
    {
        // Return belongs to the field that has the keyboard: the name field saves or opens the name, the list opens
        // the selected file or goes into the selected folder. As a shortcut of the panel's button it also took the
        // name as the list's folder changed under it.
        const auto verb = browser.getActionVerb();
        actionButton = findChild<juce::TextButton>(*this,
                                                   [&verb](juce::TextButton& b) { return b.getButtonText() == verb; });
        if (actionButton != nullptr)
            actionButton->clearShortcuts();
        if (nameField != nullptr)
        {
            nameField->setSelectAllWhenFocused(false);
            // Escape goes on to the Cancel button's shortcut, also from the name field.
            nameField->setEscapeAndReturnKeysConsumed(false);
            if (kind == Kind::open)
                nameField->addKeyListener(this);
            nameField->onReturnKey = [this, goToName = nameField->onReturnKey] { returnInNameField(goToName); };
        }
        setSize(600, 500);
    }

    ~Box() override
    {
        if (nameField != nullptr)
            nameField->removeKeyListener(this);
    }

    void focusGained(FocusChangeType) override
    {
        auto* field = kind == Kind::save ? nameField : fileList;
        if (field == nullptr || ! field->isShowing())
            return;
        field->grabKeyboardFocus();
        if (kind == Kind::save && ! nameSelected)
        {
            nameSelected = true;
            const auto name = nameField->getText();
            nameField->setHighlightedRegion({ 0, name.length() - extensionOf(name).length() });
        }
    }

    bool keyPressed(const juce::KeyPress& key) override
    {
        // A name typed where no field takes text (the file list, a button) goes on in the name field.
        const auto character = key.getTextCharacter();
        const auto modifiers = key.getModifiers();
        if (nameField != nullptr && ! nameField->hasKeyboardFocus(false) && character >= ' ' && character != 0x7f
            && ! modifiers.isCommandDown() && ! modifiers.isCtrlDown() && ! modifiers.isAltDown())
        {
            nameField->grabKeyboardFocus();
            // Typed over the field's text as the keys that follow are: JUCE's setText would put the text back, when
            // its delayed notice comes, to what it set.
            nameField->selectAll();
            nameField->insertTextAtCaret(juce::String::charToString(character));
            return true;
        }
        return juce::FileChooserDialogBox::keyPressed(key);
    }

private:
    // A path typed (not just a name) names the file to open or save, as on other desktops; JUCE's browser only goes
    // to its folder and puts the name in the field.
    void returnInNameField(const std::function<void()>& goToName)
    {
        const bool path = nameField->getText().containsChar(juce::File::getSeparatorChar());
        if (goToName)
            goToName();
        if (! path || actionButton == nullptr)
            return;
        const auto file = files.getSelectedFile(0);
        const bool named = kind == Kind::open ? file.existsAsFile()
                                              : file.getParentDirectory().isDirectory() && ! file.isDirectory();
        if (named)
            actionButton->triggerClick();
    }

    // The arrows move through the open panel's file list also from its name field, where they have nothing to do.
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        const bool arrow = key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey)
                           || key.isKeyCode(juce::KeyPress::pageUpKey) || key.isKeyCode(juce::KeyPress::pageDownKey);
        if (! arrow || fileList == nullptr || ! fileList->isShowing())
            return false;
        fileList->grabKeyboardFocus();
        return fileList->keyPressed(key);
    }

    const Kind kind;
    juce::FileBrowserComponent& files;
    juce::TextButton* actionButton = nullptr;
    juce::TextEditor* const nameField;
    juce::Component* const fileList;
    bool nameSelected = false;
};

FilePanel::FilePanel(Kind kind, const juce::String& title, const juce::File& start, const juce::String& patterns)
    : proposedName(kind == Kind::save && ! start.isDirectory() ? start.getFileName() : juce::String()),
      filter(patterns.containsNonWhitespaceChars() ? patterns : "*", {}, {}),
      browser(browserFlags(kind), start, &filter, nullptr),
      box(std::make_unique<Box>(kind, title, browser))
{
}

FilePanel::~FilePanel() = default;

juce::Component& FilePanel::window()
{
    return *box;
}

std::optional<juce::File> FilePanel::chosenFile() const
{
    if (browser.getNumSelectedFiles() == 0)
        return std::nullopt;
    const auto file = browser.getSelectedFile(0);
    // The name proposed is selected only up to its extension, which stays after a name typed over it: a name typed
    // with that extension has it twice ("apple.tavo.tavo"), and is meant without the second.
    const auto extension = extensionOf(proposedName);
    const auto name = file.getFileName();
    if (extension.isEmpty() || name == proposedName || ! name.endsWithIgnoreCase(extension + extension))
        return file;
    return file.getSiblingFile(name.dropLastCharacters(extension.length()));
}

} // namespace tavo
