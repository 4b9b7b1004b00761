#include "visuals/StageCompositor.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tavo {

namespace {

// x / 255 rounded to nearest, for 0 <= x <= 65025. Kept in 16 bits, so that the compiler blends a row
// eight or sixteen channels at a time.
inline std::uint16_t div255(unsigned x)
{
    const auto y = static_cast<std::uint16_t>(x + 128);
    return static_cast<std::uint16_t>((y + (y >> 8)) >> 8);
}

enum class Rule
{
    first,
    normal,
    multiply,
    screen,
    plusLighter,
};

Rule ruleFor(VisualBlendMode mode, bool firstLayer)
{
    if (firstLayer)
        return Rule::first;
    switch (mode)
    {
        case VisualBlendMode::multiply:    return Rule::multiply;
        case VisualBlendMode::screen:      return Rule::screen;
        case VisualBlendMode::plusLighter: return Rule::plusLighter;
        case VisualBlendMode::normal:      return Rule::normal;
    }
    return Rule::normal;
}

// One channel: d below, s the layer's (premultiplied over black), a the layer's opacity, all 0 to 255. The
// layer is weighted by its opacity first (s·a/255), then blended; with a full opacity that weighting is exact.
template <Rule rule>
inline std::uint8_t blendChannel(std::uint16_t d, std::uint16_t s, std::uint16_t a)
{
    if constexpr (rule == Rule::first)
        return static_cast<std::uint8_t>(div255(s * a));
    else if constexpr (rule == Rule::normal)
        return static_cast<std::uint8_t>(div255(s * a + d * (255 - a)));
    else if constexpr (rule == Rule::multiply)
        return static_cast<std::uint8_t>(div255(d * (255 - div255(a * (255 - s)))));
    else if constexpr (rule == Rule::screen)
        return static_cast<std::uint8_t>(d + div255(div255(s * a) * (255 - d)));
    else
        return static_cast<std::uint8_t>(std::min(255, d + div255(s * a)));
}

// The stage stays opaque: a blended run gets its alpha back (the rows blend alpha along with the colours).
void makeOpaque(std::uint8_t* target, int count)
{
    for (int i = 0; i < count; ++i)
        target[i * 4 + 3] = 255;
}

// Blends a run of layer pixels (BGRA, colour taken as premultiplied over black) onto the stage row. Every
// byte goes through the same arithmetic, alpha included, so the loop vectorises; alpha is then put back.
template <Rule rule>
void blendRun(std::uint8_t* __restrict target, const std::uint8_t* __restrict layer, int count, unsigned a)
{
    const auto opacity = static_cast<std::uint16_t>(a);
    for (int i = 0; i < count * 4; ++i)
        target[i] = blendChannel<rule>(target[i], layer[i], opacity);
    makeOpaque(target, count);
}

// Blends black onto a run of the stage row: what the layer is outside its picture.
template <Rule rule>
void blendBlackRun(std::uint8_t* __restrict target, int count, unsigned a)
{
    if constexpr (rule == Rule::screen || rule == Rule::plusLighter)
        return; // adding black changes nothing
    const auto opacity = static_cast<std::uint16_t>(a);
    for (int i = 0; i < count * 4; ++i)
        target[i] = blendChannel<rule>(target[i], 0, opacity);
    makeOpaque(target, count);
}

// Where a stage pixel centre falls in a picture, for bilinear sampling: the two source positions and the
// weight of the second in 1/256.
struct Tap
{
    int first;
    int second;
    unsigned weight;
};

std::vector<Tap> taps(int stageLength, int pictureLength)
{
    std::vector<Tap> result(static_cast<std::size_t>(stageLength));
    const double scale = static_cast<double>(pictureLength) / stageLength;
    for (int i = 0; i < stageLength; ++i)
    {
        const double position = std::clamp((i + 0.5) * scale - 0.5, 0.0, static_cast<double>(pictureLength - 1));
        const int first = static_cast<int>(position);
        const int second = std::min(first + 1, pictureLength - 1);
        const auto weight = static_cast<unsigned>(std::lround((position - first) * 256.0));
        result[static_cast<std::size_t>(i)] = weight >= 256 ? Tap { second, second, 0 } : Tap { first, second, weight };
    }
    return result;
}

// One row of a picture scaled to the fitted width.
void sampleRow(const juce::Image::BitmapData& picture, const std::vector<Tap>& columns, const Tap& row,
               std::uint8_t* out)
{
    const std::uint8_t* upper = picture.getLinePointer(row.first);
    const std::uint8_t* lower = picture.getLinePointer(row.second);
    const unsigned wy = row.weight;
    for (const Tap& column : columns)
    {
        const std::uint8_t* a = upper + column.first * picture.pixelStride;
        const std::uint8_t* b = upper + column.second * picture.pixelStride;
        const std::uint8_t* c = lower + column.first * picture.pixelStride;
        const std::uint8_t* d = lower + column.second * picture.pixelStride;
        const unsigned wx = column.weight;
        for (int channel = 0; channel < 4; ++channel)
        {
            const unsigned top = a[channel] * (256 - wx) + b[channel] * wx;
            const unsigned bottom = c[channel] * (256 - wx) + d[channel] * wx;
            out[channel] = static_cast<std::uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
        }
        out += 4;
    }
}

// Draws the layer into the stage rows firstRow to endRow − 1.
template <Rule rule>
void drawLayer(juce::Image::BitmapData& stage, const StageLayer& layer, unsigned a, int firstRow, int endRow)
{
    const int width = stage.width;
    const int height = stage.height;
    if (layer.frame == nullptr || ! layer.frame->image.isValid())
    {
        for (int y = firstRow; y < endRow; ++y)
            blendBlackRun<rule>(stage.getLinePointer(y), width, a);
        return;
    }

    const juce::Image::BitmapData picture(layer.frame->image, juce::Image::BitmapData::readOnly);
    const auto fit = StageCompositor::fitRect(picture.width, picture.height, width, height);
    const bool unscaled = fit.getWidth() == picture.width && fit.getHeight() == picture.height;
    const auto columns = unscaled ? std::vector<Tap> {} : taps(fit.getWidth(), picture.width);
    const auto rows = unscaled ? std::vector<Tap> {} : taps(fit.getHeight(), picture.height);
    std::vector<std::uint8_t> scaled(unscaled ? 0 : static_cast<std::size_t>(fit.getWidth()) * 4);

    for (int y = firstRow; y < endRow; ++y)
    {
        std::uint8_t* line = stage.getLinePointer(y);
        if (y < fit.getY() || y >= fit.getBottom())
        {
            blendBlackRun<rule>(line, width, a);
            continue;
        }
        blendBlackRun<rule>(line, fit.getX(), a);
        blendBlackRun<rule>(line + fit.getRight() * 4, width - fit.getRight(), a);
        const std::uint8_t* source = nullptr;
        if (unscaled)
            source = picture.getLinePointer(y - fit.getY());
        else
        {
            sampleRow(picture, columns, rows[static_cast<std::size_t>(y - fit.getY())], scaled.data());
            source = scaled.data();
        }
        blendRun<rule>(line + fit.getX() * 4, source, fit.getWidth(), a);
    }
}

// A few threads that draw bands of a large stage alongside the caller. One composite at a time uses them.
class BandWorkers
{
public:
    static BandWorkers& shared()
    {
        static BandWorkers workers;
        return workers;
    }

    int threads() const { return static_cast<int>(workers.size()); }

    // Runs work(band) for every band, on the workers and the calling thread; returns when all have run.
    void run(int bands, const std::function<void(int)>& work)
    {
        const std::lock_guard oneAtATime(callers);
        {
            const std::lock_guard lock(mutex);
            job = &work;
            total = bands;
            next = 0;
            finished = 0;
        }
        wake.notify_all();
        takeBands();
        std::unique_lock lock(mutex);
        allDone.wait(lock, [this] { return finished == total; });
        job = nullptr;
    }

private:
    BandWorkers()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned count = std::min(3u, cores > 1 ? cores - 1 : 0u);
        for (unsigned i = 0; i < count; ++i)
            workers.emplace_back([this] { work(); });
    }

    ~BandWorkers()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (auto& worker : workers)
            worker.join();
    }

    void takeBands()
    {
        for (;;)
        {
            int band = 0;
            const std::function<void(int)>* current = nullptr;
            {
                const std::lock_guard lock(mutex);
                if (job == nullptr || next >= total)
                    return;
                band = next++;
                current = job;
            }
            (*current)(band);
            bool last = false;
            {
                const std::lock_guard lock(mutex);
                last = ++finished == total;
            }
            if (last)
                allDone.notify_all();
        }
    }

    void work()
    {
        for (;;)
        {
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || (job != nullptr && next < total); });
                if (stopping)
                    return;
            }
            takeBands();
        }
    }

    std::mutex callers;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable allDone;
    const std::function<void(int)>* job = nullptr;
    int total = 0;
    int next = 0;
    int finished = 0;
    bool stopping = false;
    std::vector<std::thread> workers;
};

// Below this many pixel-layers a stage is drawn on the calling thread alone.
constexpr long long parallelWorkThreshold = 1 << 19;

} // namespace

juce::Rectangle<int> StageCompositor::fitRect(int pictureWidth, int pictureHeight, int stageWidth, int stageHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || stageWidth <= 0 || stageHeight <= 0)
        return {};
    const double scale = std::min(static_cast<double>(stageWidth) / pictureWidth,
                                  static_cast<double>(stageHeight) / pictureHeight);
    const int width = std::clamp(static_cast<int>(std::lround(pictureWidth * scale)), 1, stageWidth);
    const int height = std::clamp(static_cast<int>(std::lround(pictureHeight * scale)), 1, stageHeight);
    return { (stageWidth - width) / 2, (stageHeight - height) / 2, width, height };
}

std::uint8_t StageCompositor::opacityStep(float opacity)
{
    if (! (opacity > 0.0f)) // also NaN
        return 0;
    return static_cast<std::uint8_t>(std::lround(std::min(opacity, 1.0f) * 255.0f));
}

std::uint8_t StageCompositor::blend(VisualBlendMode mode, bool firstLayer, std::uint8_t below, std::uint8_t layer,
                                    std::uint8_t opacity)
{
    switch (ruleFor(mode, firstLayer))
    {
        case Rule::first:       return static_cast<std::uint8_t>(blendChannel<Rule::first>(below, layer, opacity));
        case Rule::normal:      return static_cast<std::uint8_t>(blendChannel<Rule::normal>(below, layer, opacity));
        case Rule::multiply:    return static_cast<std::uint8_t>(blendChannel<Rule::multiply>(below, layer, opacity));
        case Rule::screen:      return static_cast<std::uint8_t>(blendChannel<Rule::screen>(below, layer, opacity));
        case Rule::plusLighter: return static_cast<std::uint8_t>(blendChannel<Rule::plusLighter>(below, layer, opacity));
    }
    return below;
}

void StageCompositor::composite(const StageLayers& stage, juce::Image& target)
{
    if (! target.isValid())
        return;
    juce::Image::BitmapData pixels(target, juce::Image::BitmapData::readWrite);
    if (pixels.pixelStride != 4)
        return; // the stage is always drawn into ARGB images

    // Rows are independent: a large stage is drawn in bands on several threads.
    const long long work = static_cast<long long>(pixels.width) * pixels.height * std::max<std::size_t>(stage.layers.size(), 1);
    const int bands = work >= parallelWorkThreshold ? BandWorkers::shared().threads() + 1 : 1;
    const auto drawBand = [&](int band) {
        const int firstRow = pixels.height * band / bands;
        const int endRow = pixels.height * (band + 1) / bands;
        for (int y = firstRow; y < endRow; ++y)
        {
            std::uint8_t* line = pixels.getLinePointer(y);
            for (int x = 0; x < pixels.width; ++x, line += 4)
            {
                line[0] = line[1] = line[2] = 0;
                line[3] = 255;
            }
        }
        for (std::size_t i = 0; i < stage.layers.size(); ++i)
        {
            const StageLayer& layer = stage.layers[i];
            const unsigned a = opacityStep(layer.opacity);
            switch (ruleFor(stage.blendMode, i == 0))
            {
                case Rule::first:       drawLayer<Rule::first>(pixels, layer, a, firstRow, endRow); break;
                case Rule::normal:      drawLayer<Rule::normal>(pixels, layer, a, firstRow, endRow); break;
                case Rule::multiply:    drawLayer<Rule::multiply>(pixels, layer, a, firstRow, endRow); break;
                case Rule::screen:      drawLayer<Rule::screen>(pixels, layer, a, firstRow, endRow); break;
                case Rule::plusLighter: drawLayer<Rule::plusLighter>(pixels, layer, a, firstRow, endRow); break;
            }
        }
    };
    if (bands == 1)
        drawBand(0);
    else
        BandWorkers::shared().run(bands, drawBand);
}

} // namespace tavo
