#pragma once

#include "visuals/ClipFrameQueue.h"
#include "visuals/ClipInfo.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavo {

// One open video clip, decoded on a thread of its own into draw-ready frames (ClipFrame) and looped
// without end. Only the picture is read: audio and every other stream are ignored, since clips are muted.
//
// Construction starts the thread, which opens and probes the file and decodes the first frame; the first
// frame is kept for the decoder's whole life, so a rewind shows the clip's start at once.
//
// An active decoder goes on decoding: it keeps the next few frames of the start too (the head), decodes
// ahead into a small queue, and at the end of the clip queues the head again and seeks back to the start,
// so the frames run on across the loop point on one timeline while decoding catches up behind the head. A
// clip no longer than the head is decoded once and replayed from memory.
//
// An inactive decoder holds only its first frame: once that is decoded (or at deactivate()) everything
// else is let go, the codec is closed and the thread ends. activate() starts a thread again, which opens
// the file and decodes on from the first frame. This is what keeps many prepared clips cheap.
//
// Memory: inactive, one frame of width x height x 4 bytes (a 720p frame is 3.7 MB); active, at most about
// head + framesBeyondHead + 4 frames. Pass the stage's size as the bounds to keep large clips small.
//
// Failure (no file, not a regular file, not a media file, no video stream, nothing decodable) ends the thread:
// the status becomes failed, no frame is ever given, and one line goes to standard output. Only regular files are
// opened (ClipFileInput), and every read and seek stops as soon as the decoder is destroyed. A clip that opened
// but cannot be read again later (moved or damaged meanwhile) keeps showing its first frame; one line says so.
//
// Thread: every member may be called from any thread; the frame calls (frameAt, currentFrame, rewind)
// belong to one consumer timeline and never wait for decoding. Destruction stops and joins the thread
// promptly, whatever it is doing; it must not run inside a whenOpened callback.
class ClipDecoder
{
public:
    using FramePtr = ClipFrameQueue::FramePtr;

    struct Options
    {
        int maxWidth = 0; // bounds of the delivered frames, 0 for none: the picture is scaled down to fit,
        int maxHeight = 0; // keeping its proportions, and never scaled up
        // Frames of the clip's start kept for good. A clip whose start decodes slower than it plays keeps
        // more, up to the maximum, so that decoding can catch up behind the head after a rewind.
        int headFrames = 8;
        int maxHeadFrames = 16;
        int framesBeyondHead = 6; // decoded frames waiting in the queue beyond the head
        int decoderThreads = 2;   // threads of the codec itself (0: as many as the codec likes)
        bool active = true;       // whether to decode on after the first frame (see activate)
    };

    enum class Status
    {
        opening,
        ready,
        failed
    };

    explicit ClipDecoder(std::string filePath);
    ClipDecoder(std::string filePath, Options options);
    ~ClipDecoder();

    ClipDecoder(const ClipDecoder&) = delete;
    ClipDecoder& operator=(const ClipDecoder&) = delete;

    const std::string& filePath() const { return path; }
    Status status() const;
    // What the probe found; all zero unless ready.
    ClipInfo info() const;

    // Calls back once when opening has ended, with true when the first frame is there. An ended opening
    // calls at once on the caller's thread; otherwise the call comes on the decoding thread (hop to the
    // message thread yourself). A decoder destroyed while still opening never calls.
    void whenOpened(std::function<void(bool ready)> callback);
    // Blocks until opening has ended and the callbacks have run; true when ready. For tests, benchmarks and
    // background threads only.
    bool waitUntilOpened();

    // The clip's first frame; null unless ready.
    FramePtr firstFrame() const;
    // The latest frame due at the given time on the playback timeline (seconds since the last rewind; the
    // timeline runs on across loop ends). Never waits: when decoding lags, the last frame given stays.
    FramePtr frameAt(double seconds);
    FramePtr currentFrame() const;
    // Back to time zero: the current frame becomes the first frame at once and the next frames follow
    // from memory while decoding catches up behind them.
    void rewind();
    // Time of the newest decoded frame waiting in the queue (below zero when none): how far ahead the
    // decoding is.
    double queuedUntil() const;

    // Decodes on from wherever the timeline is, starting a thread when none runs. Nothing once failed.
    void activate();
    // Back to the first frame only, at once: the rest is dropped and the thread ends soon after.
    void deactivate();
    bool isActive() const { return active.load(); }
    // Whether a decoding thread runs now (opening, or active, or just ending).
    bool isDecoding() const;
    // Frames kept from the clip's start (fewer while they are still being decoded).
    int headLength() const;

private:
    enum class SessionEnd
    {
        finished, // stopped or failed
        parked,   // not wanted beyond the first frame, or the head was cut back under it
    };

    void run();
    SessionEnd runSession();
    SessionEnd decode();
    void finishOpening(bool ready, const ClipInfo& clipInfo, FramePtr first);
    void reportFailure(const std::string& reason);

    const std::string path;
    const Options options;
    ClipFrameQueue queue;
    std::atomic<bool> stopping { false };
    std::atomic<bool> active;

    mutable std::mutex stateMutex;
    std::condition_variable openingEnded;
    Status currentStatus = Status::opening;
    bool openingReported = false; // the status is final and the callbacks have run
    ClipInfo clipInfo;
    FramePtr first;
    std::vector<std::function<void(bool)>> openedCallbacks;
    bool threadRunning = false;
    bool reportedReadFailure = false; // a later session's failure is told once

    std::thread thread; // last: starts once everything above exists
};

} // namespace tavo
