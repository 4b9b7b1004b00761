/*
 * Supplies the shared colours and fonts and paints the standard widgets with them. Text sizes go
 * through one path: font() and monoFont() take a base font from a cache filled on first use and
 * resize a copy of it. The constructor writes the palette into the look and feel's colour table,
 * and the editor and alert drawing read it back through findColour, so a colour set on a single
 * component still wins over the palette.
 */
#include "controls/TavoLookAndFeel.h"

#include "controls/TavoIcons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace tavo {

namespace {

// Must equal the number of Weight values: baseFont uses it both to size its cache and as the
// offset of the monospaced half. With a sixth weight and this left at 5, the heaviest sans font
// would share a slot with the lightest monospaced one.
constexpr int weightCount = 5;

// The names have to match the installed styles letter for letter, including the space in "Semi
// Bold", because baseFont looks them up with a case-sensitive search.
const char* interStyle(TavoLookAndFeel::Weight weight)
{
    switch (weight)
    {
    case TavoLookAndFeel::Weight::regular: return "Regular";
    case TavoLookAndFeel::Weight::medium: return "Medium";
    case TavoLookAndFeel::Weight::semibold: return "Semi Bold";
    case TavoLookAndFeel::Weight::bold: return "Bold";
    case TavoLookAndFeel::Weight::black: return "Black";
    }
    // Reached just for a value outside the enum; the switch has no default so that a compiler can
    // warn when a new weight is not handled.
    return "Regular";
}

// The monospaced face has two weights: anything from semibold up is drawn bold.
const char* monoStyle(TavoLookAndFeel::Weight weight)
{
    // Relies on Weight being declared from light to heavy. Medium therefore gives "Book", the
    // face's normal style.
    return weight >= TavoLookAndFeel::Weight::semibold ? "Bold" : "Book";
}

bool familyInstalled(const juce::String& family)
{
    // Listing the typefaces is slow, so it happens once per run; a font installed while the
    // application runs is not noticed until the next start.
    static const juce::StringArray names = juce::Font::findAllTypefaceNames();
    return names.contains(family);
}

// One base font per family and weight, made once; sizes are derived from it.
juce::Font baseFont(bool mono, TavoLookAndFeel::Weight weight)
{
    static std::array<std::optional<juce::Font>, weightCount * 2> cache;
    // Sans fonts take slots 0 to 4 and monospaced ones 5 to 9: sans black is 4, mono regular is 0
    // + 5 = 5, mono bold is 3 + 5 = 8.
    auto& slot = cache[static_cast<size_t>(weight) + (mono ? weightCount : 0)];
    if (! slot)
    {
        const juce::String family = mono ? TavoLookAndFeel::monoFamily : TavoLookAndFeel::sansFamily;
        const juce::String style = mono ? monoStyle(weight) : interStyle(weight);
        // Three choices in falling order: the exact style, the family in plain or bold, then
        // JUCE's default face in plain or bold. In the last two, medium turns plain and semibold
        // turns bold. The height of 12 is provisional, since font() and monoFont() replace it.
        if (familyInstalled(family) && juce::Font::findAllTypefaceStyles(family).contains(style))
            slot = juce::Font(family, style, 12.0f);
        else if (familyInstalled(family))
            slot = juce::Font(family, 12.0f, weight >= TavoLookAndFeel::Weight::semibold ? juce::Font::bold
                                                                                           : juce::Font::plain);
        else
            slot = juce::Font(mono ? juce::Font::getDefaultMonospacedFontName() : juce::Font::getDefaultSansSerifFontName(),
                              12.0f, weight >= TavoLookAndFeel::Weight::semibold ? juce::Font::bold : juce::Font::plain);
    }
    // Returned by value, so a caller that resizes its font leaves the cached one as it was.
    return *slot;
}

// The alert's symbol: a warning triangle, or an "i" (or "?") in a circle.
void drawAlertIcon(juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<float> area)
{
    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        TavoIcons::draw(g, TavoIcons::Icon::warning, area, area.getHeight(), TavoLookAndFeel::standardYellow(),
                        TavoLookAndFeel::Weight::bold);
        return;
    }
    // The inset leaves room for the stroke, which is centred on the outline. For a 36-point icon
    // the inset is 2.16 and half the stroke 1.26, so the ring stays inside the area.
    const auto circle = area.reduced(area.getHeight() * 0.06f);
    g.setColour(TavoLookAndFeel::secondary());
    g.drawEllipse(circle, area.getHeight() * 0.07f);
    g.setFont(TavoLookAndFeel::font(area.getHeight() * 0.55f, TavoLookAndFeel::Weight::bold));
    g.drawText(type == juce::MessageBoxIconType::InfoIcon ? "i" : "?", circle, juce::Justification::centred, false);
}

} // namespace

TavoLookAndFeel::TavoLookAndFeel()
{
    // Text drawn with JUCE's default sans-serif font then also appears in Inter. Without Inter the
    // default name is left alone, so JUCE picks its usual face.
    if (hasInterTypeface())
        setDefaultSansSerifTypefaceName(sansFamily);

    // The scheme's colours are positional; the last three are highlighted text, highlighted fill
    // and menu text. Setting a scheme resets JUCE's widget colours from it, so the setColour calls
    // below must come after it or they would be overwritten.
    setColourScheme({ grey(20),  // window background
                      grey(28),  // widget background
                      grey(30),  // menu background
                      grey(60),  // outline
                      grey(230), // default text
                      accent(),  // default fill
                      juce::Colours::white,
                      accent().withAlpha(0.75f),
                      grey(230) });

    setColour(juce::ResizableWindow::backgroundColourId, grey(20));
    setColour(juce::DocumentWindow::textColourId, grey(200));
    setColour(juce::TextButton::buttonColourId, grey(45));
    setColour(juce::TextButton::buttonOnColourId, accent());
    setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    setColour(juce::TextEditor::backgroundColourId, grey(16));
    setColour(juce::TextEditor::outlineColourId, grey(62));
    setColour(juce::TextEditor::focusedOutlineColourId, grey(90));
    setColour(juce::TextEditor::textColourId, juce::Colours::white);
    setColour(juce::TextEditor::highlightColourId, secondary().withAlpha(0.35f));
    setColour(juce::CaretComponent::caretColourId, secondary());
    setColour(juce::Label::textColourId, grey(220));
    setColour(juce::PopupMenu::backgroundColourId, grey(30));
    setColour(juce::PopupMenu::textColourId, grey(230));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, accent().withAlpha(0.8f));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour(juce::ScrollBar::thumbColourId, grey(80));
    setColour(juce::TooltipWindow::backgroundColourId, grey(36));
    setColour(juce::TooltipWindow::textColourId, grey(230));
    setColour(juce::TooltipWindow::outlineColourId, grey(70));
    setColour(juce::ListBox::backgroundColourId, grey(20));
    setColour(juce::AlertWindow::backgroundColourId, grey(30));
    setColour(juce::AlertWindow::textColourId, grey(230));
    setColour(juce::AlertWindow::outlineColourId, grey(60));
}

juce::Colour TavoLookAndFeel::grey(int level)
{
    // Clamped before narrowing to 8 bits: a level of 300 gives 255, where a bare cast would wrap
    // round to 44.
    const auto v = static_cast<juce::uint8>(std::clamp(level, 0, 255));
    return juce::Colour(v, v, v);
}

juce::Colour TavoLookAndFeel::rgb(int red, int green, int blue)
{
    const auto c = [](int v) { return static_cast<juce::uint8>(std::clamp(v, 0, 255)); };
    return juce::Colour(c(red), c(green), c(blue));
}

juce::Colour TavoLookAndFeel::fromFloats(float red, float green, float blue)
{
    // NaN reads as 0, like any other value outside 0…1 is clamped.
    const auto c = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
    return juce::Colour::fromFloatRGBA(c(red), c(green), c(blue), 1.0f);
}

juce::Colour TavoLookAndFeel::standardRed()
{
    return rgb(255, 69, 58);
}

juce::Colour TavoLookAndFeel::standardGreen()
{
    return rgb(48, 209, 88);
}

juce::Colour TavoLookAndFeel::standardYellow()
{
    return rgb(255, 214, 10);
}

juce::Colour TavoLookAndFeel::standardGrey()
{
    return rgb(142, 142, 147);
}

juce::Colour TavoLookAndFeel::accent()
{
    // In 8 bits this is (255, 85, 0).
    return juce::Colour::fromFloatRGBA(1.0f, 1.0f / 3.0f, 0.0f, 1.0f);
}

juce::Colour TavoLookAndFeel::secondary()
{
    return rgb(0, 194, 194);
}

juce::Font TavoLookAndFeel::font(float points, Weight weight)
{
    // withPointHeight sets the em square. JUCE's plain font height spans ascent plus descent, so
    // the same number given there would draw smaller letters.
    return baseFont(false, weight).withPointHeight(points);
}

juce::Font TavoLookAndFeel::monoFont(float points, Weight weight)
{
    return baseFont(true, weight).withPointHeight(points);
}

bool TavoLookAndFeel::hasInterTypeface()
{
    return familyInstalled(sansFamily);
}

void TavoLookAndFeel::drawFittedLine(juce::Graphics& g, const juce::String& text, juce::Font font,
                                     juce::Rectangle<float> area, juce::Justification justification,
                                     float minimumScale)
{
    const float width = font.getStringWidthFloat(text);
    // Text 200 wide in an area of 150 is scaled by 0.75. With a minimumScale of 0.8 it stops at
    // 0.8, is still 160 wide, and drawText ends it with an ellipsis. Text that fits is never
    // enlarged, and the font is a copy, so the caller's stays unchanged.
    if (width > area.getWidth() && width > 0.0f)
        font.setHeight(font.getHeight() * std::max(minimumScale, area.getWidth() / width));
    g.setFont(font);
    g.drawText(text, area, justification, true);
}

void TavoLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                           bool highlighted, bool down)
{
    auto bounds = button.getLocalBounds().toFloat().reduced(0.5f);
    auto colour = background.withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    // Pressed is tested first because a pressed button is normally under the mouse as well, and
    // the stronger tint should show.
    if (down)
        colour = colour.brighter(0.25f);
    else if (highlighted)
        colour = colour.brighter(0.12f);
    g.setColour(colour);
    g.fillRoundedRectangle(bounds, 3.0f);
}

juce::Font TavoLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    // The size grows with the button until it reaches 11 at a height of 20; a button 16 high gets
    // 8.8.
    return font(std::min(11.0f, static_cast<float>(buttonHeight) * 0.55f), Weight::bold);
}

juce::Font TavoLookAndFeel::getPopupMenuFont()
{
    return font(12.0f);
}

juce::Component* TavoLookAndFeel::getParentComponentForMenuOptions(const juce::PopupMenu::Options& options)
{
    if (auto* parent = options.getParentComponent())
        return parent; // a submenu opens where its menu did
    // The cast gives null for a menu opened from something other than a menu bar, or with no
    // target at all.
    if (auto* bar = dynamic_cast<juce::MenuBarComponent*>(options.getTargetComponent()))
        return bar->getTopLevelComponent();
    // With no parent, JUCE opens the menu in a window of its own.
    return nullptr;
}

void TavoLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour(editor.findColour(juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle(juce::Rectangle<int>(width, height).toFloat(), 3.0f);
}

void TavoLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.isEnabled())
        return;
    // Focus held by a child of the editor counts too. A read-only editor keeps the ordinary
    // outline even when focused, as nothing can be typed there.
    const auto colour = editor.hasKeyboardFocus(true) && ! editor.isReadOnly()
                            ? editor.findColour(juce::TextEditor::focusedOutlineColourId)
                            : editor.findColour(juce::TextEditor::outlineColourId);
    g.setColour(colour);
    // The half-pixel inset puts the 1-pixel stroke fully inside the bounds; on the edge itself
    // half of it would be clipped.
    g.drawRoundedRectangle(juce::Rectangle<int>(width, height).toFloat().reduced(0.5f), 3.0f, 1.0f);
}

void TavoLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                   juce::TextLayout& textLayout)
{
    // JUCE lays an alert's text out from 30 points down, beside a column 80 points wide when it has an icon.
    constexpr int iconColumn = 80;
    // This and iconColumn mirror JUCE's own alert layout. The text area passed in is ignored and
    // worked out again below, so a change here moves the text away from where JUCE reserved space.
    constexpr int textTop = 30;
    constexpr float iconSide = 36.0f;
    constexpr float cornerSize = 4.0f;

    const auto bounds = alert.getLocalBounds();
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    // Half of the 2-point stroke falls outside the component and is clipped, which leaves a
    // 1-point frame around the fill that starts 1 point in.
    g.drawRoundedRectangle(bounds.toFloat(), cornerSize, 2.0f);
    const auto inside = bounds.reduced(1);
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(inside.toFloat(), cornerSize);

    int iconSpace = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        iconSpace = iconColumn;
        // Centres the icon in its column: (80 − 36) / 2 = 22 from the inner edge, so x is 23.
        const auto x = static_cast<float>(inside.getX()) + (static_cast<float>(iconColumn) - iconSide) / 2.0f;
        drawAlertIcon(g, alert.getAlertType(), { x, static_cast<float>(textTop), iconSide, iconSide });
    }
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    // The height leaves out the button row and 20 points of spacing, so the layout's area ends
    // above the buttons. Without an icon the text gets the whole inner width.
    textLayout.draw(g, juce::Rectangle<int>(inside.getX() + iconSpace, textTop, inside.getWidth() - iconSpace,
                                            inside.getHeight() - getAlertWindowButtonHeight() - 20)
                           .toFloat());
}

} // namespace tavo
