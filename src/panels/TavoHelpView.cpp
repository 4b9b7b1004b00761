/*
 * Turns the user guide into a scrolling page. The inner content component collects the texts as
 * blocks once, at construction, then gives them line breaks and positions for a width; painting
 * just draws the stored layouts. A resize drives this: the viewport is sized first, its visible
 * width goes to the layout, and the height that comes back becomes the content's height, which
 * sets how far the page scrolls.
 */
#include "panels/TavoHelpView.h"

#include "controls/TavoLookAndFeel.h"
#include "visuals/LocalizedString.h"
#include "panels/TavoHelpSections.h"

namespace tavo {

namespace {
constexpr float padding = 24.0f;
constexpr float sectionSpacing = 18.0f;
constexpr float headingSpacing = 6.0f;
} // namespace

// The scrolled content: every text laid out for the current width; its height is whatever they take.
class TavoHelpView::Content final : public juce::Component
{
public:
    Content(Language language, juce::Colour accent)
    {
        using Weight = TavoLookAndFeel::Weight;
        const auto add = [this](juce::String text, juce::Font font, juce::Colour colour) {
            blocks.push_back({ std::move(text), std::move(font), colour, {}, {} });
        };
        add(localizedString(TextKey::helpTitle, language),
            TavoLookAndFeel::font(24.0f, Weight::black), juce::Colours::white);
        for (const auto& section : helpSections(language))
        {
            // The views carry a byte count, and the bytes have to be decoded as UTF-8 for letters
            // such as the ó in "canción".
            add(juce::String::fromUTF8(section.heading.data(), static_cast<int>(section.heading.size())),
                TavoLookAndFeel::font(14.0f, Weight::bold), accent);
            add(withThisKeyboardsKeyNames(
                    juce::String::fromUTF8(section.body.data(), static_cast<int>(section.body.size()))),
                TavoLookAndFeel::font(12.0f, Weight::regular), TavoLookAndFeel::grey(220));
        }
    }

    // Lays the texts out for the width; gives back the height they need.
    int layOut(int width)
    {
        // Kept at 1 or more, as a width under 48 would leave nothing between the paddings.
        const float textWidth = std::max(1.0f, static_cast<float>(width) - 2.0f * padding);
        float y = padding;
        for (std::size_t i = 0; i < blocks.size(); ++i)
        {
            auto& block = blocks[i];
            juce::AttributedString text;
            text.append(block.text, block.font, block.colour);
            text.setWordWrap(juce::AttributedString::byWord);
            block.layout.createLayout(text, textWidth);
            // Block 0 is the title; after it headings fall on odd indices and bodies on even ones,
            // so the constructor must add them in pairs.
            const bool isBody = i > 0 && i % 2 == 0;
            const bool isHeading = i > 0 && ! isBody;
            if (isHeading)
                y += sectionSpacing;
            else if (isBody)
                y += headingSpacing;
            // Rounding the height up keeps y whole: a title 29 high ends at 53, so the first
            // heading starts at 71.
            block.bounds = { padding, y, textWidth, std::ceil(block.layout.getHeight()) };
            y = block.bounds.getBottom();
        }
        return static_cast<int>(std::ceil(y + padding));
    }

    void paint(juce::Graphics& g) override
    {
        for (const auto& block : blocks)
            block.layout.draw(g, block.bounds);
    }

    std::vector<Block> blocks;
};

TavoHelpView::TavoHelpView(Language language, juce::Colour accentColor)
    : viewLanguage(language), accent(accentColor), content(std::make_unique<Content>(language, accentColor))
{
    viewport.setScrollBarsShown(true, false);
    // False leaves ownership with the unique_ptr; the viewport must not delete the content.
    viewport.setViewedComponent(content.get(), false);
    addAndMakeVisible(viewport);
    // Comes last because it calls resized(), which needs the content.
    setSize(width, height);
}

// Defined here, where Content is a complete type that unique_ptr can delete.
TavoHelpView::~TavoHelpView() = default;

const std::vector<TavoHelpView::Block>& TavoHelpView::blocks() const
{
    return content->blocks;
}

void TavoHelpView::resized()
{
    viewport.setBounds(getLocalBounds());
    const int contentWidth = viewport.getMaximumVisibleWidth();
    content->setSize(contentWidth, content->layOut(contentWidth));
}

void TavoHelpView::paint(juce::Graphics& g)
{
    g.fillAll(TavoLookAndFeel::grey(24));
}

} // namespace tavo
