#include "app/JuceDialogs.h"
#include "controls/TavoLookAndFeel.h"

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
