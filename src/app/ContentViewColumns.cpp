// The content of the main window's two columns: the setlist sidebar and the work area with the full strips.

#include "app/ContentView.h"

#include "app/StripWiring.h"
#include "panels/SetlistSidebar.h"
#include "panels/WorkArea.h"

namespace tavo {

std::unique_ptr<juce::Component> ContentView::makeSetlistSidebar()
{
    return std::make_unique<SetlistSidebar>(*viewModel);
}

std::unique_ptr<juce::Component> ContentView::makeWorkArea()
{
    return std::make_unique<WorkArea>(*viewModel, StripWiring::stripFactory(*viewModel, meterClock, dialogs));
}

} // namespace tavo
