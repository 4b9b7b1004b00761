#pragma once

#include "app/SongControlTestSupport.h"

#include "controls/TavoLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tavo::testing {

// A panel in a window of its own on the test display, and a mouse that drives it through the window's peer, as
// the windowing system does: presses, moves with the button held and releases reach whatever lies under the
// pointer, JUCE counts the clicks, and a drag and drop between components runs for real. Event times come from
// a clock of its own, so two presses are a double click only when a test means them to be.
class DesktopPointer
{
public:
    explicit DesktopPointer(juce::Component& window) : root(window) {}

    // Presses and releases at a point of the target, far in time from any earlier click.
    void click(juce::Component& target, juce::Point<float> at = {}, bool rightButton = false)
    {
        clock += 2000;
        press(target, at, rightButton);
        clock += 40;
        release(target, at, rightButton);
    }

    // Two clicks close in time at the same point: JUCE counts the second as a double click.
    void doubleClick(juce::Component& target, juce::Point<float> at = {})
    {
        click(target, at);
        clock += 120;
        press(target, at);
        clock += 40;
        release(target, at);
    }

    void press(juce::Component& target, juce::Point<float> at = {}, bool rightButton = false)
    {
        held = rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        send(target, at, juce::ModifierKeys(held));
    }
    // Moves with the button held, in small steps, as a hand does.
    void dragTo(juce::Component& target, juce::Point<float> at)
    {
        const auto to = rootPoint(target, at);
        const auto step = (to - last) / 8.0f;
        for (int i = 1; i <= 8; ++i)
        {
            clock += 16;
            sendAt(last + step, juce::ModifierKeys(held));
        }
    }
    void release(juce::Component& target, juce::Point<float> at = {}, bool = false)
    {
        send(target, at, juce::ModifierKeys());
        held = 0;
    }
    // The centre of a component, in its own coordinates.
    static juce::Point<float> centre(juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

private:
    juce::Point<float> rootPoint(juce::Component& target, juce::Point<float> at) const
    {
        const auto local = at == juce::Point<float>() ? centre(target) : at;
        return root.getLocalPoint(&target, local);
    }
    void send(juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
    {
        sendAt(rootPoint(target, at), mods);
    }
    void sendAt(juce::Point<float> point, juce::ModifierKeys mods)
    {
        last = point;
        auto* peer = root.getPeer();
        ASSERT_NE(peer, nullptr) << "the panel's window is not on the display";
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, point, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, clock);
    }

    juce::Component& root;
    juce::int64 clock = juce::Time::currentTimeMillis();
    juce::Point<float> last;
    int held = 0;
};

// The song control on real state (SongControlFixture: real engine, real mda plug-ins, real AppState and files)
// with Tavo's look, and a window on the test display for the panel under test.
class PanelFixture : public SongControlFixture
{
protected:
    void SetUp() override
    {
        SongControlFixture::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel(look.get());
    }

    void TearDown() override
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        SongControlFixture::TearDown();
    }

    // Puts the panel in a window of the given size, shown on the test display.
    void showInWindow(juce::Component& panel, int width, int height)
    {
        window = std::make_unique<juce::Component>("test window");
        window->setOpaque(true);
        window->addAndMakeVisible(panel);
        panel.setBounds(0, 0, width, height);
        window->setBounds(40, 40, width, height);
        window->addToDesktop(0);
        window->setVisible(true);
        pointer = std::make_unique<DesktopPointer>(*window);
        settle(5);
    }

    // Songs "1" to "n", each with one strip named "strip n" playing an mda instrument; none selected.
    void makeSongs(int count, const std::string& instrumentName = "MDA Piano")
    {
        engine->removeAllChannels();
        std::vector<SongConfig> list;
        for (int i = 1; i <= count; ++i)
            list.push_back(song(std::to_string(i), { record("strip " + std::to_string(i),
                                                            pathOf(instrument(instrumentName))) }));
        setSongs(std::move(list));
    }

    std::string songNames() const
    {
        std::string result;
        for (const auto& s : state->songs.get())
            result += s.name + " ";
        return result;
    }

    std::string runningStrips() const
    {
        std::string result;
        for (const auto& strip : engine->channels())
            result += strip->name.get() + " ";
        return result;
    }

    std::unique_ptr<TavoLookAndFeel> look = std::make_unique<TavoLookAndFeel>();
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<DesktopPointer> pointer;
};

} // namespace tavo::testing
