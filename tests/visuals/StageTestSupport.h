#pragma once

#include "VisualClipFiles.h"

#include "visuals/StageSurface.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace tavo::testing {

struct Rgb
{
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline Rgb pixelAt(const juce::Image& image, int x, int y)
{
    const auto colour = image.getPixelAt(x, y);
    return { colour.getRed(), colour.getGreen(), colour.getBlue() };
}

inline bool within(Rgb actual, Rgb expected, int tolerance)
{
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance
           && std::abs(actual.b - expected.b) <= tolerance;
}

// Clips of one solid colour, stored losslessly, so every decoded pixel is exactly the colour asked for:
// 16:9 (32x18) clips A, B, C and a 4:3 (24x18) clip D, made with the other generated clips.
struct SolidClips
{
    static bool available() { return VisualClipFiles::available(); }
    static std::string path(const std::string& name) { return VisualClipFiles::path("solid-" + name); }

    static constexpr Rgb a { 200, 100, 50 };
    static constexpr Rgb b { 60, 120, 240 };
    static constexpr Rgb c { 128, 200, 90 };
    static constexpr Rgb d { 250, 250, 0 };
};

// How many lines of the output mention the text (other lines, such as the test runner's X error notes, aside).
inline int linesMentioning(const std::string& output, const std::string& text)
{
    int count = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

inline bool hasDisplay()
{
    return std::getenv("DISPLAY") != nullptr;
}

// A hang guard, not a speed check: under ThreadSanitizer on a busy machine the first OpenGL frame on the software
// rasterizer alone has taken longer than 20 s.
constexpr double drawingHangGuardSeconds = 90.0;

// Runs the message loop until the condition holds or the deadline passes.
inline bool runUntil(const std::function<bool()>& condition, double seconds = drawingHangGuardSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

// The pixels of the next frame the surface draws, showing what it shows now.
inline std::optional<juce::Image> nextDrawnFrame(StageSurface& surface, double seconds = drawingHangGuardSeconds)
{
    surface.advanceFrame();
    struct Result
    {
        std::mutex lock;
        std::optional<juce::Image> image;
    };
    auto result = std::make_shared<Result>();
    surface.captureFrame(surface.preparedSerial(), [result](const juce::Image& pixels, std::uint64_t) {
        const std::lock_guard hold(result->lock);
        result->image = pixels.createCopy();
    });
    const bool drawn = runUntil(
        [&] {
            if (surface.renderPath() == StageSurface::RenderPath::software && ! surface.isShowing())
                surface.createComponentSnapshot(surface.getLocalBounds()); // paints, which draws the frame
            const std::lock_guard hold(result->lock);
            return result->image.has_value();
        },
        seconds);
    if (! drawn)
        return std::nullopt;
    const std::lock_guard hold(result->lock);
    return result->image;
}

// A surface of the given size on the desktop (a window of its own), as the projection shows it.
class OnDesktop
{
public:
    OnDesktop(juce::Component& component, int width, int height) : component(component)
    {
        component.setSize(width, height);
        component.setTopLeftPosition(40, 40);
        component.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        component.setVisible(true);
    }
    ~OnDesktop()
    {
        component.setVisible(false);
        component.removeFromDesktop();
    }

private:
    juce::Component& component;
};

} // namespace tavo::testing
