#include "app/FilePanel.h"

#include "app/TypedPanelName.h"

#include <functional>
#include <utility>
#include <vector>

namespace tavo {

namespace {

int browserFlags(FilePanel::Kind kind)
{
    return (kind == FilePanel::Kind::save ? juce::FileBrowserComponent::saveMode
                                          : juce::FileBrowserComponent::openMode)
           | juce::FileBrowserComponent::canSelectFiles;
}

// The extension of the one kind of file the patterns list (".tavo" of "*.tavo"); none for several kinds.
juce::String soleExtensionOf(const juce::String& patterns)
{
    const auto listed = juce::StringArray::fromTokens(patterns, ";,", "");
    const auto pattern = listed.size() == 1 ? listed[0].trim() : juce::String();
    if (! pattern.startsWith("*.") || pattern.substring(2).isEmpty() || pattern.substring(2).containsAnyOf("*?."))
        return {};
    return pattern.substring(1);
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

// JUCE's dialog box, which took the keyboard itself when its window was focused and so kept every key from the
// fields (Return and Escape reached only its buttons' shortcuts): it hands the keyboard on to a field and never takes
// it from one. What the player types there stays as typed whatever JUCE does meanwhile: the list read in the
// background, the window manager handing the keyboard over late or taking it away and back.
class FilePanel::Box final : public juce::FileChooserDialogBox, private juce::KeyListener, private juce::ChangeListener
{
public:
    Box(Kind panelKind, const juce::String& title, juce::FileBrowserComponent& browser, const juce::String& proposed,
        const juce::String& extension, Tell tellThePlayer)
        : juce::FileChooserDialogBox(title, {}, browser, false,
                                     browser.findColour(juce::AlertWindow::backgroundColourId), nullptr),
          kind(panelKind),
          proposedName(proposed),
          soleExtension(extension),
          tell(std::move(tellThePlayer)),
          files(browser),
          listing(browser.getDisplayComponent()->directoryContentsList),
          nameField(findChild<juce::TextEditor>(browser, [](juce::TextEditor&) { return true; })),
          fileList(dynamic_cast<juce::Component*>(browser.getDisplayComponent()))
    {
        // JUCE's dialog box took the keyboard from the field the player typed in whenever it heard late that its
        // window had the keyboard: the field lost its first letter, or its next keys, to a field of its choosing.
        // The box itself never has the keyboard now: it hands it to a field.
        setWantsKeyboardFocus(false);
        // Return belongs to the field that has the keyboard: the name field saves or opens the name, the list opens
        // the selected file or goes into the selected folder. As a shortcut of the panel's button it also took the
        // name as the list's folder changed under it.
        const auto verb = browser.getActionVerb();
        actionButton = findChild<juce::TextButton>(*this,
                                                   [&verb](juce::TextButton& b) { return b.getButtonText() == verb; });
        if (actionButton != nullptr)
        {
            actionButton->clearShortcuts();
            // Clicked with a name that names no file, the Save button does what Return does.
            actionButton->onClick = [this, choose = actionButton->onClick] {
                if (nameField == nullptr || kind != Kind::save || ! takenAsAFolder(nameField->getText()))
                    choose();
            };
        }
        if (nameField != nullptr)
            setUpNameField();
        if (fileList != nullptr)
            fileList->addKeyListener(this);
        listing.addChangeListener(this);
        lookWhetherTheFolderIsListedAlready();
        setSize(600, 500);
    }

    ~Box() override
    {
        listing.removeChangeListener(this);
        if (fileList != nullptr)
            fileList->removeKeyListener(this);
        if (nameField != nullptr)
            nameField->removeKeyListener(this);
    }

    bool keyPressed(const juce::KeyPress& key) override
    {
        if (! heldKeys.empty())
            return hold(key);
        if (! aFieldHasTheKeyboard())
            return keyBeforeTheKeyboard(key);
        // A name typed where no field takes text (the file list, a button) goes on in the name field.
        const auto character = key.getTextCharacter();
        const auto modifiers = key.getModifiers();
        if (nameField != nullptr && ! nameField->hasKeyboardFocus(false) && character >= ' ' && character != 0x7f
            && ! modifiers.isCommandDown() && ! modifiers.isCtrlDown() && ! modifiers.isAltDown())
        {
            forgetTheFileJuceWaitsToSelect();
            nameField->grabKeyboardFocus();
            // A new name replaces the name of the file chosen in the list; a name being typed goes on (after the
            // window lost the keyboard for a moment, JUCE hands it back to the list). Inserted as the keys that
            // follow are: JUCE's setText would put the text back, when its delayed notice comes, to what it set.
            if (nameField->getText() == files.getHighlightedFile().getFileName())
                nameField->selectAll();
            nameField->insertTextAtCaret(juce::String::charToString(character));
            return true;
        }
        return juce::FileChooserDialogBox::keyPressed(key);
    }

private:
    void setUpNameField()
    {
        nameField->setSelectAllWhenFocused(false);
        // Escape goes on to the Cancel button's shortcut, also from the name field.
        nameField->setEscapeAndReturnKeysConsumed(false);
        nameField->addKeyListener(this);
        goToName = nameField->onReturnKey;
        nameField->onReturnKey = [this] { returnInNameField(); };
        // JUCE keeps the field's text in a value that it brings up to date only as the field loses the keyboard,
        // and whose delayed notice then puts that text back: keys typed between the two (the window losing the
        // keyboard and getting it back as the player types) were undone, the caret left where it was. With a
        // second hold on the value, the field brings it up to date at every change, so the notice puts back the
        // text the field has.
        nameText.referTo(nameField->getTextValue());
        // As an open panel's field loses the keyboard, JUCE writes the name of the file chosen in the list over it:
        // only when the player moves on to another field, not when the window loses the keyboard for a moment.
        nameField->onFocusLost = [this, showChosenFile = nameField->onFocusLost] {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            if (showChosenFile && focused != nullptr && focused != nameField && isParentOf(focused))
                showChosenFile();
        };
        if (kind == Kind::save)
            selectTheNameUpToItsExtension();
    }

    // A typed name replaces the name proposed up to its extension.
    void selectTheNameUpToItsExtension()
    {
        const auto name = nameField->getText();
        nameField->setHighlightedRegion({ 0, name.length() - TypedPanelName::extensionOf(name).length() });
    }

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override
    {
        return std::make_unique<Traverser>(*this);
    }

    // The field that takes the keyboard as the window gets it: the one the player was in, or the save panel's name
    // field, the open panel's file list.
    juce::Component* fieldForTheKeyboard() const
    {
        if (auto* peer = getPeer())
            if (auto* last = peer->getLastFocusedSubcomponent(); last != this && isParentOf(last))
                return last;
        auto* field = kind == Kind::save ? static_cast<juce::Component*>(nameField) : fileList;
        return field != nullptr && field->isShowing() ? field : nullptr;
    }

    struct Traverser final : juce::KeyboardFocusTraverser
    {
        explicit Traverser(const Box& owner) : box(owner) {}

        juce::Component* getDefaultComponent(juce::Component* parent) override
        {
            if (parent == &box)
                if (auto* field = box.fieldForTheKeyboard())
                    return field;
            return juce::KeyboardFocusTraverser::getDefaultComponent(parent);
        }

        const Box& box;
    };

    bool aFieldHasTheKeyboard() const
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr && isParentOf(focused);
    }

    // A key that reached the panel before any field had the keyboard (JUCE hears late that the window has it, and
    // hands the panel the keys typed into the window it is modal over) goes to the field that takes the keyboard,
    // or waits until one can.
    bool keyBeforeTheKeyboard(const juce::KeyPress& key)
    {
        grabKeyboardFocus();
        if (! aFieldHasTheKeyboard() || getPeer() == nullptr)
            return hold(key);
        return getPeer()->handleKeyPress(key);
    }

    void focusOfChildComponentChanged(FocusChangeType cause) override
    {
        juce::FileChooserDialogBox::focusOfChildComponentChanged(cause);
        if (aFieldHasTheKeyboard())
            playHeldKeysSoon();
    }

    // The keys that move through the list, or act on its selection.
    static bool movesInTheList(const juce::KeyPress& key)
    {
        return key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey)
               || key.isKeyCode(juce::KeyPress::pageUpKey) || key.isKeyCode(juce::KeyPress::pageDownKey)
               || key.isKeyCode(juce::KeyPress::homeKey) || key.isKeyCode(juce::KeyPress::endKey)
               || key.isKeyCode(juce::KeyPress::returnKey);
    }

    static bool isArrow(const juce::KeyPress& key)
    {
        return key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey)
               || key.isKeyCode(juce::KeyPress::pageUpKey) || key.isKeyCode(juce::KeyPress::pageDownKey);
    }

    bool keyPressed(const juce::KeyPress& key, juce::Component* field) override
    {
        if (! heldKeys.empty())
            return hold(key);
        forgetTheFileJuceWaitsToSelect();
        if (field == fileList)
            return movesInTheList(key) && ! listShowsItsFolder() && hold(key);
        // Return acts in the name field at once, in its turn among the keys: JUCE's field tells of it later, by a
        // message, and the keys typed after it reached the field first on a slow machine ("sub", Return, "inner"
        // gave "subinner").
        if (field == nameField && key.isKeyCode(juce::KeyPress::returnKey))
        {
            returnInNameField();
            return true;
        }
        // The arrows move through the open panel's file list also from its name field, where they have nothing to
        // do.
        if (kind != Kind::open || ! isArrow(key) || fileList == nullptr || ! fileList->isShowing())
            return false;
        fileList->grabKeyboardFocus();
        return listShowsItsFolder() ? fileList->keyPressed(key) : hold(key);
    }

    // JUCE's list reads its folder on a thread of its own and shows it in parts as they come (and again when Tavo
    // becomes the active application again): the rows under the arrows were not yet there, or were others once the
    // rest came. The keys that move in the list wait until it shows the whole folder, and those after them too.
    bool listShowsItsFolder() const { return listShown && ! listing.isStillLoading(); }

    // JUCE's browser starts reading its folder before its list listens: a small folder read by then sent no
    // notice to anyone, and none comes later. Its list shows it once brought up to date.
    void lookWhetherTheFolderIsListedAlready()
    {
        juce::MessageManager::callAsync([box = juce::Component::SafePointer<Box>(this)] {
            if (box == nullptr || box->listShown || box->listing.isStillLoading())
                return;
            if (auto* rows = dynamic_cast<juce::ListBox*>(box->fileList))
                rows->updateContent();
            box->listShown = true;
            box->playHeldKeys();
        });
    }

    void changeListenerCallback(juce::ChangeBroadcaster*) override
    {
        // The list shows what has come once JUCE's own listener has run.
        juce::MessageManager::callAsync([box = juce::Component::SafePointer<Box>(this)] {
            if (box == nullptr)
                return;
            box->listShown = ! box->listing.isStillLoading();
            box->playHeldKeys();
        });
    }

    bool hold(const juce::KeyPress& key)
    {
        heldKeys.push_back(key);
        return true;
    }

    // Not from inside JUCE's moving of the keyboard, which the keys may move on.
    void playHeldKeysSoon()
    {
        if (! heldKeys.empty())
            juce::MessageManager::callAsync([box = juce::Component::SafePointer<Box>(this)] {
                if (box != nullptr)
                    box->playHeldKeys();
            });
    }

    void playHeldKeys()
    {
        if (heldKeys.empty() || ! listShowsItsFolder() || ! aFieldHasTheKeyboard() || getPeer() == nullptr)
            return;
        auto keys = std::exchange(heldKeys, {});
        const juce::Component::SafePointer<Box> alive(this);
        for (std::size_t i = 0; i < keys.size() && alive != nullptr; ++i)
        {
            if (! heldKeys.empty()) // held again: the rest wait with it
            {
                heldKeys.insert(heldKeys.end(), keys.begin() + static_cast<std::ptrdiff_t>(i), keys.end());
                return;
            }
            getPeer()->handleKeyPress(keys[i]);
        }
    }

    // JUCE's list selects the file proposed once its listing finds it, and writes its name into the name field
    // again: over a name the player had begun to type by then, the caret left where it was. Once the player acts,
    // the list no longer waits to select it; a selection of the player's own stays.
    void forgetTheFileJuceWaitsToSelect()
    {
        if (std::exchange(playerHasActed, true))
            return;
        auto* display = files.getDisplayComponent();
        auto* rows = dynamic_cast<juce::ListBox*>(fileList);
        if (display == nullptr || rows == nullptr)
            return;
        const auto selected = rows->getSelectedRows();
        display->setSelectedFile({});
        rows->setSelectedRows(selected, juce::dontSendNotification);
    }

    // Return in the name field. A folder's name or path goes into the folder, in every panel. Otherwise a save
    // panel saves under the name, an open panel opens the file named, also without its extension when it lists one
    // kind of file ("set050" opens "set050.tavo"); a name that names nothing there is told to the player.
    void returnInNameField()
    {
        const auto typed = nameField->getText();
        if (takenAsAFolder(typed))
            return;
        if (kind == Kind::save)
            saveUnderTheName(typed);
        else if (typed.isNotEmpty()) // an empty field names nothing to look for
            openTheFileNamed(typed);
    }

    // A path typed (not just a name) names the file to save, as on other desktops; JUCE's browser only goes to its
    // folder and puts the name in the field. A save goes ahead also into a folder that does not exist: it fails
    // there and says so, where going to the folder would only show it empty, as if it were there.
    void saveUnderTheName(const juce::String& typed)
    {
        if (goToName)
            goToName();
        if (! typed.containsChar(juce::File::getSeparatorChar()) || actionButton == nullptr)
            return;
        if (nameField->getText().isNotEmpty() && ! files.getSelectedFile(0).isDirectory())
            actionButton->triggerClick();
    }

    void openTheFileNamed(const juce::String& typed)
    {
        auto file = files.getRoot().getChildFile(typed);
        if (! file.existsAsFile() && soleExtension.isNotEmpty() && ! file.hasFileExtension(soleExtension))
            if (const auto withExtension = file.getSiblingFile(file.getFileName() + soleExtension);
                withExtension.existsAsFile())
            {
                nameField->setText(typed + soleExtension);
                file = withExtension;
            }
        if (! file.existsAsFile())
        {
            tellThePlayer(TRANS("File not found"),
                          TRANS("There's no file called: FLNM").replace("FLNM", file.getFullPathName()));
            return;
        }
        // The panel answers with the file the field names (from its folder). Not through JUCE's Open button,
        // which it enables only once the field's delayed notice of the text has come.
        exitModalState(1);
    }

    // Told over the panel. The field the player typed in then has the keyboard again, what was typed as it was.
    // The window remembers that field as it hands the keyboard to the notice: JUCE's window remembers its field only
    // when the X server tells it that it lost the keyboard, by when the notice has taken it from the field, so it
    // kept the field of an earlier loss (the file list) and gave that the keyboard back.
    void tellThePlayer(const juce::String& headline, const juce::String& text)
    {
        const juce::Component::SafePointer<Box> alive(this);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        const juce::Component::SafePointer<juce::Component> field(isParentOf(focused) ? focused : nullptr);
        if (auto* peer = getPeer(); peer != nullptr && field != nullptr)
            peer->handleFocusLoss();
        if (tell)
            tell(headline, text);
        if (alive == nullptr || ! isShowing())
            return;
        toFront(false);
        if (field != nullptr && field->isShowing())
            field->grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }

    // Return, or the Save button, on a folder's name or path goes into the folder and leaves the field for the name
    // to come: JUCE's browser kept the folder's name there (a save panel saved it before the next name typed,
    // "subinner", an open panel looked for "alphain1.tavo"), and saved "sub/.tavo". A folder that is not there is
    // told to the player; a name that names no file saves nothing: the panel stays as it is for the name. True
    // when the text was taken so.
    bool takenAsAFolder(const juce::String& typed)
    {
        const auto read = TypedPanelName::read(typed, proposedName);
        switch (read.names)
        {
        case TypedPanelName::Names::noFile:
            return kind == Kind::save;
        case TypedPanelName::Names::aName:
            if (const auto folder = files.getRoot().getChildFile(typed); typed.isNotEmpty() && folder.isDirectory())
            {
                goInto(folder, false);
                return true;
            }
            return false;
        case TypedPanelName::Names::aFolder:
            break;
        }
        const auto folder = files.getRoot().getChildFile(read.folder);
        if (folder.isDirectory())
            goInto(folder, read.proposedNameFollows);
        else
            tellThePlayer(TRANS("Folder not found"),
                          TRANS("There's no folder called: FLNM").replace("FLNM", folder.getFullPathName()));
        return true;
    }

    // The field then holds nothing, or the name proposed as at the panel's opening when part of it was left after
    // the path.
    void goInto(const juce::File& folder, bool proposeTheNameAgain)
    {
        files.setRoot(folder);
        nameField->setText(proposeTheNameAgain ? proposedName : juce::String());
        if (proposeTheNameAgain)
            selectTheNameUpToItsExtension();
    }

    // An open panel's field names a file of the folder it shows: a name left there from the folder before (going
    // into a folder from the list, its path box or its up button) would be looked for in the new one, with what
    // the player types next after it.
    void browserRootChanged(const juce::File&) override
    {
        if (kind == Kind::open && nameField != nullptr)
            nameField->setText({});
    }

    const Kind kind;
    const juce::String proposedName;  // a save panel's
    const juce::String soleExtension; // of the one kind of file an open panel lists (".tavo"); none for several
    const Tell tell;
    juce::FileBrowserComponent& files;
    juce::DirectoryContentsList& listing;
    juce::TextButton* actionButton = nullptr;
    juce::TextEditor* const nameField;
    juce::Component* const fileList;
    juce::Value nameText;
    std::vector<juce::KeyPress> heldKeys;
    std::function<void()> goToName; // JUCE's own Return in the name field
    bool listShown = false;
    bool playerHasActed = false;
};

FilePanel::FilePanel(Kind kind, const juce::String& title, const juce::File& start, const juce::String& patterns,
                     Tell tell)
    : proposedName(kind == Kind::save && ! start.isDirectory() ? start.getFileName() : juce::String()),
      filter(patterns.containsNonWhitespaceChars() ? patterns : "*", {}, {}),
      browser(browserFlags(kind), start, &filter, nullptr),
      box(std::make_unique<Box>(kind, title, browser, proposedName,
                                kind == Kind::open ? soleExtensionOf(patterns) : juce::String(), std::move(tell)))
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
    const auto extension = TypedPanelName::extensionOf(proposedName);
    const auto name = file.getFileName();
    if (extension.isEmpty() || name == proposedName || ! name.endsWithIgnoreCase(extension + extension))
        return file;
    return file.getSiblingFile(name.dropLastCharacters(extension.length()));
}

} // namespace tavo
