/*
 * Shows a picture loaded from the resource folder, or the name as text when there is none. The
 * constructor loads it through reload(), which can be called again to pick up a changed file, and
 * paint() asks pictureBounds() where it goes.
 */
#include "controls/TavoLogo.h"

#include "controls/TavoLookAndFeel.h"

#include <algorithm>

namespace tavo {

TavoLogo::TavoLogo(Language lang, juce::File folder) : language(lang), resourceFolder(std::move(folder))
{
    reload();
    setSize(width, height);
}

juce::File TavoLogo::defaultResourceFolder()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("resources");
}

void TavoLogo::reload()
{
    const auto file = resourceFolder.getChildFile(resourceName);
    // A file that is absent or can't be decoded leaves an invalid image, which paint() takes as
    // the sign to draw the text.
    picture = file.existsAsFile() ? juce::ImageFileFormat::loadFrom(file) : juce::Image();
    repaint();
}

juce::Rectangle<float> TavoLogo::pictureBounds() const
{
    if (! picture.isValid() || picture.getWidth() <= 0 || picture.getHeight() <= 0)
        return {};
    const auto box = juce::Rectangle<float>(static_cast<float>(width), static_cast<float>(height))
                         .withCentre(getLocalBounds().toFloat().getCentre());
    // The smaller ratio fits the whole picture in the box without distortion: ratios of 0.5 across
    // and 0.8 down give 0.5, leaving equal margins above and below.
    const float scale = std::min(box.getWidth() / static_cast<float>(picture.getWidth()),
                                 box.getHeight() / static_cast<float>(picture.getHeight()));
    return juce::Rectangle<float>(static_cast<float>(picture.getWidth()) * scale,
                                  static_cast<float>(picture.getHeight()) * scale)
        .withCentre(box.getCentre());
}

void TavoLogo::paint(juce::Graphics& g)
{
    if (picture.isValid())
    {
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImage(picture, pictureBounds());
        return;
    }
    g.setColour(juce::Colours::white);
    g.setFont(TavoLookAndFeel::font(16.0f, TavoLookAndFeel::Weight::bold));
    g.drawText("TAVO", getLocalBounds(), juce::Justification::centred, false);
}

} // namespace tavo
