#include "ControlTestSupport.h"

#include "controls/MidiLearnableModifier.h"

namespace tavo {
namespace {

using testing::Pointer;

// A control in a panel, decorated as a learnable control of the strips would be.
struct LearnRig
{
    LearnRig()
    {
        panel.setSize(200, 100);
        panel.setVisible(true);
        control.setBounds(50, 30, 60, 40);
        panel.addAndMakeVisible(control);
        decoration = std::make_unique<MidiLearnableModifier>(
            control, MidiLearnableModifier::Bindings { [this] { return learnMode.get(); },
                                                       [this] { return pending.get() == 3; },
                                                       [this] { pending = 3; } });
        decoration->refreshOnChangesOf(learnMode);
        decoration->refreshOnChangesOf(pending);
    }

    juce::Component panel;
    juce::Component control;
    Observable<bool> learnMode { false };
    Observable<int> pending { -1 }; // the pending target, here a strip position
    std::unique_ptr<MidiLearnableModifier> decoration;
};

class LearnDecoration : public testing::LookFixture
{
protected:
    // The strongest colour on the control's top edge (the orange outline is dashed), and one just outside it.
    static juce::Colour edge(const juce::Image& image)
    {
        juce::Colour strongest;
        for (int x = 60; x <= 100; ++x)
            if (image.getPixelAt(x, 30).getAlpha() > strongest.getAlpha())
                strongest = image.getPixelAt(x, 30);
        return strongest;
    }
    static juce::Colour glow(const juce::Image& image) { return image.getPixelAt(80, 28); }
};

TEST_F(LearnDecoration, ShowsNothingAndTakesNoClicksOutsideLearnMode)
{
    LearnRig rig;
    EXPECT_EQ(rig.decoration->getParentComponent(), &rig.panel);
    EXPECT_FALSE(rig.decoration->isVisible());
    EXPECT_EQ(rig.panel.getComponentAt(80, 50), &rig.control);

    rig.pending = 3; // pending while learn mode is off (switched off from the menu): still nothing
    EXPECT_FALSE(rig.decoration->showsOutline());
    EXPECT_EQ(edge(snapshot(rig.panel)).getAlpha(), 0);
}

TEST_F(LearnDecoration, InLearnModeAClickSelectsTheControlAndThePendingOutlineTurnsCyan)
{
    LearnRig rig;
    rig.learnMode = true;
    ASSERT_TRUE(rig.decoration->isVisible());
    EXPECT_TRUE(rig.decoration->showsOutline());
    EXPECT_FALSE(rig.decoration->showsPending());
    EXPECT_EQ(rig.decoration->getBounds(), rig.control.getBounds().expanded(MidiLearnableModifier::glowMargin));
    EXPECT_EQ(rig.panel.getComponentAt(80, 50), rig.decoration.get()); // the learn target lies over the control
    EXPECT_NE(rig.panel.getComponentAt(46, 50), rig.decoration.get()); // but not over the glow around it

    auto image = snapshot(rig.panel);
    EXPECT_GT(edge(image).getRed(), 200);   // orange outline
    EXPECT_LT(edge(image).getBlue(), 60);
    EXPECT_GT(glow(image).getAlpha(), 0);   // a faint glow outside the edge

    Pointer pointer(*rig.decoration);
    pointer.click({ 40.0f, 30.0f });
    EXPECT_EQ(rig.pending.get(), 3);
    EXPECT_TRUE(rig.decoration->showsPending());
    image = snapshot(rig.panel);
    EXPECT_GT(edge(image).getBlue(), 200); // cyan outline
    EXPECT_GT(edge(image).getGreen(), 150);

    rig.pending = 4; // another control chosen: back to the orange outline
    EXPECT_FALSE(rig.decoration->showsPending());
    rig.learnMode = false;
    EXPECT_FALSE(rig.decoration->isVisible());
}

TEST_F(LearnDecoration, FollowsTheControlWithoutChangingIt)
{
    LearnRig rig;
    rig.learnMode = true;
    rig.control.setBounds(10, 10, 30, 20);
    EXPECT_EQ(rig.decoration->getBounds(), juce::Rectangle<int>(10, 10, 30, 20).expanded(MidiLearnableModifier::glowMargin));
    EXPECT_EQ(rig.control.getBounds(), juce::Rectangle<int>(10, 10, 30, 20));
    rig.control.setVisible(false);
    EXPECT_FALSE(rig.decoration->isVisible());
}

} // namespace
} // namespace tavo
