#pragma once

#include "model/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// The application's logo in a fixed 110 × 42 box, placed by the main window's header: the picture
// "tavostage.png" from the application's resource folder, scaled to fit without distortion (letterboxed),
// or the text "TAVO" when the picture is missing or unreadable. The picture is read when the logo is made
// (and on reload()), never while painting.
// Thread: message thread only.
class TavoLogo final : public juce::Component
{
public:
    static constexpr int width = 110;
    static constexpr int height = 42;
    static constexpr const char* resourceName = "tavostage.png";

    explicit TavoLogo(Language language, juce::File resourceFolder = defaultResourceFolder());

    // The "resources" folder beside the Tavo executable.
    static juce::File defaultResourceFolder();

    // Reads the picture again (after the resource changed).
    void reload();

    bool showsPicture() const { return picture.isValid(); }
    // Where the picture is drawn in the component (empty when the text is shown).
    juce::Rectangle<float> pictureBounds() const;

    void paint(juce::Graphics&) override;

private:
    [[maybe_unused]] Language language; // the drawing does not depend on it
    juce::File resourceFolder;
    juce::Image picture;
};

} // namespace tavo
