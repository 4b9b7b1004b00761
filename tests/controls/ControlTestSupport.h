#pragma once

#include "controls/TavoLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>

namespace tavo::testing {

// A pointer as a user drives it: press, drag and release at points in the component's coordinates, with the
// drag's offset measured from the press.
class Pointer
{
public:
    explicit Pointer(juce::Component& target) : component(target) {}

    void press(juce::Point<float> at, int clicks = 1)
    {
        down = at;
        component.mouseDown(event(at, clicks, false));
    }
    void drag(juce::Point<float> to) { component.mouseDrag(event(to, 1, true)); }
    void release(juce::Point<float> at) { component.mouseUp(event(at, 1, true)); }
    void click(juce::Point<float> at)
    {
        press(at);
        release(at);
    }
    void doubleClick(juce::Point<float> at)
    {
        click(at);
        press(at, 2);
        component.mouseDoubleClick(event(at, 2, false));
        release(at);
    }
    void enter(juce::Point<float> at) { component.mouseEnter(event(at, 0, false)); }
    void exit(juce::Point<float> at) { component.mouseExit(event(at, 0, false)); }

private:
    juce::MouseEvent event(juce::Point<float> at, int clicks, bool dragged) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                                down, now, clicks, dragged);
    }

    juce::Component& component;
    juce::Point<float> down;
};

// Whether two colours match within a tolerance per channel (rendering rounds and blends edges).
inline bool coloursNear(juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// Tavo's look as the default for the tests that draw (so standard widgets such as text fields use it).
class LookFixture : public ::testing::Test
{
protected:
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel(look.get()); }
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }

    static juce::Image snapshot(juce::Component& component)
    {
        return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    }

    // Whether two colours match within a tolerance per channel (rendering rounds and blends edges).
    static bool near(juce::Colour a, juce::Colour b, int tolerance = 12) { return coloursNear(a, b, tolerance); }

    std::unique_ptr<TavoLookAndFeel> look = std::make_unique<TavoLookAndFeel>();
};

} // namespace tavo::testing
