/*
 * Draws the loading overlay from strings, a shadow image and a card outline prepared beforehand,
 * so painting mostly copies and fills. New parameters go through setParameters, which refreshes
 * the strings, remakes the shadow and outline if the card's height changes, and asks for a
 * repaint. A resize remakes them too, because the card is centred in the component. cardHeight and
 * paint stack the same rows with the same gaps, so a change to one needs the same change in the
 * other. A timer redraws the spinner's small area while the overlay is visible.
 */
#include "panels/AudioUnitLoadingModal.h"

#include "controls/TavoLookAndFeel.h"
#include "visuals/LocalizedString.h"

#include <algorithm>

namespace tavo {

namespace {
constexpr float padding = 18.0f;
constexpr float spacing = 12.0f;
constexpr float spinnerSize = 16.0f; // the small control size
constexpr float titlePoints = 13.0f;
constexpr float statusPoints = 10.0f;
constexpr float progressBarHeight = 6.0f;
constexpr float cornerRadius = 6.0f;
constexpr int spinnerFramesPerSecond = 30;

juce::Font titleFont() { return TavoLookAndFeel::font(titlePoints, TavoLookAndFeel::Weight::bold); }
juce::Font statusFont() { return TavoLookAndFeel::font(statusPoints, TavoLookAndFeel::Weight::semibold); }
} // namespace

AudioUnitLoadingModal::AudioUnitLoadingModal()
{
    // The texts are made here because setParameters returns early when it is handed values equal
    // to the defaults, which would otherwise leave both lines blank.
    setInterceptsMouseClicks(true, true);
    title = titleText(current);
    status = statusText(current);
}

AudioUnitLoadingModal::~AudioUnitLoadingModal() = default;

void AudioUnitLoadingModal::setParameters(Parameters parameters)
{
    // Owners may pass the same values repeatedly; equal ones cost neither new strings nor a
    // repaint.
    if (parameters == current)
        return;
    // Compared before current is overwritten. Gaining or losing the progress bar changes the
    // card's height by 18 (bar 6, spacing 12); a new fraction alone leaves the shadow valid.
    const bool resizesCard = parameters.progress.has_value() != current.progress.has_value();
    current = std::move(parameters);
    title = titleText(current);
    status = statusText(current);
    if (resizesCard)
        prepareDrawing();
    repaint();
}

void AudioUnitLoadingModal::prepareDrawing()
{
    constexpr int shadowRadius = 18;
    const auto card = cardBounds();
    // The margin of 36 on each side holds the blur of 18 plus the downward offset of 10, so the
    // shadow is not cut off. Rounding out to whole pixels gives the image an integer origin, which
    // lets paint place it exactly over the card.
    const auto area = card.expanded(shadowRadius * 2).getSmallestIntegerContainer();
    shadowOrigin = area.getPosition().toFloat();
    shadow = juce::Image(juce::Image::ARGB, std::max(1, area.getWidth()), std::max(1, area.getHeight()), true);
    juce::Graphics g(shadow);
    juce::Path cardShape;
    // The shadow is drawn in the image's own coordinates, hence the shift by its origin; cardPath
    // below stays in the overlay's coordinates.
    cardShape.addRoundedRectangle(card - shadowOrigin, cornerRadius);
    juce::DropShadow(juce::Colours::black.withAlpha(0.4f), shadowRadius, { 0, 10 }).drawForPath(g, cardShape);
    cardPath.clear();
    cardPath.addRoundedRectangle(card, cornerRadius);
}

juce::String AudioUnitLoadingModal::titleText(const Parameters& parameters)
{
    if (parameters.message.empty())
        return localizedString(TextKey::loadingAudioUnits, parameters.language);
    // The explicit length means the conversion does not depend on a terminating zero.
    return juce::String::fromUTF8(parameters.message.data(), static_cast<int>(parameters.message.size()));
}

juce::String AudioUnitLoadingModal::statusText(const Parameters& parameters)
{
    if (parameters.totalLoadsCount < 2)
        return localizedString(TextKey::loadingAudioUnits, parameters.language);
    // With 5 loads and 2 remaining this shows "3 / 5"; 7 remaining of 5 would give -2 and shows "0
    // / 5".
    const int done = std::max(parameters.totalLoadsCount - parameters.remainingLoadsCount, 0);
    return juce::String(done) + " / " + juce::String(parameters.totalLoadsCount);
}

float AudioUnitLoadingModal::cardHeight() const
{
    // The first row is as tall as the larger of spinner and title, so a bigger title font makes
    // the card grow instead of overlapping the status line.
    float height = padding + std::max(spinnerSize, titleFont().getHeight()) + spacing + statusFont().getHeight()
                   + padding;
    if (current.progress)
        height += progressBarHeight + spacing;
    return height;
}

juce::Rectangle<float> AudioUnitLoadingModal::cardBounds() const
{
    return juce::Rectangle<float>(static_cast<float>(cardWidth), cardHeight())
        .withCentre(getLocalBounds().toFloat().getCentre());
}

juce::Rectangle<float> AudioUnitLoadingModal::spinnerBounds() const
{
    const auto card = cardBounds().reduced(padding);
    const float rowHeight = std::max(spinnerSize, titleFont().getHeight());
    // Centres the spinner vertically in the title row. Both paint and timerCallback use this
    // rectangle, so the area redrawn follows the spinner.
    return { card.getX(), card.getY() + (rowHeight - spinnerSize) / 2.0f, spinnerSize, spinnerSize };
}

void AudioUnitLoadingModal::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.55f));

    const auto card = cardBounds();
    g.drawImageAt(shadow, static_cast<int>(shadowOrigin.x), static_cast<int>(shadowOrigin.y));
    g.setColour(TavoLookAndFeel::grey(25));
    g.fillPath(cardPath);
    g.setColour(TavoLookAndFeel::grey(70));
    g.strokePath(cardPath, juce::PathStrokeType(1.0f));

    // Each removeFromTop cuts a row off content, so the order of the calls below is the order of
    // the rows on the card.
    auto content = card.reduced(padding);
    const float rowHeight = std::max(spinnerSize, titleFont().getHeight());
    auto titleRow = content.removeFromTop(rowHeight);

    getLookAndFeel().drawSpinningWaitAnimation(g, current.accentColor, static_cast<int>(spinnerBounds().getX()),
                                               static_cast<int>(spinnerBounds().getY()),
                                               static_cast<int>(spinnerSize), static_cast<int>(spinnerSize));
    // The title starts 10 pixels after the spinner; text too long for the rest of the row ends in
    // an ellipsis.
    titleRow.removeFromLeft(spinnerSize + 10.0f);
    g.setColour(juce::Colours::white);
    g.setFont(titleFont());
    g.drawText(title, titleRow, juce::Justification::centredLeft, true);

    if (current.progress)
    {
        content.removeFromTop(spacing);
        const auto bar = content.removeFromTop(progressBarHeight);
        g.setColour(TavoLookAndFeel::grey(60));
        g.fillRoundedRectangle(bar, progressBarHeight / 2.0f);
        // Values outside 0 to 1 are limited so the fill cannot leave its track. The track is 320 -
        // 2 * 18 = 284 wide, so 0.25 fills 71 pixels.
        const float fraction = static_cast<float>(std::clamp(*current.progress, 0.0, 1.0));
        if (fraction > 0.0f)
        {
            g.setColour(current.accentColor);
            g.fillRoundedRectangle(bar.withWidth(bar.getWidth() * fraction), progressBarHeight / 2.0f);
        }
    }

    content.removeFromTop(spacing);
    g.setColour(TavoLookAndFeel::grey(180));
    g.setFont(statusFont());
    g.drawText(status, content.removeFromTop(statusFont().getHeight()), juce::Justification::centredLeft,
               true);
}

void AudioUnitLoadingModal::resized()
{
    prepareDrawing();
}

void AudioUnitLoadingModal::visibilityChanged()
{
    // The indicator spins only while the overlay shows.
    if (isVisible())
        startTimerHz(spinnerFramesPerSecond);
    else
        stopTimer();
}

void AudioUnitLoadingModal::timerCallback()
{
    // The spinner is drawn at truncated integer coordinates with soft edges; the extra pixel
    // around it keeps traces of the previous frame from remaining.
    repaint(spinnerBounds().getSmallestIntegerContainer().expanded(1));
}

} // namespace tavo
