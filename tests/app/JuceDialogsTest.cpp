#include "TavoDriver.h"
#include "WindowManagerReply.h"

#include "app/JuceDialogs.h"
#include "app/XEventQueueWatch.h"
#include "controls/TavoLookAndFeel.h"
#include "support/ComponentSearch.h"
#include "support/Openbox.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/UniqueTempFolder.h"
#include "support/XdotoolDisplay.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavo {
namespace {

// Acts on the alert once it is up and modal, as a user would; gives up (closing it) if it never appears, so
// a fault cannot hang the test.
void whenTheAlertIsUp(std::function<void(juce::AlertWindow&)> act, int attempts = 500)
{
    juce::Timer::callAfterDelay(5, [act = std::move(act), attempts] {
        auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        if (alert != nullptr && alert->isShowing())
        {
            act(*alert);
            // An answer that does not close the alert must not hang the test.
            juce::Timer::callAfterDelay(3000, [stillUp = juce::Component::SafePointer<juce::Component>(alert)] {
                if (stillUp != nullptr)
                {
                    ADD_FAILURE() << "the alert did not close";
                    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                }
            });
        }
        else if (attempts > 0)
            whenTheAlertIsUp(act, attempts - 1);
        else
        {
            ADD_FAILURE() << "the alert never came up";
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        }
    });
}

juce::Button* buttonNamed(juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

TEST(JuceDialogs, AnAlertShowsItsHeadlineAndAnswersByButtonReturnAndEscape)
{
    JuceDialogs dialogs;
    const Dialogs::Alert alert { Dialogs::AlertStyle::warning, "Guardar cambios en el setlist?", "Si sales...",
                                 { "Guardar", "No guardar", "Cancelar" } };
    struct Step
    {
        std::string name;
        std::function<void(juce::AlertWindow&)> act;
        Dialogs::AlertAnswer answer;
    };
    const std::vector<Step> steps {
        { "Return", [](juce::Component& w) { w.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); },
          Dialogs::AlertAnswer::first },
        { "the second button", [](juce::AlertWindow& w) { buttonNamed(w, "No guardar")->triggerClick(); },
          Dialogs::AlertAnswer::second },
        { "Escape", [](juce::Component& w) { w.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); },
          Dialogs::AlertAnswer::third },
        { "closed another way", [](juce::AlertWindow& w) { w.exitModalState(0); }, Dialogs::AlertAnswer::none },
    };
    for (const auto& step : steps)
    {
        juce::String headline;
        auto icon = juce::MessageBoxIconType::NoIcon;
        int buttons = 0;
        whenTheAlertIsUp([&](juce::AlertWindow& w) {
            headline = w.getName();
            icon = w.getAlertType();
            buttons = w.getNumButtons();
            step.act(w);
        });
        EXPECT_EQ(dialogs.runAlert(alert), step.answer) << step.name;
        EXPECT_EQ(headline, "Guardar cambios en el setlist?");
        EXPECT_EQ(icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ(buttons, 3);
    }
}

// Plays a list of steps on the modal windows as a user would: each waits for its window to be the modal one on
// top, then acts on it. Steps that never come (the dialogs ended first, or the window never showed) are reported
// by steps(); whatever is still up after the last step's hang guard is closed, so a fault cannot hang the test.
class ModalScript
{
public:
    struct Step
    {
        std::string name;
        std::function<bool(juce::Component&)> isUp;
        std::function<void(juce::Component&)> act;
    };

    explicit ModalScript(std::vector<Step> steps) : script(std::move(steps)) { poll(); }
    ~ModalScript() { *alive = false; }

    // The names of the steps that were played, in order.
    const std::vector<std::string>& played() const { return done; }

private:
    // Each step waits at most a minute for its dialog (a hang guard: a busy machine's look at a window can take a
    // while).
    static std::chrono::steady_clock::time_point giveUpAt()
    {
        return std::chrono::steady_clock::now() + std::chrono::seconds(60);
    }

    void poll(std::chrono::steady_clock::time_point giveUp = giveUpAt())
    {
        juce::Timer::callAfterDelay(5, [this, giveUp, alive = alive] {
            if (! *alive)
                return;
            const bool waiting = std::chrono::steady_clock::now() < giveUp;
            if (done.size() == script.size())
            {
                // Every step played: a dialog the last one did not close must not hang the test.
                if (juce::Component::getCurrentlyModalComponent() == nullptr)
                    return;
                if (waiting)
                    poll(giveUp);
                else
                    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                return;
            }
            const auto& step = script[done.size()];
            auto* top = juce::Component::getCurrentlyModalComponent();
            if (top != nullptr && top->isShowing() && step.isUp(*top))
            {
                done.push_back(step.name);
                // Looking for the next step before this one acts: a step whose key opens a dialog of its own (a
                // notice over a panel, run in a loop of its own) is followed by the next step meanwhile.
                poll();
                step.act(*top);
            }
            else if (waiting)
                poll(giveUp);
            else
                juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        });
    }

    std::vector<Step> script;
    std::vector<std::string> done;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

void clickButton(juce::Component& parent, const juce::String& text)
{
    auto* button = testing::findFirst<juce::Button>(parent, [&](juce::Button& b) { return b.getButtonText() == text; });
    ASSERT_NE(button, nullptr) << text;
    button->triggerClick();
}

ModalScript::Step typeIntoTheSavePanel(const juce::File& file)
{
    return { "save panel: " + file.getFileName().toStdString(),
             [](juce::Component& c) { return dynamic_cast<juce::FileChooserDialogBox*>(&c) != nullptr; },
             [file](juce::Component& panel) {
                 testing::findFirst<juce::FileBrowserComponent>(panel)->setFileName(file.getFullPathName());
                 clickButton(panel, "Save");
             } };
}

ModalScript::Step answerTheOverwriteQuestion(const juce::String& button)
{
    return { "overwrite? " + button.toStdString(),
             [](juce::Component& c) { return dynamic_cast<juce::AlertWindow*>(&c) != nullptr && c.getName() == "File already exists"; },
             [button](juce::Component& alert) { clickButton(alert, button); } };
}

ModalScript::Step cancelTheSavePanel()
{
    return { "save panel: Cancel",
             [](juce::Component& c) { return dynamic_cast<juce::FileChooserDialogBox*>(&c) != nullptr; },
             [](juce::Component& panel) { clickButton(panel, "Cancel"); } };
}

// A name typed without the extension gets it; when that names a file that exists, the player is asked first,
// as the chooser asks for the name typed. Declining goes back to the panel.
TEST(JuceDialogs, SaveAsAsksBeforeOverwritingTheNameWithItsExtension)
{
    const auto folder = testing::makeUniqueTempFolder("tavo-save-panel");
    const auto existing = folder.getChildFile("Gig.tavo");
    ASSERT_TRUE(existing.replaceWithText("the old setlist"));
    JuceDialogs dialogs;
    struct Case
    {
        std::string name;
        std::vector<ModalScript::Step> steps;
        std::optional<juce::File> answer;
    };
    const std::vector<Case> cases {
        { "declined, then cancelled",
          { typeIntoTheSavePanel(folder.getChildFile("Gig")), answerTheOverwriteQuestion("Cancel"),
            cancelTheSavePanel() },
          std::nullopt },
        { "declined, then another name",
          { typeIntoTheSavePanel(folder.getChildFile("Gig")), answerTheOverwriteQuestion("Cancel"),
            typeIntoTheSavePanel(folder.getChildFile("Encore")) },
          folder.getChildFile("Encore.tavo") },
        { "confirmed", { typeIntoTheSavePanel(folder.getChildFile("Gig")), answerTheOverwriteQuestion("Overwrite") },
          existing },
        { "a new name asks nothing", { typeIntoTheSavePanel(folder.getChildFile("New")) }, folder.getChildFile("New.tavo") },
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> expected;
        for (const auto& step : c.steps)
            expected.push_back(step.name);
        ModalScript script(c.steps);
        const auto answer = dialogs.runSavePanel("tavo", "Untitled.tavo");
        EXPECT_EQ(script.played(), expected) << c.name;
        EXPECT_EQ(answer.has_value(), c.answer.has_value()) << c.name;
        if (answer && c.answer)
        {
            EXPECT_EQ(juce::File(answer->string()), *c.answer) << c.name;
        }
    }
    EXPECT_EQ(existing.loadFileAsString(), "the old setlist") << "the panel only chooses; nothing is written";
    folder.deleteRecursively();
}

// Where the alert's icon and its text lie in a picture of the alert: the coloured pixels (the icon) and the light
// grey ones (the text).
struct AlertPicture
{
    juce::Rectangle<int> icon, text;
    juce::Rectangle<int> bounds;
};

AlertPicture pictureOf(juce::AlertWindow& alert)
{
    const auto image = alert.createComponentSnapshot(alert.getLocalBounds(), false, 1.0f);
    AlertPicture picture;
    picture.bounds = image.getBounds();
    const auto add = [](juce::Rectangle<int>& area, int x, int y) {
        const juce::Rectangle<int> pixel(x, y, 1, 1);
        area = area.isEmpty() ? pixel : area.getUnion(pixel);
    };
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto colour = image.getPixelAt(x, y);
            if (colour.getSaturation() > 0.35f && colour.getBrightness() > 0.3f)
                add(picture.icon, x, y);
            else if (colour.getSaturation() < 0.1f && colour.getBrightness() > 0.6f)
                add(picture.text, x, y);
        }
    return picture;
}

// Both alert styles draw their icon whole, inside the alert, about as tall as two lines of the title, and left of
// the text.
TEST(JuceDialogs, AnAlertDrawsItsIconInsideLeftOfTheText)
{
    struct TavoLook
    {
        TavoLook() { juce::LookAndFeel::setDefaultLookAndFeel(&look); }
        ~TavoLook() { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }
        TavoLookAndFeel look;
    } tavoLook; // as the app sets it
    JuceDialogs dialogs;
    for (const auto style : { Dialogs::AlertStyle::warning, Dialogs::AlertStyle::informational })
    {
        const Dialogs::Alert alert { style, "Guardar cambios en el setlist?",
                                     "Si sales sin guardar, perderas los cambios realizados.",
                                     { "Guardar", "No guardar", "Cancelar" } };
        const auto name = style == Dialogs::AlertStyle::warning ? "warning" : "informational";
        AlertPicture picture;
        whenTheAlertIsUp([&](juce::AlertWindow& w) {
            picture = pictureOf(w);
            static_cast<juce::Component&>(w).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        });
        dialogs.runAlert(alert);

        ASSERT_FALSE(picture.icon.isEmpty()) << name;
        ASSERT_FALSE(picture.text.isEmpty()) << name;
        EXPECT_TRUE(picture.bounds.reduced(8).contains(picture.icon))
            << name << ": the icon " << picture.icon.toString() << " lies inside the alert " << picture.bounds.toString();
        EXPECT_GE(picture.icon.getHeight(), 24) << name;
        EXPECT_LE(picture.icon.getHeight(), 48) << name;
        EXPECT_LE(picture.icon.getWidth(), 48) << name;
        EXPECT_LT(picture.icon.getRight(), picture.text.getX())
            << name << ": the icon " << picture.icon.toString() << " ends before the text " << picture.text.toString();
    }
}


// The keys a player presses, as the window's X key events hand them to JUCE: to the component with the keyboard.
void press(juce::Component& window, const std::vector<juce::KeyPress>& keys)
{
    for (const auto& key : keys)
        window.getPeer()->handleKeyPress(key);
}

std::vector<juce::KeyPress> typed(const juce::String& text)
{
    std::vector<juce::KeyPress> keys;
    for (const auto character : text)
        keys.emplace_back(static_cast<int>(character), juce::ModifierKeys(), character);
    return keys;
}

const juce::KeyPress returnKey(juce::KeyPress::returnKey);
const juce::KeyPress downKey(juce::KeyPress::downKey);

// How many rows a list shows.
int rowsShown(juce::ListBox& rows)
{
    return rows.getViewport()->getViewedComponent()->getHeight() / rows.getRowHeight();
}

// A panel takes the keyboard as it opens, as desktop panels do: the save panel's name field with the name selected up
// to its extension, so what is typed replaces it; the open panel's file list, where the arrows move and Return opens
// the selected file, and where a typed name goes on in the name field; Tab moves between the fields. (On a display of
// its own, where no other window takes the keyboard.)
TEST(JuceDialogs, APanelTakesTheKeyboardAsItOpens)
{
    if (const auto why = testing::whyNoXdotoolDisplay())
        GTEST_SKIP() << *why;
    const auto folder = testing::makeUniqueTempFolder("tavo-panel-keys");
    for (const auto* name : { "a.wav", "b.wav", "c.txt", "sub/d.wav" })
    {
        ASSERT_TRUE(folder.getChildFile(name).getParentDirectory().createDirectory());
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText("x"));
    }
    const testing::ScopedEnvironmentVariable home("HOME", folder.getFullPathName().toStdString());
    const XEventQueueWatch xEvents; // as the app has it: X events taken off the socket by a round trip still come
    struct Case
    {
        std::string name;
        bool save;
        std::function<void(juce::Component& panel, juce::TextEditor* focusedField)> keys;
        juce::File answer;
    };
    const std::vector<Case> cases {
        { "save: a name typed replaces the name up to its extension", true,
          [](juce::Component& panel, juce::TextEditor* field) {
              ASSERT_NE(field, nullptr) << "the name field has the keyboard";
              EXPECT_EQ(field->getText(), "Untitled.tavo");
              EXPECT_EQ(field->getHighlightedRegion(), juce::Range<int>(0, 8)) << "the name up to its extension";
              press(panel, typed("gig"));
              press(panel, { returnKey });
          },
          folder.getChildFile("gig.tavo") },
        { "open: a typed name and Return", false,
          [](juce::Component& panel, juce::TextEditor* field) {
              EXPECT_EQ(field, nullptr) << "the file list has the keyboard";
              press(panel, typed("b.wav"));
              press(panel, { returnKey });
          },
          folder.getChildFile("b.wav") },
        { "open: a path typed and Return", false,
          [](juce::Component& panel, juce::TextEditor*) {
              press(panel, typed("sub/d.wav"));
              press(panel, { returnKey });
          },
          folder.getChildFile("sub/d.wav") },
        { "open: the arrows and Return", false,
          [](juce::Component& panel, juce::TextEditor*) { press(panel, { downKey, downKey, returnKey }); },
          folder.getChildFile("b.wav") },
        { "open: the arrows also after a name typed", false,
          [](juce::Component& panel, juce::TextEditor*) {
              press(panel, typed("x"));
              press(panel, { downKey, returnKey });
          },
          folder.getChildFile("a.wav") },
        { "open: Tab to another field and back", false,
          [](juce::Component& panel, juce::TextEditor*) {
              auto* list = juce::Component::getCurrentlyFocusedComponent();
              press(panel, { juce::KeyPress(juce::KeyPress::tabKey) });
              auto* next = juce::Component::getCurrentlyFocusedComponent();
              EXPECT_NE(next, list) << "Tab moves the keyboard on";
              EXPECT_TRUE(next != nullptr && panel.isParentOf(next));
              press(panel, { juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0) });
              EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), list) << "Shift+Tab moves it back";
              press(panel, { downKey, returnKey });
          },
          folder.getChildFile("a.wav") },
    };
    for (const auto& c : cases)
    {
        JuceDialogs dialogs; // its panels open in the home folder at first
        ModalScript script({ { c.name,
                               [&c](juce::Component& panel) {
                                   auto* focused = juce::Component::getCurrentlyFocusedComponent();
                                   // An open panel's list fills in the background, and the list clears its
                                   // selection as it first shows the folder: the player sees the three rows (sub,
                                   // a.wav, b.wav) before moving through them.
                                   auto* list = testing::findFirst<juce::ListBox>(panel);
                                   const bool listed = c.save || (list != nullptr && rowsShown(*list) >= 3);
                                   return dynamic_cast<juce::FileChooserDialogBox*>(&panel) != nullptr
                                          && focused != nullptr && panel.isParentOf(focused) && listed;
                               },
                               [&c](juce::Component& panel) {
                                   c.keys(panel, dynamic_cast<juce::TextEditor*>(
                                                     juce::Component::getCurrentlyFocusedComponent()));
                               } } });
        const auto answer = c.save ? dialogs.runSavePanel("tavo", "Untitled.tavo")
                                   : dialogs.runOpenPanelForAny({ "wav" });
        EXPECT_EQ(script.played(), std::vector<std::string> { c.name }) << "the panel took the keyboard";
        ASSERT_TRUE(answer.has_value()) << c.name;
        EXPECT_EQ(juce::File(answer->string()), c.answer) << c.name;
    }
    folder.deleteRecursively();
}

// A folder as a player's setlist folder may be: 200 setlists among 430 entries (notes, folders), which the panel's
// list reads in parts on a thread of its own.
juce::File aBigFolder(const juce::String& prefix)
{
    const auto folder = testing::makeUniqueTempFolder(prefix);
    for (int i = 0; i < 200; ++i)
    {
        folder.getChildFile(juce::String::formatted("s%03d.tavo", i)).replaceWithText("[]");
        folder.getChildFile(juce::String::formatted("note%03d.txt", i)).replaceWithText("x");
    }
    for (int i = 0; i < 30; ++i)
        folder.getChildFile(juce::String::formatted("zfolder%02d", i)).createDirectory();
    return folder;
}

// Whether the panel's list shows every entry the listing of its folder has found, the listing done.
bool listShowsItsFolder(juce::Component& panel)
{
    auto* list = testing::findFirst<juce::FileListComponent>(panel);
    return list != nullptr && ! list->directoryContentsList.isStillLoading()
           && rowsShown(*list) == list->directoryContentsList.getNumFiles();
}

// The panel up with the keyboard in one of its fields and its list showing its folder, as the player sees it.
bool isUpWithItsFolderListed(juce::Component& panel)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return dynamic_cast<juce::FileChooserDialogBox*>(&panel) != nullptr && focused != nullptr
           && panel.isParentOf(focused) && listShowsItsFolder(panel);
}

// Holds back the listing of a panel's folder, which runs on a thread of its own, as a slow disk does: nothing more
// is listed while it lives. It must end before the panel does.
class HeldListing final : private juce::TimeSliceClient
{
public:
    explicit HeldListing(juce::DirectoryContentsList& listing) : thread(listing.getTimeSliceThread())
    {
        thread.addTimeSliceClient(this);
        EXPECT_TRUE(holding.wait(60000)) << "the listing's thread is held";
    }
    // Releases it: the listing goes on.
    ~HeldListing() override
    {
        released.signal();
        thread.removeTimeSliceClient(this);
    }
    HeldListing(const HeldListing&) = delete;
    HeldListing& operator=(const HeldListing&) = delete;

private:
    int useTimeSlice() override
    {
        holding.signal();
        released.wait(60000); // a hang guard
        return -1;            // not called again
    }

    juce::TimeSliceThread& thread;
    juce::WaitableEvent holding, released;
};

// JUCE's file list reads its folder on a thread of its own and shows it as the parts come, and reads it again when
// Tavo becomes the active application again; here the listing is held back while the player types, as a slow disk
// holds it. What was typed stays as it was typed, and the arrows move through the folder as the list shows it: the
// save panel's list selected the name proposed once it came and wrote it over the name being typed ("hv1" was saved
// as "Uv1ntitled.tavo"); the open panel's Down and Return went to rows that were not there yet.
TEST(JuceDialogs, APanelKeepsWhatIsTypedAndWhereTheArrowsAreWhileItsFolderIsListed)
{
    if (const auto why = testing::whyNoXdotoolDisplay())
        GTEST_SKIP() << *why;
    const auto folder = aBigFolder("tavo-panel-listing");
    const testing::ScopedEnvironmentVariable home("HOME", folder.getFullPathName().toStdString());
    const XEventQueueWatch xEvents; // as the app has it
    struct Case
    {
        std::string name;
        bool save;
        std::string fileAdded; // to the folder as it is listed again
        std::function<void(juce::Component& panel)> keysWhileListing, keysOnceListed;
        juce::File answer;
    };
    const std::vector<Case> cases {
        { "save: a name typed as the list finds the name proposed", true, "Untitled.tavo",
          [](juce::Component& panel) { press(panel, typed("h")); },
          [](juce::Component& panel) {
              press(panel, typed("v1"));
              press(panel, { returnKey });
          },
          folder.getChildFile("hv1.tavo") },
        { "open: Down, Down and Return", false, "",
          [](juce::Component& panel) { press(panel, { downKey, downKey, returnKey }); }, nullptr,
          folder.getChildFile("s001.tavo") },
    };
    // Whether the list has heard that the listing is done (and done what it does then).
    struct ListingDone final : juce::ChangeListener
    {
        void changeListenerCallback(juce::ChangeBroadcaster* listing) override
        {
            done = done || ! static_cast<juce::DirectoryContentsList*>(listing)->isStillLoading();
        }
        bool done = false;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ListingDone listed; // outlives the panel, whose listing it listens to
        JuceDialogs dialogs; // its panels open in the home folder at first
        std::vector<ModalScript::Step> steps {
            { "keys while the folder is listed", isUpWithItsFolderListed,
              [&c, &folder, &listed](juce::Component& panel) {
                  if (! c.fileAdded.empty())
                  {
                      ASSERT_TRUE(folder.getChildFile(c.fileAdded).replaceWithText("[]"));
                  }
                  auto& listing = testing::findFirst<juce::FileListComponent>(panel)->directoryContentsList;
                  const HeldListing held(listing);
                  testing::findFirst<juce::FileBrowserComponent>(panel)->refresh(); // as on coming back to Tavo
                  listing.addChangeListener(&listed);
                  c.keysWhileListing(panel);
              } },
        };
        if (c.keysOnceListed)
            steps.push_back({ "keys once the list has shown the folder",
                              [&listed](juce::Component& panel) { return listed.done && listShowsItsFolder(panel); },
                              [&c](juce::Component& panel) { c.keysOnceListed(panel); } });
        ModalScript script(steps);
        const auto answer = c.save ? dialogs.runSavePanel("tavo", "Untitled.tavo") : dialogs.runOpenPanel("tavo");
        EXPECT_EQ(script.played().size(), steps.size());
        EXPECT_EQ(answer ? answer->string() : std::string("none"), c.answer.getFullPathName().toStdString());
        if (! c.fileAdded.empty())
            folder.getChildFile(c.fileAdded).deleteFile();
    }
    folder.deleteRecursively();
}

// Runs the step once JUCE has handled what is waiting now (the notices the last steps sent): JUCE hears of the
// keyboard's moves and of the keys in the order the X server reports them.
void afterWhatIsWaiting(juce::Component& panel, std::function<void(juce::Component&)> step)
{
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<juce::Component>(&panel), step] {
        if (safe != nullptr)
            step(*safe);
    });
}

// The window manager hands a panel's window the keyboard a moment after it shows, and may take it away and hand it
// back while the player types; JUCE hears of each a moment later, after keys the player typed meanwhile. Every key
// stays where the player typed it: a save panel put back the name the field had held as the window lost the
// keyboard ("fresh4" was saved as "f.tah4vo.tavo"); an open panel lost the first letter or the first Down typed as
// it got the keyboard, and put the name of the file the arrows had chosen over the name typed since.
TEST(JuceDialogs, APanelKeepsWhatIsTypedAsItsWindowGetsTheKeyboard)
{
    if (const auto why = testing::whyNoXdotoolDisplay())
        GTEST_SKIP() << *why;
    const auto folder = aBigFolder("tavo-panel-focus");
    const testing::ScopedEnvironmentVariable home("HOME", folder.getFullPathName().toStdString());
    const XEventQueueWatch xEvents; // as the app has it
    const auto losesTheKeyboard = [](juce::Component& panel) { panel.getPeer()->handleFocusLoss(); };
    const auto getsTheKeyboard = [](juce::Component& panel) { panel.getPeer()->handleFocusGain(); };
    struct Case
    {
        std::string name;
        bool save;
        std::function<void(juce::Component& panel)> keys;
        juce::File answer;
    };
    const std::vector<Case> cases {
        { "save: the keyboard taken away and back between two keys", true,
          [=](juce::Component& panel) {
              press(panel, typed("f"));
              losesTheKeyboard(panel);
              getsTheKeyboard(panel);
              afterWhatIsWaiting(panel, [](juce::Component& p) {
                  press(p, typed("res"));
                  afterWhatIsWaiting(p, [](juce::Component& q) {
                      press(q, typed("h4"));
                      press(q, { returnKey });
                  });
              });
          },
          folder.getChildFile("fresh4.tavo") },
        { "open: the keyboard handed over after the first letter", false,
          [=](juce::Component& panel) {
              press(panel, typed("s"));
              getsTheKeyboard(panel);
              press(panel, typed("026.tavo"));
              press(panel, { returnKey });
          },
          folder.getChildFile("s026.tavo") },
        { "open: the first letter typed while the window is without the keyboard", false,
          [=](juce::Component& panel) {
              losesTheKeyboard(panel);
              press(panel, typed("s"));
              getsTheKeyboard(panel);
              press(panel, typed("026.tavo"));
              press(panel, { returnKey });
          },
          folder.getChildFile("s026.tavo") },
        { "open: the first Down pressed while the window is without the keyboard", false,
          [=](juce::Component& panel) {
              losesTheKeyboard(panel);
              press(panel, { downKey });
              getsTheKeyboard(panel);
              press(panel, { downKey, returnKey });
          },
          folder.getChildFile("s001.tavo") },
        { "open: the keyboard taken away and back after a name typed over the file the arrows chose", false,
          [=](juce::Component& panel) {
              press(panel, { downKey });
              press(panel, typed("s026.tavo"));
              losesTheKeyboard(panel);
              getsTheKeyboard(panel);
              afterWhatIsWaiting(panel, [](juce::Component& p) { press(p, { returnKey }); });
          },
          folder.getChildFile("s026.tavo") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        JuceDialogs dialogs;
        ModalScript script({ { c.name, isUpWithItsFolderListed, c.keys } });
        const auto answer = c.save ? dialogs.runSavePanel("tavo", "Untitled.tavo") : dialogs.runOpenPanel("tavo");
        EXPECT_EQ(script.played(), std::vector<std::string> { c.name });
        EXPECT_EQ(answer ? answer->string() : std::string("none"), c.answer.getFullPathName().toStdString());
    }
    folder.deleteRecursively();
}

// The save panel proposes its name selected up to its extension: a name typed with the extension is saved under
// that name (not "apple.tavo.tavo"), and when that file exists the player is asked first.
TEST(JuceDialogs, APanelKeepsANameTypedWithItsExtension)
{
    if (const auto why = testing::whyNoXdotoolDisplay())
        GTEST_SKIP() << *why;
    const auto folder = testing::makeUniqueTempFolder("tavo-typed-extension");
    const auto existing = folder.getChildFile("Gig.tavo");
    ASSERT_TRUE(existing.replaceWithText("the old setlist"));
    const testing::ScopedEnvironmentVariable home("HOME", folder.getFullPathName().toStdString());
    const XEventQueueWatch xEvents; // as the app has it
    const auto typeOverTheProposedName = [](const juce::String& name) {
        return ModalScript::Step { "typed " + name.toStdString(),
                                   [](juce::Component& panel) {
                                       auto* field = dynamic_cast<juce::TextEditor*>(
                                           juce::Component::getCurrentlyFocusedComponent());
                                       return dynamic_cast<juce::FileChooserDialogBox*>(&panel) != nullptr
                                              && field != nullptr && panel.isParentOf(field);
                                   },
                                   [name](juce::Component& panel) {
                                       press(panel, typed(name));
                                       press(panel, { returnKey });
                                   } };
    };
    struct Case
    {
        std::vector<ModalScript::Step> steps;
        juce::File answer;
    };
    const std::vector<Case> cases {
        { { typeOverTheProposedName("apple.tavo") }, folder.getChildFile("apple.tavo") },
        { { typeOverTheProposedName("Encore.TAVO") }, folder.getChildFile("Encore.TAVO") },
        { { typeOverTheProposedName("Gig.tavo"), answerTheOverwriteQuestion("Overwrite") }, existing },
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> expected;
        for (const auto& step : c.steps)
            expected.push_back(step.name);
        JuceDialogs dialogs;
        ModalScript script(c.steps);
        const auto answer = dialogs.runSavePanel("tavo", "Untitled.tavo");
        EXPECT_EQ(script.played(), expected);
        EXPECT_EQ(answer ? answer->string() : std::string("none"), c.answer.getFullPathName().toStdString());
    }
    EXPECT_EQ(existing.loadFileAsString(), "the old setlist") << "the panel only chooses; nothing is written";
    folder.deleteRecursively();
}

// A step of the panel once it is up with its folder listed (in that folder, when one is given) and the keyboard in
// one of its fields.
ModalScript::Step whenThePanelIsUp(const std::string& name, std::optional<juce::File> in,
                                   std::function<void(juce::Component& panel)> act)
{
    return { name,
             [in](juce::Component& panel) {
                 return isUpWithItsFolderListed(panel)
                        && (! in || testing::findFirst<juce::FileBrowserComponent>(panel)->getRoot() == *in);
             },
             std::move(act) };
}

juce::TextEditor& nameFieldOf(juce::Component& panel)
{
    return *testing::findFirst<juce::TextEditor>(*testing::findFirst<juce::FileBrowserComponent>(panel));
}

// The panel's name field has the keyboard and holds the text (selected so, when given).
void expectTheNameField(juce::Component& panel, const juce::String& text,
                        std::optional<juce::Range<int>> selected = std::nullopt)
{
    auto& field = nameFieldOf(panel);
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), &field) << "the name field has the keyboard";
    EXPECT_EQ(field.getText(), text);
    if (selected)
    {
        EXPECT_EQ(field.getHighlightedRegion(), *selected);
    }
}

// The notice a panel shows over itself: its headline and the path it names; Return closes it.
ModalScript::Step theNotice(const juce::String& headline, const juce::File& named)
{
    return { "notice: " + headline.toStdString(),
             [headline](juce::Component& c) {
                 return dynamic_cast<juce::AlertWindow*>(&c) != nullptr && c.getName() == headline;
             },
             [named](juce::Component& alert) {
                 // What a screen reader reads of it: its headline and its message.
                 EXPECT_TRUE(alert.getDescription().endsWith(": " + named.getFullPathName())) << alert.getDescription();
                 press(alert, { returnKey });
             } };
}

const juce::KeyPress selectAll('a', juce::ModifierKeys::ctrlModifier, 0);
const juce::KeyPress backspace(juce::KeyPress::backspaceKey);

// The save panel's name field read as a player means it, Return or the Save button:
// - a folder's name or path goes into the folder, and the name field waits there for the name to come: empty when
//   the player had emptied it, the name proposed selected up to its extension (as the panel opens) when the path
//   was typed over that name. The field kept the folder's name ("zfolder07" and then "inner" saved
//   "zfolder07inner.tavo"), and a path typed over the name proposed, whose extension stayed after it, saved a
//   hidden ".tavo" in the folder;
// - "." or ".." typed over the name proposed stays in the folder or goes to the one above, as "./" and "../" do:
//   they saved a hidden "..tavo" or "...tavo";
// - a name made only of dots, or only the extension, names no file: the panel stays open for the name;
// - a folder that is not there is told in a notice over the panel, which then has the keyboard again, the path as
//   typed (Return did nothing, without a word).
TEST(JuceDialogs, TheSavePanelGoesIntoAFolderNamedWithItsFieldReadyForTheName)
{
    if (const auto why = testing::whyNoXdotoolDisplay())
        GTEST_SKIP() << *why;
    const auto folder = aBigFolder("tavo-panel-folder");
    const auto sub = folder.getChildFile("zfolder07");
    const auto gone = folder.getChildFile("gone");
    const testing::ScopedEnvironmentVariable home("HOME", folder.getFullPathName().toStdString());
    const XEventQueueWatch xEvents; // as the app has it
    // Return on a name that names no file: the panel stays up, the name as typed.
    const auto staysWith = [](juce::Component& panel, const juce::String& name) {
        EXPECT_TRUE(panel.isCurrentlyModal()) << "nothing saved under " << name;
        EXPECT_EQ(nameFieldOf(panel).getText(), name);
    };
    const auto typedThenReturn = [](const juce::String& text) {
        return [text](juce::Component& panel) {
            press(panel, typed(text));
            press(panel, { returnKey });
        };
    };
    // In the folder, with the field as the step before left it: the keys.
    const auto keysIn = [&](const juce::File& in, const juce::String& field, std::optional<juce::Range<int>> selected,
                            std::function<void(juce::Component&)> keys) {
        return whenThePanelIsUp("in " + in.getFileName().toStdString(), in, [=](juce::Component& panel) {
            expectTheNameField(panel, field, selected);
            keys(panel);
        });
    };
    const auto innerIn = [&](const juce::File& in, const juce::String& field, std::optional<juce::Range<int>> selected) {
        return keysIn(in, field, selected, typedThenReturn("inner"));
    };
    const juce::Range<int> theNameProposed { 0, 8 }; // "Untitled" of "Untitled.tavo"
    struct Case
    {
        std::string name;
        std::vector<ModalScript::Step> steps;
        juce::File answer; // none for a cancelled panel
    };
    const std::vector<Case> cases {
        { "a folder's name typed in the emptied field",
          { whenThePanelIsUp("keys", {},
                             [&](juce::Component& panel) {
                                 press(panel, { selectAll, backspace });
                                 typedThenReturn("zfolder07")(panel);
                             }),
            innerIn(sub, "", {}) },
          sub.getChildFile("inner.tavo") },
        { "a folder's whole path typed over the name proposed",
          { whenThePanelIsUp("keys", {}, typedThenReturn(sub.getFullPathName() + "/")),
            innerIn(sub, "Untitled.tavo", theNameProposed) },
          sub.getChildFile("inner.tavo") },
        { "a folder's path typed over the name proposed",
          { whenThePanelIsUp("keys", {}, typedThenReturn("zfolder07/")), innerIn(sub, "Untitled.tavo", theNameProposed) },
          sub.getChildFile("inner.tavo") },
        { "\"..\" typed over the name proposed",
          { whenThePanelIsUp("keys", {}, typedThenReturn("zfolder07/")),
            keysIn(sub, "Untitled.tavo", theNameProposed, typedThenReturn("..")),
            innerIn(folder, "Untitled.tavo", theNameProposed) },
          folder.getChildFile("inner.tavo") },
        { "\"..\" typed over part of the name proposed",
          { whenThePanelIsUp("keys", {}, typedThenReturn("zfolder07/")),
            keysIn(sub, "Untitled.tavo", theNameProposed,
                   [&](juce::Component& panel) {
                       nameFieldOf(panel).setHighlightedRegion({ 0, 5 }); // "Untit": "..led.tavo"
                       typedThenReturn("..")(panel);
                   }),
            innerIn(folder, "Untitled.tavo", theNameProposed) },
          folder.getChildFile("inner.tavo") },
        { "\"..\" typed in the emptied field",
          { whenThePanelIsUp("keys", {},
                             [&](juce::Component& panel) {
                                 press(panel, { selectAll, backspace });
                                 typedThenReturn("zfolder07")(panel);
                             }),
            keysIn(sub, "", {}, typedThenReturn("..")), innerIn(folder, "", {}) },
          folder.getChildFile("inner.tavo") },
        { "\".\" typed over the name proposed",
          { whenThePanelIsUp("keys", {}, typedThenReturn(".")), innerIn(folder, "Untitled.tavo", theNameProposed) },
          folder.getChildFile("inner.tavo") },
        { "only dots typed over the name proposed, with Return and with the Save button",
          { whenThePanelIsUp("keys", {},
                             [&](juce::Component& panel) {
                                 typedThenReturn("...")(panel);
                                 staysWith(panel, "....tavo");
                                 clickButton(panel, "Save");
                                 afterWhatIsWaiting(panel, [&](juce::Component& p) {
                                     staysWith(p, "....tavo");
                                     press(p, { selectAll, backspace });
                                     typedThenReturn("...")(p);
                                     staysWith(p, "...");
                                     clickButton(p, "Cancel");
                                 });
                             }) },
          {} },
        { "only the extension left, with Return and with the Save button",
          { whenThePanelIsUp("keys", {},
                             [&](juce::Component& panel) {
                                 press(panel, { backspace, returnKey });
                                 staysWith(panel, ".tavo");
                                 clickButton(panel, "Save");
                                 afterWhatIsWaiting(panel, [&](juce::Component& p) {
                                     staysWith(p, ".tavo");
                                     typedThenReturn("encore")(p);
                                 });
                             }) },
          folder.getChildFile("encore.tavo") },
        { "a path typed over the name proposed into a folder that is not there",
          { whenThePanelIsUp("keys", {}, typedThenReturn("gone/")), theNotice("Folder not found", gone),
            whenThePanelIsUp("back", folder,
                             [&](juce::Component& panel) {
                                 expectTheNameField(panel, "gone/.tavo");
                                 clickButton(panel, "Cancel");
                             }) },
          {} },
        { "a folder's path that is not there typed in the emptied field, with the Save button",
          { whenThePanelIsUp("keys", {},
                             [&](juce::Component& panel) {
                                 press(panel, { selectAll, backspace });
                                 press(panel, typed("gone/"));
                                 clickButton(panel, "Save");
                             }),
            theNotice("Folder not found", gone),
            whenThePanelIsUp("back", folder,
                             [&](juce::Component& panel) {
                                 expectTheNameField(panel, "gone/");
                                 typedThenReturn("x")(panel);
                             }) },
          gone.getChildFile("x.tavo") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        JuceDialogs dialogs; // its panels open in the home folder at first
        ModalScript script(c.steps);
        const auto answer = dialogs.runSavePanel("tavo", "Untitled.tavo");
        EXPECT_EQ(script.played().size(), c.steps.size());
        EXPECT_EQ(answer ? answer->string() : std::string("none"),
                  c.answer == juce::File() ? std::string("none") : c.answer.getFullPathName().toStdString());
    }
    EXPECT_FALSE(gone.exists());
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, ".*").size(), 0) << "no hidden setlist was written";
    folder.deleteRecursively();
}

// Return on a folder's name or path in every open panel (setlists, audio files, video clips) goes into the folder
// with the name field empty, ready for the name to come: the folder's name stayed there, and "in1.tavo" typed next
// was looked for as "zfolder07in1.tavo", and nothing opened. A setlist's name typed without its extension opens the
// setlist. A name or a folder that is not there is told in a notice over the panel, which then has the keyboard
// again with the name as typed (Return did nothing, without a word).
TEST(JuceDialogs, AnOpenPanelGoesIntoAFolderNamedAndTellsOfANameThatNamesNothing)
{
    if (const auto why = testing::whyNoXdotoolDisplay())
        GTEST_SKIP() << *why;
    const auto folder = aBigFolder("tavo-open-folder");
    const auto sub = folder.getChildFile("zfolder07");
    for (const auto* name : { "in1.tavo", "in1.wav", "in1.mp4" })
        ASSERT_TRUE(sub.getChildFile(name).replaceWithText("x"));
    const testing::ScopedEnvironmentVariable home("HOME", folder.getFullPathName().toStdString());
    const XEventQueueWatch xEvents; // as the app has it
    const auto typedThenReturn = [](const juce::String& text) {
        return [text](juce::Component& panel) {
            press(panel, typed(text));
            press(panel, { returnKey });
        };
    };
    const auto thenIn = [&](const juce::File& in, const juce::String& name) {
        return whenThePanelIsUp("in " + in.getFileName().toStdString(), in, [=](juce::Component& panel) {
            expectTheNameField(panel, "");
            typedThenReturn(name)(panel);
        });
    };
    enum class Panel
    {
        setlists,
        audio,
        video,
    };
    struct Case
    {
        std::string name;
        Panel panel;
        std::vector<ModalScript::Step> steps;
        juce::File answer; // none for a cancelled panel
    };
    const std::vector<Case> cases {
        { "setlists: a folder's name", Panel::setlists,
          { whenThePanelIsUp("keys", {}, typedThenReturn("zfolder07")), thenIn(sub, "in1.tavo") },
          sub.getChildFile("in1.tavo") },
        { "audio files: a folder's name", Panel::audio,
          { whenThePanelIsUp("keys", {}, typedThenReturn("zfolder07")), thenIn(sub, "in1.wav") },
          sub.getChildFile("in1.wav") },
        { "video clips: a folder's path", Panel::video,
          { whenThePanelIsUp("keys", {}, typedThenReturn("zfolder07/")), thenIn(sub, "in1.mp4") },
          sub.getChildFile("in1.mp4") },
        { "setlists: into a folder and back up with \"..\"", Panel::setlists,
          { whenThePanelIsUp("keys", {}, typedThenReturn("zfolder07")), thenIn(sub, ".."),
            thenIn(folder, "s001.tavo") },
          folder.getChildFile("s001.tavo") },
        { "setlists: a setlist's name without its extension", Panel::setlists,
          { whenThePanelIsUp("keys", {}, typedThenReturn("s050")) }, folder.getChildFile("s050.tavo") },
        { "setlists: a path without the extension", Panel::setlists,
          { whenThePanelIsUp("keys", {}, typedThenReturn("zfolder07/in1")) }, sub.getChildFile("in1.tavo") },
        { "setlists: a name that names nothing, then another", Panel::setlists,
          { whenThePanelIsUp("keys", {}, typedThenReturn("s999")),
            theNotice("File not found", folder.getChildFile("s999")),
            whenThePanelIsUp("back", folder,
                             [&](juce::Component& panel) {
                                 expectTheNameField(panel, "s999");
                                 press(panel, { selectAll });
                                 typedThenReturn("s001")(panel);
                             }) },
          folder.getChildFile("s001.tavo") },
        { "setlists: Return in the emptied field", Panel::setlists,
          { whenThePanelIsUp("keys", {},
                             [&](juce::Component& panel) {
                                 press(panel, typed("x"));
                                 press(panel, { backspace, returnKey });
                                 EXPECT_TRUE(panel.isCurrentlyModal()) << "nothing told, nothing opened";
                                 typedThenReturn("s001")(panel);
                             }) },
          folder.getChildFile("s001.tavo") },
        { "audio files: a name that names nothing", Panel::audio,
          { whenThePanelIsUp("keys", {}, typedThenReturn("s001")),
            theNotice("File not found", folder.getChildFile("s001")),
            whenThePanelIsUp("back", folder, [](juce::Component& panel) { clickButton(panel, "Cancel"); }) },
          {} },
        { "video clips: a folder that is not there", Panel::video,
          { whenThePanelIsUp("keys", {}, typedThenReturn("gone/")),
            theNotice("Folder not found", folder.getChildFile("gone")),
            whenThePanelIsUp("back", folder,
                             [&](juce::Component& panel) {
                                 expectTheNameField(panel, "gone/");
                                 clickButton(panel, "Cancel");
                             }) },
          {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        JuceDialogs dialogs; // its panels open in the home folder at first
        ModalScript script(c.steps);
        const auto answer = c.panel == Panel::setlists ? dialogs.runOpenPanel("tavo")
                            : c.panel == Panel::audio  ? dialogs.runOpenPanelForAny({ "wav", "aiff" })
                                                       : dialogs.runOpenPanelForAny({ "mov", "mp4" });
        EXPECT_EQ(script.played().size(), c.steps.size());
        EXPECT_EQ(answer ? answer->string() : std::string("none"),
                  c.answer == juce::File() ? std::string("none") : c.answer.getFullPathName().toStdString());
    }
    folder.deleteRecursively();
}

// Where the X server shows a window (its client area on the screen), once it is mapped.
std::optional<juce::Rectangle<int>> shownAt(juce::Component& window)
{
    const auto id = std::to_string(reinterpret_cast<std::uintptr_t>(window.getPeer()->getNativeHandle()));
    if (testing::output("xwininfo -id " + id + " 2>/dev/null").find("IsViewable") == std::string::npos)
        return std::nullopt;
    return testing::windowArea(id);
}

struct MoveCount final : juce::ComponentListener
{
    void componentMovedOrResized(juce::Component&, bool, bool) override { ++moves; }
    int moves = 0;
};

// A window manager held up (a busy machine) has not yet done what a dialog's window asked of it when JUCE reads the
// window's place back from the X server (at a configure notice, here one the test sends): the server still holds the
// place the window was made at. JUCE took that for the dialog's place and asked for it again at its first paint, and
// the dialog opened at the screen's corner, or at the size it had before its buttons. The dialog keeps its place,
// centred over the main window, and shows there once the window manager goes on. (On a display of its own, with
// openbox.)
TEST(JuceDialogs, UnderABusyWindowManagerADialogKeepsItsPlaceCentredOverTheMainWindow)
{
    if (const auto why = testing::whyNoXdotoolDisplay())
        GTEST_SKIP() << *why;
    testing::Openbox manager;
    ASSERT_TRUE(manager.managing()) << "openbox manages the display";
    // As the app has it from its start: X events taken off the socket by a round trip (the frame's, too) still come.
    const XEventQueueWatch xEvents;
    juce::DocumentWindow mainWindow("Main", juce::Colours::black, 0);
    mainWindow.setUsingNativeTitleBar(true);
    mainWindow.setBounds(200, 150, 1000, 700);
    mainWindow.setVisible(true);
    // Framed and shown where it was put (JUCE may take an older place the server reported as openbox framed it).
    const juce::Rectangle<int> mainPlace(200, 150, 1000, 700);
    const auto framed = [&] {
        return mainWindow.getPeer()->getFrameSizeIfPresent() && shownAt(mainWindow) == mainPlace;
    };
    const auto framedBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (auto wakeAt = std::chrono::steady_clock::now() + std::chrono::seconds(1);
         ! framed() && std::chrono::steady_clock::now() < framedBy;)
    {
        if (mainWindow.getBounds() != mainPlace)
            mainWindow.setBounds(mainPlace);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        if (std::chrono::steady_clock::now() > wakeAt)
        {
            manager.wake();
            wakeAt = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        }
    }
    ASSERT_TRUE(framed()) << "openbox frames the main window at its place";
    const auto folder = testing::makeUniqueTempFolder("tavo-busy-manager");
    const testing::ScopedEnvironmentVariable home("HOME", folder.getFullPathName().toStdString());

    struct Case
    {
        std::string name;
        std::function<bool(juce::Component&)> isUp;
        std::function<void(JuceDialogs&)> run;
    };
    const std::vector<Case> cases {
        { "an alert", [](juce::Component& c) { return dynamic_cast<juce::AlertWindow*>(&c) != nullptr; },
          [](JuceDialogs& dialogs) {
              dialogs.runAlert({ Dialogs::AlertStyle::warning, "Guardar cambios en el setlist?", "Si sales...",
                                 { "Guardar", "No guardar", "Cancelar" } });
          } },
        { "an open panel", [](juce::Component& c) { return dynamic_cast<juce::FileChooserDialogBox*>(&c) != nullptr; },
          [](JuceDialogs& dialogs) { dialogs.runOpenPanel("tavo"); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        JuceDialogs dialogs([&mainWindow] { return &mainWindow; });
        MoveCount readBacks;
        juce::Rectangle<int> place, keptAt;
        juce::Point<int> mainCentre;
        std::optional<juce::Rectangle<int>> lastShown;
        std::chrono::steady_clock::time_point wakeAt;
        manager.pause();
        ModalScript script({
            { "the dialog is up", c.isUp,
              [&](juce::Component& dialog) {
                  // Where the main window is as the dialog opens: openbox may still move it down by its title bar
                  // while the test starts.
                  mainCentre = mainWindow.getScreenBounds().getCentre();
                  place = dialog.getBounds();
                  dialog.addComponentListener(&readBacks);
                  testing::sendWindowManagerConfigureReply(dialog.getPeer()->getNativeHandle(), place);
              } },
            { "JUCE has read its place back", [&](juce::Component&) { return readBacks.moves > 0; },
              [&](juce::Component& dialog) {
                  keptAt = dialog.getBounds();
                  manager.resume();
                  wakeAt = std::chrono::steady_clock::now() + std::chrono::seconds(1);
              } },
            { "the window manager shows it at its place",
              [&](juce::Component& dialog) {
                  lastShown = shownAt(dialog);
                  if (lastShown != place && std::chrono::steady_clock::now() > wakeAt)
                  {
                      manager.wake();
                      wakeAt = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                  }
                  return lastShown == place;
              },
              [&](juce::Component& dialog) {
                  dialog.removeComponentListener(&readBacks);
                  dialog.exitModalState(0);
              } },
        });
        c.run(dialogs);
        manager.resume();
        EXPECT_EQ(script.played().size(), 3u)
            << "the last place shown: " << (lastShown ? lastShown->toString() : "none");
        EXPECT_EQ(keptAt, place) << "the place the dialog keeps, and asks for again at its first paint";
        EXPECT_LE(std::abs(place.getCentreX() - mainCentre.x), 1) << place.toString();
        EXPECT_LE(std::abs(place.getCentreY() - mainCentre.y), 1) << place.toString();
    }
    folder.deleteRecursively();
}

} // namespace
} // namespace tavo
