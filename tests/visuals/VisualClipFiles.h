/*
 * Gives tests real video files to decode and the helpers to judge what comes out. The first call
 * of available() builds a folder for this process and encodes the clips into it; path() only joins
 * names, so a test calls available() first and skips when it returns false. Frames fetched by
 * frameFrom() or from a player go through centre() and near() to be compared with an expected
 * colour.
 */
#pragma once

#include "visuals/ClipFrame.h"
#include "visuals/TavoVisualClipPlayer.h"
#include "visuals/TavoVisualEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace tavo::testing {

// Small real clips made once per test program by the ffmpeg command-line tool; tests skip without it.
class VisualClipFiles
{
public:
    // The static local makes the files on the first call and keeps the answer, so a failed attempt
    // is not repeated either.
    static bool available()
    {
        static const bool made = make();
        return made;
    }

    static std::string path(const std::string& name) { return (folder() / name).string(); }

    struct Bgra
    {
        int b, g, r, a;
    };

    // Reads four bytes at the middle pixel, (32, 24) in a 64x48 clip, so the image must have four
    // bytes per pixel in the order blue, green, red, alpha.
    static Bgra centre(const ClipFrame& frame)
    {
        const juce::Image::BitmapData pixels(frame.image, juce::Image::BitmapData::readOnly);
        const std::uint8_t* p = pixels.getPixelPointer(pixels.width / 2, pixels.height / 2);
        return { p[0], p[1], p[2], p[3] };
    }

    // Lossy encoding shifts colours a little, so each channel may differ by the tolerance,
    // inclusive: against red 255, a value of 231 passes and 230 does not.
    static bool near(Bgra actual, Bgra expected, int tolerance = 24)
    {
        return std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.g - expected.g) <= tolerance
               && std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.a - expected.a) <= tolerance;
    }

    static constexpr Bgra red { 0, 0, 255, 255 };
    static constexpr Bgra blue { 255, 0, 0, 255 };

    // Runs the message-thread work of the inbox until the condition holds; a bound keeps a fault from hanging.
    template <typename Condition>
    static bool pumpUntil(MainThreadInbox& inbox, Condition condition)
    {
        for (int i = 0; i < 5000 && ! condition(); ++i)
        {
            inbox.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Work that arrived during the last sleep still counts. The condition is asked again
        // afterwards, so it must bear repeated calls.
        inbox.runPending();
        return condition();
    }

    // The player's frame for now once decoding has reached the given clip time.
    static ClipDecoder::FramePtr frameFrom(TavoVisualClipPlayer& player, double clipTime)
    {
        // When the tries run out, this is the last frame seen, which may be null or earlier than
        // asked for; callers have to check it.
        ClipDecoder::FramePtr frame;
        for (int i = 0; i < 5000; ++i)
        {
            frame = player.frameForNow();
            if (frame != nullptr && frame->clipTime >= clipTime - 1e-6)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frame;
    }

private:
    static std::filesystem::path folder()
    {
        // The process id keeps test programs running at the same time out of each other's files.
        static const auto where = std::filesystem::temp_directory_path() / ("tavo-visual-clips-" + std::to_string(::getpid()));
        return where;
    }

    // Raw RGB pictures encoded as PNG, so no colour conversion stands between the bytes and the decoder.
    static bool solid(const std::string& name, int r, int g, int b, int width, int height)
    {
        // The clip itself is named with a prefix: "a.mov" leaves a.mov.rgb as input and
        // solid-a.mov as the result.
        const auto raw = folder() / (name + ".rgb");
        {
            // The inner scope closes the stream, so every byte is on disk before ffmpeg reads it.
            // 25 pictures at 25 per second make one second; at 32x18 that is 43200 bytes.
            std::ofstream out(raw, std::ios::binary);
            for (int pixel = 0; pixel < 25 * width * height; ++pixel)
                out << static_cast<char>(r) << static_cast<char>(g) << static_cast<char>(b);
        }
        return run("solid-" + name, "-f rawvideo -pixel_format rgb24 -video_size " + std::to_string(width) + "x"
                                        + std::to_string(height) + " -framerate 25 -i '" + raw.string() + "' -c:v png");
    }

    static bool run(const std::string& name, const std::string& arguments)
    {
        const auto command = "ffmpeg -v error -nostdin -y " + arguments + " '" + path(name) + "'";
        return std::system(command.c_str()) == 0;
    }

    static bool make()
    {
        if (std::system("ffmpeg -version > /dev/null 2>&1") != 0)
            return false;
        std::filesystem::create_directories(folder());
        // Registered after folder() has built its static path, so at exit this runs before that
        // path is destroyed. The error code keeps a failed removal from throwing inside an exit
        // handler.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder(), ignored);
        });
        // The chain stops at the first clip that fails. In redblue.mp4 each colour lasts 0.4 s,
        // ten frames, so blue starts at clip time 0.4.
        const bool made = run("red.mp4", "-f lavfi -i color=c=red:s=64x48:r=25:d=1 -pix_fmt yuv420p")
                          && run("blue.mp4", "-f lavfi -i color=c=blue:s=64x48:r=25:d=1 -pix_fmt yuv420p")
                          && run("redblue.mp4", "-f lavfi -i color=c=red:s=64x48:r=25:d=0.4 "
                                                "-f lavfi -i color=c=blue:s=64x48:r=25:d=0.4 "
                                                "-filter_complex [0:v][1:v]concat=n=2:v=1:a=0 -pix_fmt yuv420p")
                          && run("sound-only.mp4", "-f lavfi -i sine=d=0.5 -c:a aac")
                          && run("pattern.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25:d=1 -pix_fmt yuv420p")
                          && solid("a.mov", 200, 100, 50, 32, 18) && solid("b.mov", 60, 120, 240, 32, 18)
                          && solid("c.mov", 128, 200, 90, 32, 18) && solid("d.mov", 250, 250, 0, 24, 18);
        if (! made)
            return false;
        std::ofstream(path("text.mp4")) << "Not a movie.\n";
        std::ofstream(path("empty.mp4"));
        // The first third of a good clip, so the file begins like a movie but is incomplete.
        std::filesystem::copy_file(path("redblue.mp4"), path("cut.mp4"));
        std::filesystem::resize_file(path("cut.mp4"), std::filesystem::file_size(path("redblue.mp4")) / 3);
        return true;
    }
};

} // namespace tavo::testing
