#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavo {

// One decoded video frame, ready to draw: a software ARGB image (premultiplied BGRA in memory, the layout
// both juce::Graphics and an OpenGL BGRA texture upload take) at the decoder's output size.
// A frame is handed out as std::shared_ptr<const ClipFrame> and its pixels stay untouched while any such
// pointer lives; the decoder reuses the frame only after every holder has let go. Keep the pointer, not a
// copy of the image, for as long as the pixels are needed.
struct ClipFrame
{
    juce::Image image;
    double clipTime = 0; // seconds from the clip's first frame
    int index = 0;       // position in the clip, 0 for the first frame
};

} // namespace tavo
