#pragma once

#include "model/Observable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tavo {

// The MIDI Learn decoration every learnable control wears. It lies over its control (in the control's
// parent, always in front) and, while learn mode is on, draws an orange dashed outline with a faint orange
// glow, or, for the control whose target is pending, a solid cyan outline with a stronger cyan glow; with
// learn mode off it draws nothing. While learn mode is on it is also the control's learn target: a click on
// the control's area selects the control for MIDI Learn instead of operating it. The decoration never
// changes the control's size or place: the outline is drawn over the control's edge, the glow outside it.
// It knows nothing of the song control: the owner hands it closures (is learn mode on, is this control's
// target pending, select this control's target) and calls refresh() when either answer may have changed
// (or lets refreshOnChangesOf() do it). It is a child of the control's parent: a parent that lays out every
// child it has must leave it alone (it places itself).
// Thread: message thread only.
class MidiLearnableModifier final : public juce::Component, private juce::ComponentListener
{
public:
    struct Bindings
    {
        std::function<bool()> isEnabled; // learn mode is on
        std::function<bool()> isPending; // this control's target is the pending one
        std::function<void()> select;    // make this control's target the pending one
    };

    static constexpr int glowMargin = 8; // room for the glow around the control

    MidiLearnableModifier(juce::Component& control, Bindings bindings);
    ~MidiLearnableModifier() override;

    // Reads the two states again and redraws when they changed.
    void refresh();

    // Refreshes after every published change of the property (an Observable or a Signal's owner).
    template <typename Property>
    void refreshOnChangesOf(Property& property)
    {
        follows.push_back(property.subscribe([this](const auto&...) { refresh(); }));
    }

    bool showsOutline() const { return enabled; }
    bool showsPending() const { return enabled && pending; }

    void paint(juce::Graphics&) override;
    bool hitTest(int x, int y) override;
    void mouseDown(const juce::MouseEvent&) override;

private:
    void attach();
    void followControlBounds();
    juce::Rectangle<float> controlArea() const;
    void renderGlow();
    void componentMovedOrResized(juce::Component&, bool moved, bool resized) override;
    void componentParentHierarchyChanged(juce::Component&) override;
    void componentVisibilityChanged(juce::Component&) override;
    void componentBeingDeleted(juce::Component&) override;

    juce::Component* control;
    Bindings bindings;
    bool enabled = false;
    bool pending = false;
    // The outline and glow of the current state and size, made when either changes, never while painting.
    juce::Path decoration;
    juce::Image glow;
    std::vector<Subscription> follows;
};

} // namespace tavo
