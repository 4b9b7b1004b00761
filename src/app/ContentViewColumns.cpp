// The content of the main window's two columns. Until the setlist sidebar and the work area exist, the
// columns hold stand-ins built from what does: a song list, the on-screen keyboard and a card per strip.

#include "app/ContentView.h"

#include "app/StandInSongList.h"
#include "app/StandInWorkArea.h"

namespace tavo {

std::unique_ptr<juce::Component> ContentView::makeSetlistSidebar()
{
    return std::make_unique<StandInSongList>(*viewModel);
}

std::unique_ptr<juce::Component> ContentView::makeWorkArea()
{
    return std::make_unique<StandInWorkArea>(*viewModel);
}

} // namespace tavo
