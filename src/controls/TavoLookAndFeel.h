#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavo {

// Tavo's look in one place: the shared colours, the fonts (Inter, with DejaVu Sans Mono where digits must
// not move) and the drawing of JUCE's standard widgets in the same dark style. Views draw with these
// helpers rather than their own constants, so every panel looks like one product. Set once as the
// default look and feel for the life of the application (it must outlive every component).
// Thread: message thread only (fonts and typefaces are created lazily and cached).
class TavoLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    enum class Weight
    {
        regular,
        medium,
        semibold,
        bold,
        black,
    };

    static constexpr const char* sansFamily = "Inter";
    static constexpr const char* monoFamily = "DejaVu Sans Mono";

    TavoLookAndFeel();

    // Colours: opaque sRGB. grey(n) has red, green and blue all n/255.
    static juce::Colour grey(int level);
    static juce::Colour rgb(int red, int green, int blue);
    static juce::Colour fromFloats(float red, float green, float blue); // components 0…1, clamped
    static juce::Colour accent();    // orange, (1, 1/3, 0)
    static juce::Colour secondary(); // cyan, (0, 194/255, 194/255)
    // The platform's standard colours in the dark appearance, where a view names one ("red", "green", …).
    static juce::Colour standardRed();    // (255, 69, 58)
    static juce::Colour standardGreen();  // (48, 209, 88)
    static juce::Colour standardYellow(); // (255, 214, 10)
    static juce::Colour standardGrey();   // (142, 142, 147)

    // Text at a size in points (the height of the em square, as the design's sizes mean it).
    // Falls back to JUCE's default sans-serif face when Inter is not installed.
    static juce::Font font(float points, Weight weight = Weight::regular);
    static juce::Font monoFont(float points, Weight weight = Weight::regular);

    // Draws one line of text shrunk down to minimumScale of its size to fit the width, then truncated
    // with an ellipsis: the "one line, minimum scale factor" rule of the compact controls.
    static void drawFittedLine(juce::Graphics& g, const juce::String& text, juce::Font font,
                               juce::Rectangle<float> area, juce::Justification justification,
                               float minimumScale);

    // Whether the Inter face was found (tests check that the install script did its job).
    static bool hasInterTypeface();

    // Standard widgets in Tavo's style.
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& background,
                              bool highlighted, bool down) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    // A menu bar's menus open inside the bar's window rather than in windows of their own: JUCE takes any
    // configure event of a titled window as a drag of its title bar and dismisses a menu window over it, and the
    // window manager configures the window when a press asks it to activate it (JUCE asks on every press), which
    // on a busy machine comes after the menu the press opened.
    juce::Component* getParentComponentForMenuOptions(const juce::PopupMenu::Options& options) override;
    void fillTextEditorBackground(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    // The alert's frame, its icon inside the column JUCE leaves left of the text, and the text.
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
};

} // namespace tavo
