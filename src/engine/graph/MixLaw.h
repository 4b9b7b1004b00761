#pragma once

namespace tavo {

// The mix law: the linear level of a strip from its fader, gain, mute and solo, and of the master from its
// fader and mute. Pure; the same arithmetic the controls show (fader × gain in float).
// Thread: any; allocates nothing and takes no lock.
namespace MixLaw {

// anySolo: whether any strip (the master never counts) has solo set. With a solo somewhere a strip sounds only
// when it is soloed and not muted; otherwise when it is not muted.
float stripLevel(float volume, float gain, bool mute, bool solo, bool anySolo) noexcept;

// 0 when muted, else the fader's linear gain; the master has no gain stage and no solo.
float masterLevel(float volume, bool mute) noexcept;

} // namespace MixLaw
} // namespace tavo
