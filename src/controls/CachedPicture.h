#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <utility>

namespace tavo {

// The look of a drawing that depends on nothing but its size and pixel scale.
struct FixedLook
{
    bool operator==(const FixedLook&) const = default;
};

// A drawing kept as an image at the device's pixel scale, so the software renderer fills its paths once rather
// than at every paint. `Look` holds everything the drawing depends on besides size and pixel scale (colours,
// hover, state, text) and compares with ==; a change of any of them, of the size or of the scale draws it again.
// The image covers the area given from its top-left corner and maps one to one onto the pixels it covers, so
// it draws what the direct drawing would (within a step of rounding per channel).
// Thread: message thread only.
template <typename Look = FixedLook>
class CachedPicture
{
public:
    // Draws the picture over `area`, first drawing it with drawLook(graphics, areaFromOrigin) if anything changed.
    template <typename Draw>
    void draw(juce::Graphics& g, juce::Rectangle<int> area, const Look& look, Draw&& drawLook)
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto& picture = pictureAt(scale, { area.getWidth(), area.getHeight() }, look, std::forward<Draw>(drawLook));
        g.drawImageTransformed(picture, juce::AffineTransform::scale(1.0f / scale)
                                            .translated(static_cast<float>(area.getX()), static_cast<float>(area.getY())));
    }

    // The picture of a drawing `size` points large at the pixel scale, drawn again first if anything changed.
    template <typename Draw>
    const juce::Image& pictureAt(float scale, juce::Point<int> size, const Look& look, Draw&& drawLook)
    {
        if (! image.isValid() || scale != drawnScale || size != drawnSize || ! (look == drawnLook))
        {
            drawnScale = scale;
            drawnSize = size;
            drawnLook = look;
            image = juce::Image(juce::Image::ARGB, std::max(1, juce::roundToInt(static_cast<float>(size.x) * scale)),
                                std::max(1, juce::roundToInt(static_cast<float>(size.y) * scale)), true);
            juce::Graphics pictureGraphics(image);
            pictureGraphics.addTransform(juce::AffineTransform::scale(scale));
            drawLook(pictureGraphics, juce::Rectangle<int>(size.x, size.y));
            ++redraws;
        }
        return image;
    }

    // Drops the image, e.g. when something the look does not capture changed.
    void forget() { image = {}; }

    // How many times the picture was drawn (for tests).
    int redrawCount() const { return redraws; }

private:
    juce::Image image;
    Look drawnLook {};
    juce::Point<int> drawnSize;
    float drawnScale = 0.0f;
    int redraws = 0;
};

} // namespace tavo
