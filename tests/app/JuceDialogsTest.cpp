#include "app/JuceDialogs.h"
#include "controls/TavoLookAndFeel.h"
#include "support/UniqueTempFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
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
    void poll(int attempts = 2000)
    {
        juce::Timer::callAfterDelay(5, [this, attempts, alive = alive] {
            if (! *alive || done.size() == script.size())
                return;
            const auto& step = script[done.size()];
            auto* top = juce::Component::getCurrentlyModalComponent();
            if (top != nullptr && top->isShowing() && step.isUp(*top))
            {
                done.push_back(step.name);
                step.act(*top);
                poll();
            }
            else if (attempts > 0)
                poll(attempts - 1);
            else
                juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        });
    }

    std::vector<Step> script;
    std::vector<std::string> done;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

template <typename Type>
Type* findChild(juce::Component& parent, const std::function<bool(Type&)>& matches = [](Type&) { return true; })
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

void clickButton(juce::Component& parent, const juce::String& text)
{
    auto* button = findChild<juce::Button>(parent, [&](juce::Button& b) { return b.getButtonText() == text; });
    ASSERT_NE(button, nullptr) << text;
    button->triggerClick();
}

ModalScript::Step typeIntoTheSavePanel(const juce::File& file)
{
    return { "save panel: " + file.getFileName().toStdString(),
             [](juce::Component& c) { return dynamic_cast<juce::FileChooserDialogBox*>(&c) != nullptr; },
             [file](juce::Component& panel) {
                 findChild<juce::FileBrowserComponent>(panel)->setFileName(file.getFullPathName());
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
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the file chooser here is another program's (zenity or kdialog)";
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

} // namespace
} // namespace tavo
