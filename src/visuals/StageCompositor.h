#pragma once

#include "visuals/StageLayers.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace tavo {

// The stage's compositing arithmetic, in software: what the GPU path does with OpenGL blend functions, the
// same formulas applied pixel by pixel. It is the reference the GPU path is tested against and the path
// used where no OpenGL context can be made.
//
// Colours are the 8-bit sRGB-encoded values of the frames, blended as they are (no conversion to linear
// light), the way the desktop compositors blend layers. With the layer colour S (a frame's premultiplied
// colour, or black outside its picture), the colour below D, and the layer's opacity a, all 0 to 1:
//   first layer (normal over black)  a·S
//   normal                           a·S + (1 − a)·D
//   multiply                         a·S·D + (1 − a)·D
//   screen                           a·S + (1 − a·S)·D
//   plusLighter                      min(1, a·S + D)
// A picture is fitted into the stage keeping its proportions and centred (fitRect); inside that rectangle it
// is sampled bilinearly at pixel centres with clamped edges, outside it the layer is black. A large stage is
// drawn in bands of rows on a few worker threads of its own, the caller drawing one band.
// Thread: any; pure functions of their arguments.
class StageCompositor
{
public:
    // The rectangle a picture of the given size fills when fitted into the stage, in whole pixels.
    static juce::Rectangle<int> fitRect(int pictureWidth, int pictureHeight, int stageWidth, int stageHeight);

    // Draws the layers into the stage image (ARGB, opaque afterwards) over its whole size.
    static void composite(const StageLayers& stage, juce::Image& target);

    // One channel of one pixel, 8-bit values: below, layer colour, opacity as 0 to 255.
    static std::uint8_t blend(VisualBlendMode mode, bool firstLayer, std::uint8_t below, std::uint8_t layer,
                              std::uint8_t opacity);

    // An opacity 0 to 1 as the 0 to 255 steps both paths use.
    static std::uint8_t opacityStep(float opacity);
};

} // namespace tavo
