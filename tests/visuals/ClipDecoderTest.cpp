/*
 * Checks the clip decoder against small movies whose colours and picture numbers are known in
 * advance. The suite makes the files once in its own folder, and each test opens its own decoder,
 * waits until it has opened, and then asks for frames by time in seconds. Where a test needs a
 * picture that may not be decoded yet, it goes through frameOnceDecoded, which polls until the
 * queue reaches past that time. Further tests cover broken and blocking inputs, scaling,
 * activation, and destruction in the middle of work.
 */
#include "visuals/ClipDecoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {
namespace {

namespace fs = std::filesystem;

// Real clips made by the ffmpeg command-line tool, once for the whole suite.
class ClipDecoderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // With no ffmpeg tool the set-up stops here: folder stays empty, so the teardown removes
        // nothing, and SetUp skips each test.
        available = std::system("ffmpeg -version > /dev/null 2>&1") == 0;
        if (!available)
            return;
        // The process id keeps test processes that run in parallel out of each other's folder.
        folder = fs::temp_directory_path() / ("tavo-clip-decoder-" + std::to_string(::getpid()));
        fs::create_directories(folder);

        // One second of red and one of blue at 25 per second: pictures 0 to 24 are red and 25 to
        // 49 are blue. The tests work out expected colours and indices from these numbers, so a
        // new length or rate here changes them too.
        const std::string redThenBlue = "-f lavfi -i color=c=red:s=64x48:r=25:d=1 "
                                        "-f lavfi -i color=c=blue:s=64x48:r=25:d=1 ";
        make("testsrc.mp4", "-f lavfi -i testsrc=size=160x120:rate=25 -t 1 -pix_fmt yuv420p");
        make("redblue.mp4", redThenBlue + "-filter_complex [0:v][1:v]concat=n=2:v=1:a=0 "
                                          "-c:v libx264 -g 12 -pix_fmt yuv420p");
        make("redblue.mov", redThenBlue + "-filter_complex [0:v][1:v]concat=n=2:v=1:a=0 -c:v mpeg4 -q:v 2");
        make("redblue.mkv", redThenBlue + "-filter_complex [0:v][1:v]concat=n=2:v=1:a=0 -c:v libx264 -pix_fmt yuv420p");
        make("redblue.avi", redThenBlue + "-filter_complex [0:v][1:v]concat=n=2:v=1:a=0 -c:v mpeg4 -q:v 2");
        make("redblue.ts", redThenBlue + "-filter_complex [0:v][1:v]concat=n=2:v=1:a=0 -c:v libx264 -pix_fmt yuv420p");
        make("wide-pixels.mp4", "-f lavfi -i testsrc=size=160x120:rate=25 -t 0.4 -vf setsar=2 -pix_fmt yuv420p");
        // The picture is the second stream, behind a sound track that must be ignored.
        make("redblue-with-sound.mp4", redThenBlue + "-f lavfi -i sine=d=2 -filter_complex "
                                                     "[0:v][1:v]concat=n=2:v=1:a=0[v] -map 2:a -map [v] "
                                                     "-c:v libx264 -pix_fmt yuv420p -c:a aac");
        // An exact picture count, not a duration, because the loop test takes the index modulo 4
        // and modulo 1.
        make("green-4-frames.mp4", "-f lavfi -i color=c=green:s=32x32:r=25 -frames:v 4 -pix_fmt yuv420p");
        make("green-1-frame.mp4", "-f lavfi -i color=c=green:s=32x32:r=25 -frames:v 1 -pix_fmt yuv420p");
        // Needs a codec that keeps alpha and loses nothing, as the test on this clip allows a
        // difference of only 3 per channel.
        make("half-red.mov", "-f lavfi -i color=c=red@0.5:s=32x32:r=25:d=0.4,format=rgba -c:v png");
        make("large.mp4", "-f lavfi -i testsrc2=size=1280x720:rate=30 -t 4 -c:v libx264 -preset ultrafast "
                          "-pix_fmt yuv420p");
        make("sound-only.mp4", "-f lavfi -i sine=d=1 -c:a aac");
        // The faststart flag moves the index to the front of the file, and a key picture at least
        // every 5 frames leaves something to decode after the cut below.
        make("index-first.mp4", "-f lavfi -i testsrc=size=160x120:rate=25 -t 1 -pix_fmt yuv420p -g 5 "
                                "-movflags +faststart");

        std::ofstream(folder / "text.mp4") << "This is a text file, not a movie.\n";
        std::ofstream(folder / "empty.mp4");
        // An MP4 written without faststart has its index at the end, so keeping the first half
        // loses it and the clip cannot be opened at all.
        const auto whole = fs::file_size(folder / "testsrc.mp4");
        fs::copy_file(folder / "testsrc.mp4", folder / "cut.mp4");
        fs::resize_file(folder / "cut.mp4", whole / 2);
        // With the index in front, a cut leaves a clip whose first pictures are whole.
        fs::copy_file(folder / "index-first.mp4", folder / "cut-index-first.mp4");
        fs::resize_file(folder / "cut-index-first.mp4", fs::file_size(folder / "index-first.mp4") * 6 / 10);
    }

    static void TearDownTestSuite()
    {
        if (!folder.empty())
            fs::remove_all(folder);
    }

    void SetUp() override
    {
        if (!available)
            GTEST_SKIP() << "the ffmpeg command-line tool is not installed";
    }

    static void make(const std::string& name, const std::string& arguments)
    {
        // The shell splits the arguments, so they go in unquoted, while the path is quoted as one
        // word. The nostdin flag stops ffmpeg from reading the test's input, and -y overwrites
        // without asking.
        const auto command = "ffmpeg -v error -nostdin -y " + arguments + " '" + (folder / name).string() + "'";
        // A failed assertion returns from this function only; the set-up goes on to the next clip.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    static std::string clip(const std::string& name) { return (folder / name).string(); }

    // The frame due at a time once decoding has got past that time (frameAt itself never waits).
    static ClipDecoder::FramePtr frameOnceDecoded(ClipDecoder& decoder, double time)
    {
        // queuedUntil is the end of what is decoded on the time line, so the picture for a time is
        // there only once that end lies beyond it; being equal is not enough.
        while (decoder.queuedUntil() <= time)
        {
            decoder.frameAt(time); // makes room in a full queue
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return decoder.frameAt(time);
    }

    struct Bgra
    {
        // Ints rather than bytes, so that near can subtract two channels and get a negative
        // difference.
        int b, g, r, a;
    };

    static Bgra centre(const ClipFrame& frame)
    {
        const juce::Image::BitmapData pixels(frame.image, juce::Image::BitmapData::readOnly);
        // Reads the bytes in memory order, blue first, which is how JUCE lays out an ARGB pixel on
        // a little-endian machine. The middle of the picture keeps clear of compression effects at
        // the edges.
        const std::uint8_t* p = pixels.getPixelPointer(pixels.width / 2, pixels.height / 2);
        return { p[0], p[1], p[2], p[3] };
    }

    // The default tolerance leaves room for lossy coding and the YUV conversion: a red of 231
    // still passes for 255, but red can never pass for blue.
    static bool near(Bgra actual, Bgra expected, int tolerance = 24)
    {
        return std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.g - expected.g) <= tolerance
               && std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.a - expected.a) <= tolerance;
    }

    static constexpr Bgra red { 0, 0, 255, 255 };
    static constexpr Bgra blue { 255, 0, 0, 255 };
    static constexpr Bgra green { 0, 128, 0, 255 };

    static inline bool available = false;
    static inline fs::path folder;
};

TEST_F(ClipDecoderTest, ProbeGivesSizeAndDurationAndTheFirstFrameIsThereOnOpening)
{
    ClipDecoder decoder(clip("testsrc.mp4"));
    std::atomic<int> calls { 0 };
    // The sum shows both how often the callback ran and with what: a single success gives 1, a
    // second one 2, and a failure adds 100. It is atomic because the callback may run on another
    // thread.
    decoder.whenOpened([&](bool ready) { calls += ready ? 1 : 100; });
    ASSERT_TRUE(decoder.waitUntilOpened());
    // This holds only if the callback has already run by the time waitUntilOpened returns.
    EXPECT_EQ(calls, 1);

    EXPECT_EQ(decoder.status(), ClipDecoder::Status::ready);
    const ClipInfo info = decoder.info();
    EXPECT_EQ(info.sourceWidth, 160);
    EXPECT_EQ(info.sourceHeight, 120);
    EXPECT_EQ(info.width, 160);
    EXPECT_EQ(info.height, 120);
    EXPECT_NEAR(info.duration, 1.0, 0.05);
    EXPECT_NEAR(info.frameRate, 25.0, 0.01);
    EXPECT_EQ(info.codecName, "h264");

    const auto first = decoder.firstFrame();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->index, 0);
    EXPECT_EQ(first->image.getWidth(), 160);
    EXPECT_EQ(first->image.getHeight(), 120);
    EXPECT_EQ(first->image.getFormat(), juce::Image::ARGB);

    // Showing from the start gives that very frame without waiting.
    decoder.rewind();
    // Compares pointers, so it must be the same frame object and not just an equal picture.
    EXPECT_EQ(decoder.currentFrame(), first);
    EXPECT_EQ(decoder.frameAt(0.0), first);

    // A late subscriber hears at once.
    bool lateReady = false;
    decoder.whenOpened([&](bool ready) { lateReady = ready; });
    EXPECT_TRUE(lateReady);
}

TEST_F(ClipDecoderTest, FramesShowTheColourOfTheirTimeInEveryLoop)
{
    for (const char* name :
         { "redblue.mp4", "redblue.mov", "redblue-with-sound.mp4", "redblue.mkv", "redblue.avi", "redblue.ts" })
    {
        SCOPED_TRACE(name);
        ClipDecoder decoder(clip(name));
        ASSERT_TRUE(decoder.waitUntilOpened());
        EXPECT_EQ(decoder.info().width, 64);
        EXPECT_EQ(decoder.info().height, 48);
        EXPECT_NEAR(decoder.info().duration, 2.0, 0.1);
        EXPECT_NEAR(decoder.info().frameRate, 25.0, 0.01);
        for (const double time : { 0.5, 1.5, 2.5, 3.5, 4.5 })
        {
            SCOPED_TRACE(time);
            const auto frame = frameOnceDecoded(decoder, time);
            ASSERT_NE(frame, nullptr);
            // Even seconds of the time line are red: 2.5 gives 2, so red again in the second loop,
            // and 3.5 gives 3, so blue. Half seconds stay about 12 pictures away from a change of
            // colour.
            const bool redSecond = static_cast<int>(time) % 2 == 0;
            EXPECT_TRUE(near(centre(*frame), redSecond ? red : blue));
        }
    }
}

TEST_F(ClipDecoderTest, LoopRunsOnAcrossTheEndWithoutAGap)
{
    // 50 frames at 25 per second: halfway through frame k of the time line the clip shows frame k mod 50.
    ClipDecoder decoder(clip("redblue.mp4"));
    ASSERT_TRUE(decoder.waitUntilOpened());
    // 160 pictures cross the loop end three times, at k = 50, 100 and 150. For k = 50 the time is
    // 2.02 s and the index must be 0; asking halfway through a picture keeps rounding from picking
    // its neighbour.
    for (int k = 0; k < 160; ++k)
    {
        const auto frame = frameOnceDecoded(decoder, (k + 0.5) / 25.0);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->index, k % 50) << "at time line frame " << k;
        ASSERT_TRUE(near(centre(*frame), k % 50 < 25 ? red : blue)) << "at time line frame " << k;
    }
}

TEST_F(ClipDecoderTest, RewindShowsTheClipsStartAtOnceAndPlaysOnFromThere)
{
    ClipDecoder decoder(clip("redblue.mp4"));
    ASSERT_TRUE(decoder.waitUntilOpened());
    // Plays into the blue half first, so that a rewind which left the old picture in place would
    // show.
    EXPECT_TRUE(near(centre(*frameOnceDecoded(decoder, 1.5)), blue));

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        decoder.rewind();
        // The first frames come from memory, with no wait for the seek.
        EXPECT_EQ(decoder.frameAt(0.0), decoder.firstFrame());
        // Asks frameAt directly, without polling: 0.1 s is 2.5 pictures in, so index 2 must
        // already be in memory right after the rewind.
        const auto third = decoder.frameAt(0.1);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->index, 2);
        EXPECT_TRUE(near(centre(*third), red));

        // Decoding goes on after the head, on the restarted time line and across the next loop end.
        EXPECT_EQ(frameOnceDecoded(decoder, 0.5)->index, 12);
        // 1.5 s is 37.5 pictures in, so index 37; 2.1 s is 52.5, which wraps past 50 to index 2.
        EXPECT_EQ(frameOnceDecoded(decoder, 1.5)->index, 37);
        EXPECT_EQ(frameOnceDecoded(decoder, 2.1)->index, 2);
    }
}

TEST_F(ClipDecoderTest, ClipsNoLongerThanTheHeadLoopFromMemory)
{
    const struct
    {
        const char* name;
        int frames;
    } cases[] = { { "green-4-frames.mp4", 4 }, { "green-1-frame.mp4", 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipDecoder decoder(clip(c.name));
        ASSERT_TRUE(decoder.waitUntilOpened());
        for (int k = 0; k < 30; ++k)
        {
            const auto frame = frameOnceDecoded(decoder, (k + 0.5) / 25.0);
            ASSERT_EQ(frame->index, k % c.frames) << "at time line frame " << k;
            ASSERT_TRUE(near(centre(*frame), green));
        }
    }
}

TEST_F(ClipDecoderTest, AClipCutShortLoopsWhatItHolds)
{
    ClipDecoder decoder(clip("cut-index-first.mp4"));
    ASSERT_TRUE(decoder.waitUntilOpened());
    int highest = 0;
    bool cameBackToTheStart = false;
    // 75 pictures are three times the uncut clip's 25, enough for a shortened clip to come round
    // again.
    for (int k = 0; k < 75; ++k)
    {
        const auto frame = frameOnceDecoded(decoder, (k + 0.5) / 25.0);
        ASSERT_NE(frame, nullptr);
        // Asking for highest above 0 keeps the very first picture from counting as a return.
        if (frame->index == 0 && highest > 0)
            cameBackToTheStart = true;
        highest = std::max(highest, frame->index);
    }
    EXPECT_GT(highest, 4);
    // The uncut clip ends at index 24, so staying below it shows that the cut really took pictures
    // away.
    EXPECT_LT(highest, 24);
    EXPECT_TRUE(cameBackToTheStart);
}

TEST_F(ClipDecoderTest, UnreadableFilesGiveNoFramesAndOneLine)
{
    // Each name fails for its own reason: no file, no movie data, no bytes, no picture stream, and
    // an index that was cut off.
    for (const char* name : { "missing.mp4", "text.mp4", "empty.mp4", "sound-only.mp4", "cut.mp4" })
    {
        SCOPED_TRACE(name);
        ::testing::internal::CaptureStdout();
        // Both flags start at the opposite of what is expected, so a callback that never runs
        // fails the checks. They live outside the decoder's block because the callback refers to
        // them.
        bool heard = false;
        bool heardReady = true;
        {
            ClipDecoder decoder(clip(name));
            decoder.whenOpened([&](bool ready) {
                heard = true;
                heardReady = ready;
            });
            EXPECT_FALSE(decoder.waitUntilOpened());
            EXPECT_EQ(decoder.status(), ClipDecoder::Status::failed);
            EXPECT_EQ(decoder.firstFrame(), nullptr);
            decoder.rewind();
            EXPECT_EQ(decoder.frameAt(1.0), nullptr);
            EXPECT_EQ(decoder.info().width, 0);
        }
        // Read only after the block above has destroyed the decoder, so that anything it prints
        // while closing is counted too.
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(heard);
        EXPECT_FALSE(heardReady);
        EXPECT_NE(output.find(clip(name)), std::string::npos) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
}

TEST_F(ClipDecoderTest, PathsThatNameNoRegularFileFailAtOnceAndCloseAtOnce)
{
    // Opening a FIFO for reading normally blocks until a writer comes, and here none does. The
    // link and the playlist lead to the same FIFO by a detour, and /dev/zero never ends.
    const auto fifo = folder / "fifo.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder / "folder.mp4");
    fs::create_symlink(fifo, folder / "link-to-fifo.mp4");
    std::ofstream(folder / "playlist.ffconcat") << "ffconcat version 1.0\nfile fifo.mp4\n";

    for (const auto& path : { fifo.string(), clip("folder.mp4"), std::string("/dev/zero"), clip("link-to-fifo.mp4"),
                              clip("playlist.ffconcat") })
    {
        SCOPED_TRACE(path);
        ::testing::internal::CaptureStdout();
        // The decoder is created and destroyed inside the task, so the 20 seconds cover closing as
        // well as opening, and a stuck one cannot block the test thread before the check.
        auto opened = std::async(std::launch::async, [&] {
            ClipDecoder decoder(path);
            return decoder.waitUntilOpened();
        });
        const bool ended = opened.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (! ended)
        {
            // Let the decoder go (a writer opens and closes the FIFO), so that the test itself ends.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // If nobody is reading the FIFO, the non-blocking open fails at once with a negative
            // result, and there is nothing to close.
            if (writer >= 0)
                ::close(writer);
        }
        EXPECT_TRUE(ended) << "the decoder kept opening";
        // get waits for the task to end, so the decoder is gone before the output is collected.
        EXPECT_FALSE(opened.get());
        const std::string output = ::testing::internal::GetCapturedStdout();
        // rfind with position 0 can match only at the very start, so the line must begin with this
        // text and the path.
        EXPECT_EQ(output.rfind("Clip could not be opened: " + path, 0), 0u) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
}

TEST_F(ClipDecoderTest, TransparentPicturesArePremultiplied)
{
    ClipDecoder decoder(clip("half-red.mov"));
    ASSERT_TRUE(decoder.waitUntilOpened());
    const Bgra pixel = centre(*decoder.firstFrame());
    // Red 255 at half alpha is stored as about 128. Without premultiplying, the red byte would be
    // near 255 and fail.
    EXPECT_TRUE(near(pixel, { 0, 0, 128, 128 }, 3)) << pixel.b << " " << pixel.g << " " << pixel.r << " " << pixel.a;
}

TEST_F(ClipDecoderTest, FramesFitTheBoundsWithoutGrowing)
{
    // Pixels twice as wide as high are shown at twice the width.
    const struct
    {
        const char* name;
        // A bound of 0 leaves that side free, and the tighter bound sets the scale for both sides.
        // For 160x120 within 100x100 the factors are 0.625 and 0.83, so the result is 100x75;
        // 640x480 would allow 4 times the size, but the clip keeps its own.
        int maxWidth, maxHeight, width, height;
    } cases[] = {
        { "testsrc.mp4", 0, 0, 160, 120 },      { "testsrc.mp4", 80, 0, 80, 60 },
        { "testsrc.mp4", 0, 30, 40, 30 },       { "testsrc.mp4", 100, 100, 100, 75 },
        { "testsrc.mp4", 640, 480, 160, 120 },  { "wide-pixels.mp4", 0, 0, 320, 120 },
        { "wide-pixels.mp4", 160, 160, 160, 60 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.maxWidth) + "x" + std::to_string(c.maxHeight));
        ClipDecoder::Options options;
        options.maxWidth = c.maxWidth;
        options.maxHeight = c.maxHeight;
        ClipDecoder decoder(clip(c.name), options);
        ASSERT_TRUE(decoder.waitUntilOpened());
        EXPECT_EQ(decoder.info().width, c.width);
        EXPECT_EQ(decoder.info().height, c.height);
        EXPECT_EQ(decoder.firstFrame()->image.getWidth(), c.width);
        EXPECT_EQ(decoder.firstFrame()->image.getHeight(), c.height);
        // A picture from later on must have the scaled size too, not just the first. For the 0.4 s
        // clip this time already lies in its third loop.
        EXPECT_EQ(frameOnceDecoded(decoder, 0.9)->image.getWidth(), c.width);
    }
}

// An inactive decoder is what a prepared clip costs: its first frame and nothing else, no thread.
TEST_F(ClipDecoderTest, AnInactiveDecoderKeepsOnlyItsFirstFrameAndEndsItsThread)
{
    ClipDecoder::Options options;
    options.active = false;
    ClipDecoder decoder(clip("redblue.mp4"), options);
    ASSERT_TRUE(decoder.waitUntilOpened());
    // The thread may still be finishing when waitUntilOpened returns, so its end is polled for,
    // with a deadline in place of an endless wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (decoder.isDecoding() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(decoder.isDecoding());
    EXPECT_EQ(decoder.headLength(), 1);
    EXPECT_EQ(decoder.frameAt(0.0), decoder.firstFrame());
    EXPECT_EQ(decoder.frameAt(3.0), decoder.firstFrame()) << "nothing beyond the first frame";
    EXPECT_LE(decoder.queuedUntil(), 0.0);
}

// Every activation decodes on from the first frame without a gap and across the loop end; every
// deactivation is back to the first frame at once.
TEST_F(ClipDecoderTest, ActivationDecodesOnFromTheFirstFrameAndDeactivationGoesBackToIt)
{
    ClipDecoder::Options options;
    options.active = false;
    ClipDecoder decoder(clip("redblue.mp4"), options);
    ASSERT_TRUE(decoder.waitUntilOpened());
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        decoder.rewind();
        decoder.activate();
        EXPECT_TRUE(decoder.isActive());
        EXPECT_EQ(decoder.frameAt(0.0), decoder.firstFrame());
        // The rounds ask for every picture, every second one and every third one, so skipping
        // ahead is covered too. Each round passes the loop end at 50: k = 51 in the last round
        // must give index 1.
        for (int k = 0; k < 60; k += round + 1)
        {
            const auto frame = frameOnceDecoded(decoder, (k + 0.5) / 25.0);
            ASSERT_EQ(frame->index, k % 50) << "at time line frame " << k;
        }
        decoder.deactivate();
        EXPECT_FALSE(decoder.isActive());
        EXPECT_EQ(decoder.currentFrame(), decoder.firstFrame());
        EXPECT_EQ(decoder.headLength(), 1);
    }

    // Quick changes of mind leave a decoder that still plays correctly.
    for (int i = 0; i < 50; ++i)
    {
        decoder.activate();
        // One time in three the decoder gets a moment to start work before it is stopped;
        // otherwise it is stopped right after the start.
        if (i % 3 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        decoder.deactivate();
    }
    decoder.rewind();
    decoder.activate();
    EXPECT_EQ(frameOnceDecoded(decoder, 1.5)->index, 37);
}

TEST_F(ClipDecoderTest, DestructionEndsTheThreadWhateverItIsDoing)
{
    // Each case must simply return; a hang is caught by the test's time limit.
    { ClipDecoder whileOpening(clip("large.mp4")); }
    {
        ClipDecoder blockedOnAFullQueue(clip("large.mp4"));
        ASSERT_TRUE(blockedOnAFullQueue.waitUntilOpened());
        // Nothing calls frameAt here, so no room is made and the queue fills up to nine pictures
        // at 30 per second, 0.3 s. The 0.001 absorbs rounding in the sum of picture times.
        while (blockedOnAFullQueue.queuedUntil() < 9.0 / 30.0 - 0.001)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        ClipDecoder whileDecoding(clip("large.mp4"));
        ASSERT_TRUE(whileDecoding.waitUntilOpened());
        // Moves 2 seconds ahead without waiting for any picture, so the decoder is destroyed while
        // it may still be catching up.
        for (double time = 0; time < 2.0; time += 0.1)
            whileDecoding.frameAt(time);
    }
    {
        ClipDecoder keptFrame(clip("large.mp4"));
        ASSERT_TRUE(keptFrame.waitUntilOpened());
        const auto frame = frameOnceDecoded(keptFrame, 0.5);
        keptFrame.rewind();
        // A frame outlives its decoder.
        ClipDecoder::FramePtr survivor = frame;
        { ClipDecoder other(clip("testsrc.mp4")); }
        EXPECT_EQ(survivor->image.getWidth(), 1280);
    }
}

} // namespace
} // namespace tavo
