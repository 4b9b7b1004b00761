#pragma once

#include "visuals/StageGLRenderer.h"
#include "visuals/StageLayers.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tavo {

// A view that shows stage layers (StageLayers): at every display refresh it asks layersForFrame() for the
// layers to show and draws them when they differ from the last frame.
//
// Render paths:
//   automatic the gpu path on a graphics card; where the only OpenGL is a software rasterizer (Mesa's
//             llvmpipe and the like), the software path, which composites several times faster there
//   gpu       an OpenGL context of its own (juce_opengl) draws with StageGLRenderer on its render thread;
//             when no context can be made (or its shader does not build) the surface falls back to software
//             and says so in one line
//   software  StageCompositor composites on the message thread into an image the view paints
//   hosted    draws nothing itself: an enclosing surface asks it for its layers and draws them, so a window
//             keeps one OpenGL context however its content changes
// Thread: message thread, except what the OpenGL render thread does inside (the renderer, the frame
// hand-over under a lock, the capture hook).
class StageSurface : public juce::Component, private juce::OpenGLRenderer
{
public:
    enum class RenderPath
    {
        automatic,
        gpu,
        software,
        hosted,
    };

    explicit StageSurface(RenderPath requested);
    ~StageSurface() override;

    // The path in use (gpu or software for a surface that draws itself): a gpu surface may have fallen back.
    RenderPath renderPath() const { return path.load(); }

    // What the surface shows in the frame being prepared. Called once per display frame on the message
    // thread (by the surface itself, or by its host); it may advance clips and animations.
    virtual StageLayers layersForFrame() = 0;

    // Prepares the next frame from layersForFrame() and has it drawn when it differs from the last one. The
    // display refresh calls this; offscreen users (tests, benchmarks) call it themselves.
    void advanceFrame();

    // Prepares a frame as soon as the message thread is free, rather than at the next display refresh: for a
    // change the audience must see at once (a note). Several requests before then make one frame. Drawn in
    // software, the frame is painted then too, not at the next display refresh.
    void advanceFrameSoon();

    // Serial of the last frame prepared with new content (0 before the first).
    std::uint64_t preparedSerial() const { return serial; }
    std::uint64_t drawnFrames() const { return drawn.load(); }
    // Serial of the frame drawn last (0 before the first).
    std::uint64_t lastDrawnSerial() const { return drawnSerial.load(); }

    // Calls back once, on the thread that drew it, with the pixels of the first frame drawn from now on whose
    // serial is at least `minimumSerial`, and has the current frame drawn again. For screenshots and tests.
    using FrameCapture = std::function<void(const juce::Image& pixels, std::uint64_t serial)>;
    void captureFrame(std::uint64_t minimumSerial, FrameCapture callback);

    void paint(juce::Graphics& g) override;
    void resized() override;

protected:
    // Stops the display refresh and the OpenGL render thread. Each subclass calls it first in its destructor:
    // the render thread calls into this object until it has stopped, and must not while the object is taken
    // apart. Safe to call more than once.
    void stopDrawing();

private:
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    void fallBackToSoftware(const juce::String& reason);
    void paintPendingNow();
    double displayScale() const;
    void deliverCapture(const StageLayers& frame, const std::function<juce::Image()>& pixels);
    static bool sameFrame(const StageLayers& a, const StageLayers& b);

    const RenderPath requestedPath;
    std::atomic<RenderPath> path;
    std::uint64_t serial = 0;
    std::atomic<std::uint64_t> drawn { 0 };
    std::atomic<std::uint64_t> drawnSerial { 0 };
    StageLayers lastPrepared;

    std::mutex frameLock; // the frame handed to the render thread
    StageLayers frameToDraw;

    std::mutex captureLock;
    std::optional<std::pair<std::uint64_t, FrameCapture>> capture;

    // software path
    juce::Image softwareImage;

    // gpu path
    std::atomic<int> pixelWidth { 0 };
    std::atomic<int> pixelHeight { 0 };
    std::atomic<bool> glReady { false };
    bool frameSoonRequested = false;
    std::atomic<bool> glFailed { false };
    juce::String glFailure; // written on the render thread before glFailed is set
    double gpuWaitStartedAt = -1;
    StageGLRenderer glRenderer;
    std::unique_ptr<juce::OpenGLContext> context;
    std::unique_ptr<juce::VBlankAttachment> vblank;
};

} // namespace tavo
