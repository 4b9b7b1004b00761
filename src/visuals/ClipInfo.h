#pragma once

#include <string>

namespace tavo {

// What probing a clip found out, and the size its frames are delivered at.
struct ClipInfo
{
    int sourceWidth = 0;  // coded picture size
    int sourceHeight = 0;
    int width = 0;        // size of the delivered frames: the display size (pixel aspect applied), fitted
    int height = 0;       // into the decoder's bounds when it has any
    double duration = 0;  // seconds, as the container states it (0 when unknown)
    double frameRate = 0; // frames per second, as the stream states it (0 when unknown)
    std::string codecName;
};

} // namespace tavo
