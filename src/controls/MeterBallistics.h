#pragma once

namespace tavo {

// The level meter's arithmetic: the display scale in decibels with its floor at −48 dB, the stabiliser, the
// display ballistics and the peak hold, per tick, and the segment rules of one column. Pure; any thread.
namespace MeterBallistics {

inline constexpr double floorDecibels = -48.0;
inline constexpr double silenceLevel = 1e-6;
inline constexpr double stabiliserThreshold = 0.02;
inline constexpr double stabiliserFall = 0.34;
inline constexpr double displayRise = 0.98;
inline constexpr double displayFall = 0.24;
inline constexpr double holdSeconds = 0.22;
inline constexpr double holdFallPerTick = 0.055;
inline constexpr double holdDrawThreshold = 0.0001;

// One side (left or right) of a meter: what the ticks move.
struct Side
{
    double target = 0.0;
    double displayed = 0.0;
    double hold = 0.0;
    double holdTime = 0.0;
    double stabilized = 0.0;
};

// A linear amplitude to the display scale 0…1: 0 at or below 1e-6 and below −48 dB after calibration,
// ((min(dB, 0) + 48) ÷ 48) ^ 0.9 otherwise, so 0 dB and above read 1.
double scale(double level, double calibrationDecibels);

// The stabiliser: values below 0.02 count as 0; a rise is taken at once, a fall by 34 % of the gap per
// tick. The result is the side's stabilised value and its target.
void stabilise(Side& side, double scaleValue);

// The display ballistics (98 % of the gap per tick up, 24 % down) and the peak hold (0.22 s at the peak,
// then 0.055 per tick down to the display; equal to the display when disabled).
void animate(Side& side, bool peakHoldEnabled, double refreshRate);

// The linear gain the master meter gives the sum of the channels' peaks: 0 when muted, else the fader law.
float aggregateGain(float masterVolume, bool masterMuted);

// Segment i (0 at the bottom) of n: its ratio (i + 1) ÷ n, whether it is lit at a displayed value, its
// colour zone, and the height of every segment in a column of height H with 1 point between segments.
enum class Zone
{
    green,
    amber,
    red,
};
double segmentRatio(int index, int count);
bool isLit(int index, int count, double displayed);
Zone zone(int index, int count);
double segmentHeight(double columnHeight, int count);
int litSegmentCount(int count, double displayed);

} // namespace MeterBallistics
} // namespace tavo
