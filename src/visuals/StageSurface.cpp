/*
 * Turns the layers a subclass supplies into pixels, either through an OpenGL context on its render
 * thread or by compositing in software during paint(). advanceFrame() runs on the message thread,
 * takes the layers from layersForFrame(), drops them when they would look the same as before, and
 * otherwise leaves a numbered frame in frameToDraw for renderOpenGL() or paint() to copy under
 * frameLock. The render thread only flags its failures; the next advanceFrame() reads the flag and
 * switches the surface to software for the rest of its life.
 */
#include "visuals/StageSurface.h"

#include "visuals/StageCompositor.h"

#include <iostream>

namespace tavo {

namespace {
// How long a showing gpu surface waits for its OpenGL context before it draws in software instead.
constexpr double contextWaitSeconds = 3.0;

double realSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}
} // namespace

namespace {
// What the OpenGL here turned out to be, once a surface of the automatic path has made a context.
enum class OpenGLKind
{
    unknown,
    hardware,
    softwareRasterizer,
};
// Shared by all surfaces in the process: written on a render thread and read on the message
// thread, hence atomic. Once it says softwareRasterizer, later automatic surfaces start in
// software without making a context first.
std::atomic<OpenGLKind> openGLKind { OpenGLKind::unknown };

StageSurface::RenderPath startingPath(StageSurface::RenderPath requested)
{
    if (requested != StageSurface::RenderPath::automatic)
        return requested;
    // An unknown kind counts as gpu, so the first automatic surface makes a context and finds out.
    return openGLKind.load() == OpenGLKind::softwareRasterizer ? StageSurface::RenderPath::software
                                                               : StageSurface::RenderPath::gpu;
}

// Mesa's software rasterizers name themselves in GL_RENDERER.
bool isSoftwareRasterizer(const juce::String& renderer)
{
    return renderer.containsIgnoreCase("llvmpipe") || renderer.containsIgnoreCase("softpipe")
           || renderer.containsIgnoreCase("swrast") || renderer.containsIgnoreCase("software rasterizer");
}
} // namespace

StageSurface::StageSurface(RenderPath requested)
    : requestedPath(requested), path(startingPath(requested))
{
    setInterceptsMouseClicks(false, false);
    // A hosted surface leaves vblank and context null, so nothing here drives it: its host has to
    // ask for the layers.
    if (requested == RenderPath::hosted)
        return;
    setOpaque(true);
    vblank = std::make_unique<juce::VBlankAttachment>(this, [this] {
        if (isShowing())
            advanceFrame();
    });
    if (path.load() == RenderPath::gpu)
    {
        // The renderer is set before attachTo(), since attaching starts the rendering. With
        // continuous repainting off, a new frame is drawn on triggerRepaint() rather than in a
        // loop.
        context = std::make_unique<juce::OpenGLContext>();
        context->setRenderer(this);
        context->setComponentPaintingEnabled(false);
        context->setContinuousRepainting(false);
        context->attachTo(*this);
    }
}

StageSurface::~StageSurface()
{
    stopDrawing();
}

void StageSurface::stopDrawing()
{
    // The refresh stops first, so it cannot prepare another frame while the render thread is being
    // shut down.
    vblank.reset();
    if (context != nullptr)
        context->detach(); // waits for the render thread to finish its frame and leave this surface
}

void StageSurface::fallBackToSoftware(const juce::String& reason)
{
    if (path.load() != RenderPath::gpu)
        return;
    std::cout << "Stage drawn in software: " << reason << std::endl;
    if (context != nullptr)
        context->detach();
    // The context goes only after detach() has let openGLContextClosing() release the renderer's
    // resources. frameToDraw keeps the last prepared frame, so the repaint below has content at
    // once.
    context.reset();
    path = RenderPath::software;
    lastPrepared = {};
    repaint();
}

bool StageSurface::sameFrame(const StageLayers& a, const StageLayers& b)
{
    // The blend mode counts only from two layers up, because a single layer has nothing to blend
    // with.
    if (a.layers.size() != b.layers.size() || (a.layers.size() > 1 && a.blendMode != b.blendMode))
        return false;
    for (std::size_t i = 0; i < a.layers.size(); ++i)
        if (a.layers[i].frame != b.layers[i].frame
            || StageCompositor::opacityStep(a.layers[i].opacity) != StageCompositor::opacityStep(b.layers[i].opacity))
            return false;
    return true;
}

void StageSurface::advanceFrame()
{
    const RenderPath current = path.load();
    if (current == RenderPath::hosted)
        return;
    if (current == RenderPath::gpu)
    {
        // The flag is read before the text: glFailure is complete once glFailed is true.
        if (glFailed.load())
        {
            fallBackToSoftware(glFailure);
            return;
        }
        // A negative gpuWaitStartedAt means the wait has not begun. If it begins at 10.0 s, the
        // first call later than 13.0 s falls back; until then frames are still prepared.
        if (! glReady.load() && isShowing())
        {
            if (gpuWaitStartedAt < 0)
                gpuWaitStartedAt = realSeconds();
            else if (realSeconds() - gpuWaitStartedAt > contextWaitSeconds)
            {
                fallBackToSoftware("no OpenGL context could be made");
                return;
            }
        }
    }

    // Asked for even when nothing will be drawn, because the call may move clips and animations
    // on. The serial test lets the first frame through even when it is empty and so equals the
    // default lastPrepared.
    StageLayers next = layersForFrame();
    if (serial > 0 && sameFrame(next, lastPrepared))
        return;
    // The number is given only to frames that differ, so an unchanged stage keeps its serial.
    next.serial = ++serial;
    lastPrepared = next;
    {
        const std::lock_guard lock(frameLock);
        frameToDraw = std::move(next);
    }
    if (current == RenderPath::gpu && context != nullptr)
        context->triggerRepaint();
    else
        repaint();
}

void StageSurface::advanceFrameSoon()
{
    // exchange() returns the old value: the first request goes on to post, and later ones stop
    // here until the posted call clears the flag.
    if (std::exchange(frameSoonRequested, true))
        return;
    juce::MessageManager::callAsync([surface = juce::Component::SafePointer<StageSurface>(this)] {
        if (surface == nullptr)
            return;
        // Cleared before preparing, so a request made from within layersForFrame() posts a new
        // call instead of being lost.
        surface->frameSoonRequested = false;
        surface->advanceFrame();
        surface->paintPendingNow();
    });
}

void StageSurface::paintPendingNow()
{
    // The window otherwise paints at its next display refresh, up to a whole frame after the note.
    if (path.load() != RenderPath::software || ! isShowing())
        return;
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

void StageSurface::captureFrame(std::uint64_t minimumSerial, FrameCapture callback)
{
    {
        const std::lock_guard lock(captureLock);
        // There is room for one request: a newer one replaces one that has not been delivered.
        capture = std::make_pair(minimumSerial, std::move(callback));
    }
    if (path.load() == RenderPath::gpu && context != nullptr)
        context->triggerRepaint();
    else
        repaint();
}

void StageSurface::deliverCapture(const StageLayers& frame, const std::function<juce::Image()>& pixels)
{
    FrameCapture callback;
    {
        const std::lock_guard lock(captureLock);
        // With a minimum of 5, frame 4 leaves the request waiting, and frame 5 or a later one
        // takes it.
        if (! capture.has_value() || frame.serial < capture->first)
            return;
        // Taken out under the lock but called after it is released, so the callback may itself
        // call captureFrame(). The pixels are fetched only when a callback wants them.
        callback = std::move(capture->second);
        capture.reset();
    }
    if (callback)
        callback(pixels(), frame.serial);
}

// The scale the OpenGL context draws at: that of the display its window is on. The context's own rendering scale
// belongs to its render thread and holds only while it renders.
double StageSurface::displayScale() const
{
    const auto* top = getTopLevelComponent();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(top->getScreenBounds());
    return display != nullptr ? display->scale : 1.0;
}

void StageSurface::resized()
{
    // The render thread needs the size in physical pixels: 640 by 360 at scale 1.5 gives 960 by
    // 540. The software path ignores these values and takes its scale from the graphics context in
    // paint().
    const double scale = context != nullptr ? std::max(1.0, displayScale()) : 1.0;
    pixelWidth = juce::roundToInt(getWidth() * scale);
    pixelHeight = juce::roundToInt(getHeight() * scale);
    lastPrepared = {}; // the next frame is drawn at the new size whatever it shows
    if (path.load() == RenderPath::gpu && context != nullptr)
        context->triggerRepaint();
    else
        repaint();
}

void StageSurface::paint(juce::Graphics& g)
{
    if (path.load() != RenderPath::software)
        return;
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    if (serial == 0)
        advanceFrame(); // painted before any display refresh (a snapshot): prepare the first frame now

    StageLayers frame;
    {
        const std::lock_guard lock(frameLock);
        frame = frameToDraw;
    }
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int width = std::max(1, juce::roundToInt(getWidth() * scale));
    const int height = std::max(1, juce::roundToInt(getHeight() * scale));
    // The image is reused between paints and made anew only when the size in pixels changes.
    if (softwareImage.getWidth() != width || softwareImage.getHeight() != height)
        softwareImage = juce::Image(juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    StageCompositor::composite(frame, softwareImage);
    g.drawImage(softwareImage, getLocalBounds().toFloat());
    ++drawn;
    drawnSerial = frame.serial;
    // A copy is handed out because the next paint composites into the same image.
    deliverCapture(frame, [this] { return softwareImage.createCopy(); });
}

void StageSurface::newOpenGLContextCreated()
{
    // Runs on the render thread. A null name becomes an empty string, which matches no rasterizer
    // and so counts as hardware.
    const auto* name = reinterpret_cast<const char*>(juce::gl::glGetString(juce::gl::GL_RENDERER));
    const juce::String renderer = name != nullptr ? juce::String(name) : juce::String();
    const bool softwareRasterizer = isSoftwareRasterizer(renderer);
    openGLKind = softwareRasterizer ? OpenGLKind::softwareRasterizer : OpenGLKind::hardware;
    // Only the automatic path turns a software rasterizer down; a surface asked for gpu explicitly
    // goes on and builds its shader.
    if (requestedPath == RenderPath::automatic && softwareRasterizer)
    {
        glFailure = "the only OpenGL here is a software rasterizer (" + renderer + ")";
        glFailed = true;
        return;
    }
    juce::String failure;
    if (glRenderer.create(failure))
    {
        glReady = true;
        return;
    }
    glFailure = "the stage shader did not build (" + failure.trim() + ")";
    glFailed = true;
}

void StageSurface::renderOpenGL()
{
    if (! glReady.load())
        return;
    StageLayers frame;
    {
        // The lock covers only the copy, so a slow draw does not hold up advanceFrame() on the
        // message thread.
        const std::lock_guard lock(frameLock);
        frame = frameToDraw;
    }
    const int width = pixelWidth.load();
    const int height = pixelHeight.load();
    glRenderer.render(frame, width, height);
    ++drawn;
    drawnSerial = frame.serial;
    deliverCapture(frame, [width, height] { return StageGLRenderer::readPixels(width, height); });
}

void StageSurface::openGLContextClosing()
{
    // The context is still current here, which releasing its resources needs. Clearing glReady
    // keeps renderOpenGL() idle until a new context has built the shader again.
    glRenderer.release();
    glReady = false;
}

} // namespace tavo
