#include "visuals/ClipDecoder.h"

#include "visuals/ClipFileInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <utility>

namespace tavo {

namespace {

struct FormatCloser
{
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer
{
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ScalerFreer
{
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg writes its own diagnostics to standard error, several lines for one damaged file; a clip that
// cannot be read is reported by the decoder in one line instead.
void quietenLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

int interruptWhenStopping(void* opaque)
{
    return static_cast<const std::atomic<bool>*>(opaque)->load(std::memory_order_relaxed) ? 1 : 0;
}

bool isStillPicture(const AVStream* stream)
{
    return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

// The demuxer, codec and scaler of one clip's video stream.
class VideoStreamReader
{
public:
    enum class Next
    {
        picture,
        end,
        stopped
    };

    VideoStreamReader(const std::string& path, const ClipDecoder::Options& options, std::atomic<bool>& stopping)
        : path(path), options(options), stopping(stopping)
    {
    }

    // Empty on success, else the reason.
    std::optional<std::string> open()
    {
        format.reset();
        std::string error;
        input = ClipFileInput::open(path, stopping, error);
        if (input == nullptr)
            return error;
        AVFormatContext* raw = avformat_alloc_context();
        if (raw == nullptr)
            return "out of memory";
        raw->interrupt_callback.callback = &interruptWhenStopping;
        raw->interrupt_callback.opaque = &stopping;
        input->serve(*raw);
        if (const int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); result < 0)
            return errorText(result); // the context was freed by the failed open
        format.reset(raw);

        // Probing decodes the start of every stream; a container whose header already describes the picture
        // fully is trusted instead, which brings the first frame out sooner.
        if (!headerDescribesPicture())
            if (const int result = avformat_find_stream_info(format.get(), nullptr); result < 0)
                return "no stream information (" + errorText(result) + ")";

        const AVCodec* decoder = nullptr;
        streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (streamIndex >= 0 && isStillPicture(format->streams[streamIndex]))
            streamIndex = -1;
        if (streamIndex < 0)
        {
            // The best pick may be cover art; any moving picture that has a decoder will do.
            for (unsigned i = 0; i < format->nb_streams && streamIndex < 0; ++i)
            {
                const AVStream* stream = format->streams[i];
                if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || isStillPicture(stream))
                    continue;
                if ((decoder = avcodec_find_decoder(stream->codecpar->codec_id)) != nullptr)
                    streamIndex = static_cast<int>(i);
            }
        }
        if (streamIndex < 0 || decoder == nullptr)
            return "no video stream";

        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        stream = format->streams[streamIndex];

        codec.reset(avcodec_alloc_context3(decoder));
        packet.reset(av_packet_alloc());
        picture.reset(av_frame_alloc());
        if (!codec || !packet || !picture)
            return "out of memory";
        if (const int result = avcodec_parameters_to_context(codec.get(), stream->codecpar); result < 0)
            return errorText(result);
        codec->pkt_timebase = stream->time_base;
        codec->thread_count = std::max(0, options.decoderThreads);
        codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (const int result = avcodec_open2(codec.get(), decoder, nullptr); result < 0)
            return "the " + std::string(decoder->name) + " decoder did not open (" + errorText(result) + ")";
        if (codec->width <= 0 || codec->height <= 0)
            return "no picture size";

        describe(decoder);
        draining = false;
        return std::nullopt;
    }

    const ClipInfo& info() const { return clipInfo; }

    // Settles the size of the delivered frames from the first picture: its display size (the pixel aspect
    // of the container or else of the picture itself applied), fitted into the bounds, never grown.
    void settleOutputSize()
    {
        const AVFrame& source = *picture;
        clipInfo.sourceWidth = source.width;
        clipInfo.sourceHeight = source.height;
        const AVRational aspect = av_guess_sample_aspect_ratio(format.get(), stream, picture.get());
        double displayWidth = source.width;
        if (aspect.num > 0 && aspect.den > 0)
            displayWidth = source.width * av_q2d(aspect);
        const double displayHeight = source.height;
        double scale = 1.0;
        if (options.maxWidth > 0)
            scale = std::min(scale, options.maxWidth / displayWidth);
        if (options.maxHeight > 0)
            scale = std::min(scale, options.maxHeight / displayHeight);
        clipInfo.width = std::max(1, static_cast<int>(std::lround(displayWidth * scale)));
        clipInfo.height = std::max(1, static_cast<int>(std::lround(displayHeight * scale)));
    }

    // Decodes the next picture into picture(); damaged packets are skipped.
    Next next()
    {
        av_frame_unref(picture.get());
        int failuresInARow = 0;
        while (!stopping.load(std::memory_order_relaxed))
        {
            const int received = avcodec_receive_frame(codec.get(), picture.get());
            if (received == 0)
                return Next::picture;
            if (received == AVERROR_EOF)
                return Next::end;
            if (received != AVERROR(EAGAIN))
            {
                if (++failuresInARow > maxFailuresInARow)
                    return Next::end;
                continue;
            }
            if (draining)
                return Next::end;

            const int read = av_read_frame(format.get(), packet.get());
            if (read < 0)
            {
                if (stopping.load(std::memory_order_relaxed))
                    break;
                // The end of the file, or a read error (a cut file): the clip ends with what decoded.
                avcodec_send_packet(codec.get(), nullptr);
                draining = true;
                continue;
            }
            if (packet->stream_index == streamIndex)
            {
                const int sent = avcodec_send_packet(codec.get(), packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN) && ++failuresInARow > maxFailuresInARow)
                {
                    av_packet_unref(packet.get());
                    return Next::end;
                }
            }
            av_packet_unref(packet.get());
        }
        return Next::stopped;
    }

    const AVFrame& lastPicture() const { return *picture; }

    // Seconds of the last picture from the stream's start; unknown without a timestamp.
    std::optional<double> lastPictureTime() const
    {
        const std::int64_t stamp = picture->best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE)
            return std::nullopt;
        const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        return static_cast<double>(stamp - start) * av_q2d(stream->time_base);
    }

    // Back to the clip's first picture: a seek, or opening the file again where the format cannot seek.
    bool rewindToStart()
    {
        const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        if (av_seek_frame(format.get(), streamIndex, start, AVSEEK_FLAG_BACKWARD) >= 0)
        {
            avcodec_flush_buffers(codec.get());
            draining = false;
            return true;
        }
        codec.reset();
        format.reset();
        scaler.reset();
        return !open().has_value();
    }

    // Scales and converts the last picture into the frame's image (premultiplied BGRA).
    void convertInto(ClipFrame& frame)
    {
        const AVFrame& source = *picture;
        const auto sourceFormat = static_cast<AVPixelFormat>(source.format);
        const bool sameSource = scaler && source.width == scaledWidth && source.height == scaledHeight
                                && sourceFormat == scaledFormat;
        if (!sameSource)
        {
            scaler.reset(sws_getContext(source.width, source.height, sourceFormat, clipInfo.width, clipInfo.height,
                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
            scaledWidth = source.width;
            scaledHeight = source.height;
            scaledFormat = sourceFormat;
        }
        SwsContext* const context = scaler.get();
        if (context == nullptr)
            return; // a format the scaler does not take: the frame keeps its last picture

        const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(sourceFormat);
        const bool isYuv = description != nullptr && (description->flags & AV_PIX_FMT_FLAG_RGB) == 0
                           && description->nb_components >= 3;
        if (isYuv)
            applyColourSpace(context, source, sourceFormat, !sameSource);

        juce::Image::BitmapData pixels(frame.image, juce::Image::BitmapData::writeOnly);
        std::uint8_t* const planes[4] { pixels.data, nullptr, nullptr, nullptr };
        const int strides[4] { pixels.lineStride, 0, 0, 0 };
        sws_scale(context, source.data, source.linesize, 0, source.height, planes, strides);

        if (description != nullptr && (description->flags & AV_PIX_FMT_FLAG_ALPHA) != 0)
            premultiply(pixels);
    }

private:
    static constexpr int maxFailuresInARow = 64;

    // QuickTime/MPEG-4 and Matroska headers carry the codec, its setup data, the picture size and the
    // timing; streams that only show up while reading (MPEG-TS and the like) always need probing.
    bool headerDescribesPicture() const
    {
        const std::string demuxer = format->iformat->name;
        if (demuxer.rfind("mov,", 0) != 0 && demuxer.rfind("matroska", 0) != 0)
            return false;
        if ((format->ctx_flags & AVFMTCTX_NOHEADER) != 0)
            return false;
        for (unsigned i = 0; i < format->nb_streams; ++i)
        {
            const AVCodecParameters* parameters = format->streams[i]->codecpar;
            if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && !isStillPicture(format->streams[i])
                && parameters->codec_id != AV_CODEC_ID_NONE && parameters->width > 0 && parameters->height > 0
                && parameters->extradata_size > 0)
                return true;
        }
        return false;
    }

    // What the header and the codec say. The delivered size is settled by the first picture.
    void describe(const AVCodec* decoder)
    {
        clipInfo.sourceWidth = codec->width;
        clipInfo.sourceHeight = codec->height;
        clipInfo.codecName = decoder->name;
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            clipInfo.duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            clipInfo.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
        const AVRational rate = av_guess_frame_rate(format.get(), stream, nullptr);
        if (rate.num > 0 && rate.den > 0)
            clipInfo.frameRate = av_q2d(rate);
    }

    // Untagged pictures follow the usual convention: HD sizes are BT.709, smaller ones BT.601.
    void applyColourSpace(SwsContext* context, const AVFrame& source, AVPixelFormat sourceFormat, bool isNewContext)
    {
        int space = source.colorspace;
        if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RGB || space == AVCOL_SPC_RESERVED)
            space = source.height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
        const bool fullRange = source.color_range == AVCOL_RANGE_JPEG || sourceFormat == AV_PIX_FMT_YUVJ420P
                               || sourceFormat == AV_PIX_FMT_YUVJ422P || sourceFormat == AV_PIX_FMT_YUVJ444P
                               || sourceFormat == AV_PIX_FMT_YUVJ440P || sourceFormat == AV_PIX_FMT_YUVJ411P;
        if (!isNewContext && space == appliedSpace && fullRange == appliedFullRange)
            return;
        const int* coefficients = sws_getCoefficients(space);
        sws_setColorspaceDetails(context, coefficients, fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
        appliedSpace = space;
        appliedFullRange = fullRange;
    }

    static void premultiply(juce::Image::BitmapData& pixels)
    {
        for (int y = 0; y < pixels.height; ++y)
        {
            std::uint8_t* pixel = pixels.getLinePointer(y);
            for (int x = 0; x < pixels.width; ++x, pixel += 4)
            {
                const unsigned alpha = pixel[3];
                if (alpha == 255)
                    continue;
                for (int channel = 0; channel < 3; ++channel)
                    pixel[channel] = static_cast<std::uint8_t>((pixel[channel] * alpha + 127) / 255);
            }
        }
    }

    const std::string& path;
    const ClipDecoder::Options& options;
    std::atomic<bool>& stopping;

    std::unique_ptr<ClipFileInput> input; // outlives the format context that reads it
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    std::unique_ptr<AVPacket, PacketFreer> packet;
    std::unique_ptr<AVFrame, FrameFreer> picture;
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    AVStream* stream = nullptr;
    int streamIndex = -1;
    bool draining = false;
    int scaledWidth = 0;
    int scaledHeight = 0;
    AVPixelFormat scaledFormat = AV_PIX_FMT_NONE;
    int appliedSpace = -1;
    bool appliedFullRange = false;
    ClipInfo clipInfo;
};

// Frames for the decoder to fill: one is reused once nobody else holds it or its image.
class FramePool
{
public:
    FramePool(int width, int height, std::size_t limit) : width(width), height(height), limit(limit) {}

    // A free frame, or a new one. Free frames beyond a couple of spares are let go, so a clip that sits
    // rewound holds little more than its head and its queue.
    std::shared_ptr<ClipFrame> take()
    {
        std::shared_ptr<ClipFrame> found;
        std::size_t spares = 0;
        for (auto it = frames.begin(); it != frames.end();)
        {
            if (it->use_count() != 1 || (*it)->image.getReferenceCount() != 1)
            {
                ++it;
                continue;
            }
            // Pairs with the release of the last other holder, so its reads end before we write.
            std::atomic_thread_fence(std::memory_order_acquire);
            if (!found)
                found = *it++;
            else if (++spares > maxSpares)
                it = frames.erase(it);
            else
                ++it;
        }
        if (found)
            return found;
        auto frame = std::make_shared<ClipFrame>();
        frame->image = juce::Image(juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
        if (frames.size() < limit)
            frames.push_back(frame); // beyond the limit a frame lives only as long as its holders
        return frame;
    }

private:
    static constexpr std::size_t maxSpares = 2;
    const int width;
    const int height;
    const std::size_t limit;
    std::vector<std::shared_ptr<ClipFrame>> frames;
};


} // namespace

ClipDecoder::ClipDecoder(std::string filePath) : ClipDecoder(std::move(filePath), Options {})
{
}

ClipDecoder::ClipDecoder(std::string filePath, Options options)
    : path(std::move(filePath)),
      options(options),
      queue(static_cast<std::size_t>(std::max(options.framesBeyondHead, 1))),
      active(options.active)
{
    quietenLibraryLog();
    threadRunning = true;
    thread = std::thread([this] { run(); });
}

ClipDecoder::~ClipDecoder()
{
    stopping.store(true);
    queue.close();
    std::thread ending;
    {
        std::lock_guard lock(stateMutex); // an activate() on another thread has finished starting its thread
        ending = std::move(thread);
    }
    if (ending.joinable())
        ending.join();
}

ClipDecoder::Status ClipDecoder::status() const
{
    std::lock_guard lock(stateMutex);
    return currentStatus;
}

ClipInfo ClipDecoder::info() const
{
    std::lock_guard lock(stateMutex);
    return currentStatus == Status::ready ? clipInfo : ClipInfo {};
}

void ClipDecoder::whenOpened(std::function<void(bool)> callback)
{
    if (!callback)
        return;
    std::unique_lock lock(stateMutex);
    if (currentStatus == Status::opening)
    {
        openedCallbacks.push_back(std::move(callback));
        return;
    }
    const bool ready = currentStatus == Status::ready;
    lock.unlock();
    callback(ready);
}

bool ClipDecoder::waitUntilOpened()
{
    std::unique_lock lock(stateMutex);
    openingEnded.wait(lock, [this] { return openingReported; });
    return currentStatus == Status::ready;
}

ClipDecoder::FramePtr ClipDecoder::firstFrame() const
{
    std::lock_guard lock(stateMutex);
    return first;
}

ClipDecoder::FramePtr ClipDecoder::frameAt(double seconds)
{
    return queue.frameAt(seconds);
}

ClipDecoder::FramePtr ClipDecoder::currentFrame() const
{
    return queue.currentFrame();
}

void ClipDecoder::rewind()
{
    queue.rewind();
}

double ClipDecoder::queuedUntil() const
{
    return queue.queuedUntil();
}

int ClipDecoder::headLength() const
{
    return static_cast<int>(queue.headSize());
}

void ClipDecoder::activate()
{
    std::lock_guard lock(stateMutex);
    active.store(true);
    if (threadRunning || stopping.load() || currentStatus == Status::failed)
        return;
    if (thread.joinable())
        thread.join(); // the last session's thread has already let go of everything and is returning
    threadRunning = true;
    thread = std::thread([this] { run(); });
}

void ClipDecoder::deactivate()
{
    active.store(false);
    queue.keepFirstFrameOnly(); // also wakes a producer waiting for room, which then sees it is not wanted
}

bool ClipDecoder::isDecoding() const
{
    std::lock_guard lock(stateMutex);
    return threadRunning;
}

void ClipDecoder::run()
{
    // Named so the decoding's CPU can be told apart; the codec's own threads inherit the name.
    pthread_setname_np(pthread_self(), "tavo.clip");
    for (;;)
    {
        const SessionEnd end = runSession();

        std::vector<std::function<void(bool)>> dropped;
        std::unique_lock lock(stateMutex);
        if (currentStatus == Status::opening)
        {
            // Stopped while opening: nobody is called back, but anyone waiting is released.
            currentStatus = Status::failed;
            openingReported = true;
            dropped.swap(openedCallbacks);
            threadRunning = false;
            lock.unlock();
            openingEnded.notify_all();
            return;
        }
        // Activated again while parking (activate() saw this thread still running): decode on.
        const bool wanted = end == SessionEnd::parked && active.load() && !stopping.load()
                            && currentStatus == Status::ready;
        if (!wanted)
        {
            threadRunning = false;
            return;
        }
    }
}

ClipDecoder::SessionEnd ClipDecoder::runSession()
{
    try
    {
        return decode();
    }
    catch (const std::exception& error)
    {
        reportFailure(error.what());
    }
    catch (...)
    {
        reportFailure("unexpected error");
    }
    return SessionEnd::finished;
}

void ClipDecoder::reportFailure(const std::string& reason)
{
    if (stopping.load())
        return;
    {
        std::lock_guard lock(stateMutex);
        if (currentStatus != Status::opening)
        {
            if (!std::exchange(reportedReadFailure, true))
                std::cout << "Clip stopped: " << path << ": " << reason << std::endl;
            return;
        }
    }
    std::cout << "Clip could not be opened: " << path << ": " << reason << std::endl;
    finishOpening(false, {}, nullptr);
}

void ClipDecoder::finishOpening(bool ready, const ClipInfo& openedInfo, FramePtr firstFrameOfClip)
{
    std::vector<std::function<void(bool)>> callbacks;
    {
        std::lock_guard lock(stateMutex);
        if (currentStatus != Status::opening)
            return;
        currentStatus = ready ? Status::ready : Status::failed;
        clipInfo = openedInfo;
        first = std::move(firstFrameOfClip);
        callbacks.swap(openedCallbacks);
    }
    for (auto& callback : callbacks)
        callback(ready);
    {
        std::lock_guard lock(stateMutex);
        openingReported = true; // waiters return only after the callbacks ran
    }
    openingEnded.notify_all();
}

// One session of decoding, from opening the file to a park, a stop or a failure. The first session finds
// the queue's head empty and opens the clip; a later one (after a park) finds the first frame there and
// builds the rest of the head behind it. Everything the session made of FFmpeg is let go when it returns.
ClipDecoder::SessionEnd ClipDecoder::decode()
{
    const std::uint64_t headResets = queue.headResets();
    std::vector<ClipFrameQueue::Entry> head = queue.head(); // the decoder's copy of what the queue's head holds
    if (!active.load() && !head.empty())
        return SessionEnd::parked;

    VideoStreamReader reader(path, options, stopping);
    if (auto failure = reader.open())
    {
        reportFailure(*failure);
        return SessionEnd::finished;
    }
    const auto headTarget = static_cast<std::size_t>(std::max(options.headFrames, 1));
    const auto headLimit = std::max(headTarget, static_cast<std::size_t>(options.maxHeadFrames));
    const auto passStart = std::chrono::steady_clock::now();
    std::optional<FramePool> pool; // made at the first picture, which settles the size
    const double nominalInterval = reader.info().frameRate > 0 ? 1.0 / reader.info().frameRate : 1.0 / 25.0;
    constexpr double shortestInterval = 1.0e-3;
    constexpr double restartMargin = 1.5;

    // Progress through the clip. The timeline time of a frame is its time in the clip plus loopOffset.
    bool headComplete = false;
    bool wholeClipInHead = false; // nothing to decode any more: each loop replays the head
    bool replayingHead = false;   // at the end of the clip: the head is queued for the next loop
    double loopLength = 0;
    double loopOffset = 0;
    std::uint64_t generation = queue.generation();
    int nextIndex = 0;
    double previousTime = -nominalInterval;
    double interval = nominalInterval;
    double lastTimeInPass = 0;
    int newFramesInPass = 0;
    bool reportedRewindFailure = false;
    std::optional<double> firstPictureTime; // the clip's time line starts at its first picture

    auto startOver = [&] {
        // Back to the start of the clip, to go on after the head's last frame.
        replayingHead = false;
        nextIndex = 0;
        previousTime = -nominalInterval;
        newFramesInPass = 0;
        if (wholeClipInHead)
        {
            replayingHead = true;
            return;
        }
        if (!reader.rewindToStart())
        {
            if (!reportedRewindFailure && !stopping.load())
                std::cout << "Clip cannot return to its start, looping its first frames: " << path << std::endl;
            reportedRewindFailure = true;
            wholeClipInHead = true;
            replayingHead = true;
        }
    };

    while (!stopping.load(std::memory_order_relaxed))
    {
        if (queue.headResets() != headResets)
            return SessionEnd::parked; // cut back to the first frame: a new session builds on that
        if (!active.load() && !head.empty())
            return SessionEnd::parked; // not wanted beyond the first frame

        if (const std::uint64_t now = queue.generation(); now != generation)
        {
            // Rewound: the queue holds the head at its own times. While the head is still filling the reader
            // is already where the timeline goes on; after that it returns to the start.
            generation = now;
            loopOffset = 0;
            if (headComplete)
                startOver();
        }

        if (replayingHead)
        {
            loopOffset += loopLength;
            bool queuedAll = true;
            for (const auto& entry : head)
                if (!(queuedAll = queue.push({ entry.frame, entry.time + loopOffset, true }, generation)))
                    break;
            if (queuedAll)
                startOver();
            continue; // a refused push means a rewind, a park or a stop, all handled above
        }

        const auto next = reader.next();
        if (next == VideoStreamReader::Next::stopped)
            return SessionEnd::finished;

        if (next == VideoStreamReader::Next::end)
        {
            if (head.empty())
            {
                reportFailure("no picture could be decoded");
                return SessionEnd::finished;
            }
            if (!headComplete)
                wholeClipInHead = true;
            else if (newFramesInPass == 0 && nextIndex > 0)
                wholeClipInHead = true; // the pass after a seek found nothing beyond the head
            headComplete = true;
            if (loopLength <= 0)
                loopLength = lastTimeInPass + std::max(interval, shortestInterval);
            replayingHead = true;
            continue;
        }

        // A picture: place it on the clip's own time line, keeping times rising.
        std::optional<double> stamped = reader.lastPictureTime();
        if (stamped && !firstPictureTime)
            firstPictureTime = *stamped - (nextIndex == 0 ? 0.0 : previousTime + interval);
        if (stamped)
            *stamped -= *firstPictureTime;
        const double time = std::max(stamped.value_or(previousTime + interval), previousTime + shortestInterval);
        if (nextIndex > 0 && time - previousTime > shortestInterval)
            interval = time - previousTime;
        previousTime = time;
        lastTimeInPass = time;
        const int index = nextIndex++;

        if (!head.empty() && time <= head.back().time + shortestInterval * 0.5)
            continue; // from the start again (a seek, or a session after a park): already in the head

        if (!pool)
        {
            reader.settleOutputSize();
            pool.emplace(reader.info().width, reader.info().height,
                         2 * headLimit + static_cast<std::size_t>(std::max(options.framesBeyondHead, 1)) + 4);
        }
        auto frame = pool->take();
        reader.convertInto(*frame);
        frame->clipTime = time;
        frame->index = index;
        FramePtr shared = std::move(frame);

        if (!headComplete)
        {
            const bool isFirst = head.empty() && status() == Status::opening;
            if (!queue.pushHead({ shared, time }, headResets))
                continue; // cut back meanwhile: seen at the top of the loop
            head.push_back({ shared, time });
            if (head.size() >= headTarget)
            {
                // A rewind has the head's length on screen to seek back and decode through the head again;
                // the first pass (which converted the frames too) tells whether that is enough, with room
                // for a busier machine later.
                const double decodeSeconds
                    = std::chrono::duration<double>(std::chrono::steady_clock::now() - passStart).count();
                const double headSeconds = time + interval;
                headComplete = head.size() >= headLimit || decodeSeconds * restartMargin <= headSeconds;
            }
            if (isFirst)
                finishOpening(true, reader.info(), shared);
            continue;
        }

        ++newFramesInPass;
        queue.push({ std::move(shared), time + loopOffset }, generation);
    }
    return SessionEnd::finished;
}

} // namespace tavo
