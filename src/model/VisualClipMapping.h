#pragma once

#include "model/Uuid.h"
#include "model/VisualTriggerMode.h"

#include <cstdint>
#include <string>
#include <utility>

namespace tavo {

// One note of a visual channel and the video clip it plays. A plain value; the id is never saved.
struct VisualClipMapping
{
    // The id comes first and may be kept by the caller; the overload without one makes a fresh id.
    VisualClipMapping(Uuid id, std::uint8_t note, std::string filePath, VisualTriggerMode triggerMode)
        : id(id), note(note), filePath(std::move(filePath)), triggerMode(triggerMode)
    {
    }

    VisualClipMapping(std::uint8_t note, std::string filePath, VisualTriggerMode triggerMode)
        : VisualClipMapping(Uuid {}, note, std::move(filePath), triggerMode)
    {
    }

    Uuid id;
    std::uint8_t note;
    std::string filePath;
    VisualTriggerMode triggerMode;

    friend bool operator==(const VisualClipMapping&, const VisualClipMapping&) = default;
};

} // namespace tavo
