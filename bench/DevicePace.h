#pragma once

#include "engine/AudioEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tavo::bench {

// Renders an engine that renders offline on a thread of its own, at an output device's pace (a block every
// block's time), as a device does while the engine is changed: a song's strips are removed only once their sound
// has faded out, which the device has to render.
class DevicePace
{
public:
    DevicePace(AudioEngine& engine, int frames, double sampleRate)
        : thread([this, &engine, frames, sampleRate] {
              using Clock = std::chrono::steady_clock;
              juce::AudioBuffer<float> buffer(2, frames);
              const auto period = std::chrono::duration_cast<Clock::duration>(
                  std::chrono::duration<double>(frames / sampleRate));
              auto due = Clock::now();
              while (! stop.load())
              {
                  engine.engine().renderOffline(buffer);
                  due += period;
                  std::this_thread::sleep_until(due);
              }
          })
    {
    }

    ~DevicePace()
    {
        stop = true;
        thread.join();
    }

    DevicePace(const DevicePace&) = delete;
    DevicePace& operator=(const DevicePace&) = delete;

private:
    std::atomic<bool> stop { false };
    std::thread thread;
};

} // namespace tavo::bench
