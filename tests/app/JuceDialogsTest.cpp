#include "app/JuceDialogs.h"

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

} // namespace
} // namespace tavo
