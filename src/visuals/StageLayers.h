#pragma once

#include "model/VisualBlendMode.h"
#include "visuals/ClipFrame.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavo {

// One layer of the stage for one display frame: a picture shown aspect-fit on black over the whole stage,
// and the layer's opacity. A layer without a frame (a clip not decoded yet, or one that cannot be played)
// is black all over; like the black bars around a picture, that black takes part in the blend.
struct StageLayer
{
    std::shared_ptr<const ClipFrame> frame;
    float opacity = 1.0f; // 0 to 1
};

// What the stage shows in one display frame: layers bottom to top, the first drawn normally over black and
// every later one blended onto what lies below with `blendMode`. A plain value, handed whole from the
// message thread to whichever thread draws it; the frames' pixels stay untouched while it is held.
struct StageLayers
{
    std::vector<StageLayer> layers;
    VisualBlendMode blendMode = VisualBlendMode::normal;
    std::uint64_t serial = 0; // counts the frames a surface prepared, so a drawn frame can be traced to its note
};

} // namespace tavo
