/*
 * Lays a glowing outline over another component while learn mode is on and passes clicks on it to
 * the select binding. The overlay is a sibling of the control, not its child, and listens to it to
 * copy its parent, bounds and visibility. refresh() reads the enabled and pending bindings into
 * members, so a change of mode shows only after it is called. renderGlow() prepares the image and
 * outline in advance, and paint() just draws them.
 */
#include "controls/MidiLearnableModifier.h"

namespace tavo {

namespace {

constexpr float cornerRadius = 4.0f;

// The standard orange and cyan of a dark interface.
juce::Colour orange()
{
    return juce::Colour(255, 159, 10);
}

juce::Colour cyan()
{
    return juce::Colour(100, 210, 255);
}

} // namespace

MidiLearnableModifier::MidiLearnableModifier(juce::Component& decorated, Bindings learnBindings)
    : control(&decorated), bindings(std::move(learnBindings))
{
    // The control is a sibling, so without this it could be raised above the overlay and take the
    // clicks.
    setAlwaysOnTop(true);
    control->addComponentListener(this);
    attach();
    refresh();
}

MidiLearnableModifier::~MidiLearnableModifier()
{
    if (control != nullptr)
        control->removeComponentListener(this);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);
}

void MidiLearnableModifier::attach()
{
    auto* parent = control != nullptr ? control->getParentComponent() : nullptr;
    // The hierarchy callback also fires when a more distant ancestor changes; comparing the
    // parents avoids removing and adding the overlay for nothing.
    if (parent != getParentComponent())
    {
        if (auto* old = getParentComponent())
            old->removeChildComponent(this);
        if (parent != nullptr)
            parent->addChildComponent(this);
    }
    followControlBounds();
}

void MidiLearnableModifier::followControlBounds()
{
    if (control == nullptr)
        return;
    // Both components share a parent, so the control's bounds can be used directly. The margin
    // gives the glow room to spread, and controlArea() takes it off again.
    setBounds(control->getBounds().expanded(glowMargin));
    setVisible(control->isVisible() && enabled);
    renderGlow();
}

juce::Rectangle<float> MidiLearnableModifier::controlArea() const
{
    return getLocalBounds().reduced(glowMargin).toFloat();
}

void MidiLearnableModifier::refresh()
{
    const bool nowEnabled = bindings.isEnabled && bindings.isEnabled();
    const bool nowPending = bindings.isPending && bindings.isPending();
    // Makes repeated calls cheap: the blurred image is rendered again only when a state has
    // changed.
    if (nowEnabled == enabled && nowPending == pending)
        return;
    enabled = nowEnabled;
    pending = nowPending;
    // Only a visible decoration takes clicks: with learn mode off the control works as usual.
    setVisible(control != nullptr && control->isVisible() && enabled);
    renderGlow();
    repaint();
}

void MidiLearnableModifier::renderGlow()
{
    if (! enabled || getWidth() <= 0 || getHeight() <= 0)
    {
        // Dropping the image and path keeps a disabled or empty overlay from holding an outdated
        // glow.
        glow = {};
        decoration.clear();
        return;
    }
    juce::Path outline;
    outline.addRoundedRectangle(controlArea(), cornerRadius);
    decoration.clear();
    if (pending)
    {
        juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath(decoration, outline);
    }
    else
    {
        // Dashes of 4 points with gaps of 3 mark a control that can be chosen; the pending one
        // gets a solid, thicker line.
        const float dashes[] = { 4.0f, 3.0f };
        juce::PathStrokeType(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke(decoration, outline, dashes, 2);
    }

    // The image starts fully transparent and matches the overlay in size, so paint() can draw it
    // at the origin.
    glow = juce::Image(juce::Image::ARGB, getWidth(), getHeight(), true);
    juce::Graphics g(glow);
    const auto shadow = pending ? juce::DropShadow(cyan().withAlpha(0.55f), 6, {}) : juce::DropShadow(orange().withAlpha(0.35f), 3, {});
    // The glow lies outside the control: the control itself stays as it is drawn.
    g.excludeClipRegion(controlArea().toNearestInt());
    shadow.drawForPath(g, outline);
}

void MidiLearnableModifier::paint(juce::Graphics& g)
{
    if (! enabled)
        return;
    if (glow.isValid())
        g.drawImageAt(glow, 0, 0);
    g.setColour(pending ? cyan() : orange());
    g.fillPath(decoration);
}

bool MidiLearnableModifier::hitTest(int x, int y)
{
    // The glow margin lets clicks through, so neighbouring controls under it stay usable.
    return enabled && controlArea().contains(static_cast<float>(x), static_cast<float>(y));
}

void MidiLearnableModifier::mouseDown(const juce::MouseEvent&)
{
    if (enabled && bindings.select)
        bindings.select();
}

void MidiLearnableModifier::componentMovedOrResized(juce::Component&, bool, bool)
{
    // A plain move renders the glow again as well, since position and size are followed by the
    // same path.
    followControlBounds();
}

void MidiLearnableModifier::componentParentHierarchyChanged(juce::Component&)
{
    attach();
}

void MidiLearnableModifier::componentVisibilityChanged(juce::Component&)
{
    followControlBounds();
}

void MidiLearnableModifier::componentBeingDeleted(juce::Component&)
{
    // The destructor and followControlBounds() test for null, so clearing the pointer keeps them
    // from using the deleted control if the overlay outlives it.
    control = nullptr;
    setVisible(false);
}

} // namespace tavo
