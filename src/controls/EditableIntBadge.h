#pragma once

#include "controls/Binding.h"
#include "controls/CachedPicture.h"
#include "controls/IntBadgeEntry.h"
#include "controls/TavoTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tavo {

// An integer shown in a dark rounded badge (a signed transposition, a note name) that a double click opens
// for typing in place. Return commits: the entry is parsed strictly, clamped to the range and written only
// when it differs from the bound value, then onChanged is called once; Escape closes without a change; a
// rejected or blank entry just closes. Moving the focus away leaves the field open. The badge is `width`
// × 18 points.
// Thread: message thread only.
class EditableIntBadge final : public juce::Component
{
public:
    static constexpr int height = 18;

    EditableIntBadge(Binding<std::int64_t> value, IntBadgeEntry::Range range,
                     std::function<std::string(std::int64_t)> display, float width,
                     std::function<void()> onChanged);
    ~EditableIntBadge() override;

    // The narrowest badge that shows the text whole (with the typing field's indents).
    static float widthToShow(const juce::String& text);

    bool isEditing() const { return editing; }
    juce::String displayedText() const;
    juce::TextEditor& textField() { return field; }

    void beginEditing();
    void commit();
    void cancel();

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&) override;

private:
    struct Look
    {
        bool editing = false;
        juce::String text;
        bool operator==(const Look&) const = default;
    };

    static void drawFace(juce::Graphics& g, juce::Rectangle<int> area, const Look& look);

    Binding<std::int64_t> value;
    const IntBadgeEntry::Range range;
    const std::function<std::string(std::int64_t)> display;
    std::function<void()> onChanged;
    TavoTextEditor field;
    bool editing = false;
    Subscription valueFollow;
    // The face (frame and text) is drawn again only when the text or the editing state changes.
    CachedPicture<Look> face;
};

} // namespace tavo
