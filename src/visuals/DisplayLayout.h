#pragma once

#include <vector>

namespace tavo::DisplayLayout {

// A cheap fingerprint of how the X server lays out its displays: each screen's size and work area
// (_NET_WORKAREA), the RandR CRTCs in use with their geometry and the primary output, and the Xinerama
// screens. It changes when a display comes, goes, moves or changes size.
// JUCE reads the displays with XRRGetScreenResources, which makes the X server probe every connector for
// monitors (tens of milliseconds on real hardware, with the server blocked meanwhile); reading them every
// second would make the projection stutter every second. This asks only for what the server already knows
// (XRRGetScreenResourcesCurrent), so it can be compared often and JUCE asked again only when it changed.
// Empty without an X server. Uses Tavo's own X connection.
// Thread: message thread.
std::vector<long> signature();

} // namespace tavo::DisplayLayout
