/*
 * Renders two panels to PNG files, first in edit mode and then in live mode, from one prepared
 * setlist. makeSetlist() has to come first, because it loads the song and sets the controller
 * values the panels show. write() lets pending updates arrive, takes the snapshot and looks for
 * the accent colour in it. The panels are drawn without a window, so the test gives them their
 * sizes itself.
 */
#include "PanelTestSupport.h"

#include "panels/SetlistSidebar.h"
#include "panels/WorkArea.h"

namespace tavo::testing {
namespace {

// Writes pictures of the sidebar and the work area on a small setlist into <build>/screenshots/, in edit mode and
// in live mode, for the README (docs/ holds copies) and for a reviewer.
class PanelScreenshots : public PanelFixture
{
protected:
    static juce::File folder() { return juce::File(TAVO_SCREENSHOT_DIR); }

    // A failed ASSERT leaves only this helper; the test goes on with the next picture.
    void write(const juce::String& name, juce::Component& component)
    {
        settle(5);
        folder().createDirectory();
        const auto image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
        const auto file = folder().getChildFile(name + ".png");
        // FileOutputStream opens an existing file at its end, so without this a second run would
        // append its picture to the old one.
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        // Not a blank picture: the accent-coloured titles are drawn.
        bool accentFound = false;
        for (int y = 0; y < image.getHeight() && ! accentFound; y += 2)
            for (int x = 0; x < image.getWidth() && ! accentFound; ++x)
            {
                // A range is used, not one exact colour: (255, 84, 0) passes, while white fails on
                // green and blue.
                const auto p = image.getPixelAt(x, y);
                accentFound = p.getRed() > 200 && p.getGreen() > 60 && p.getGreen() < 110 && p.getBlue() < 40;
            }
        EXPECT_TRUE(accentFound) << name;
    }

    void makeSetlist()
    {
        engine->removeAllChannels();
        auto lead = record("Piano Lead", pathOf(instrument("MDA Piano")));
        lead.color = { 1.0f, 0.33f, 0.0f };
        // The two ranges meet without overlap and fill the 88 keys set below: 21 to 59 and 60 to
        // 108, where 21 + 88 - 1 = 108.
        lead.minNote = 21;
        lead.maxNote = 59;
        auto pad = record("Warm Pad", pathOf(instrument("MDA JX10")));
        pad.color = { 0.0f, 0.76f, 0.76f };
        pad.minNote = 60;
        pad.maxNote = 108;
        auto keys = record("Rhodes", pathOf(instrument("MDA ePiano")));
        keys.color = { 0.7f, 0.2f, 0.8f };
        auto first = song("01. Opening Night", { lead, pad, keys });
        first.keyboardStartNote = 21;
        first.keyboardKeyCount = 88;
        first.songNotes = "Intro: pad alone, 8 bars\nVerse: piano enters\nBridge: watch the drummer";
        first.tempoBpm = 96;
        setSongs({ first, song("02. Midnight Train", { record("Organ", "") }),
                   song("03. Glass Harbour", { record("Strings", "") }),
                   song("04. Encore: Homeward", { record("Piano", "") }) });
        view->selectSong(0);
        // The switch must be finished before the next line, which takes the first channel and
        // needs one to exist.
        ASSERT_TRUE(finishSwitch());
        view->selectedChannelId = engine->channels().front()->id;
        state->isDirty = true;
        // 48 falls in the lead's range, the other three in the pad's.
        state->pressedNotes = std::set<std::uint8_t> { 48, 64, 67, 71 };
        state->modulationValue = 0.35f;
        state->pitchBendValue = 0.4f;
        state->sustainPedalValue = 1.0f;
        state->expressionValue = 0.7f;
    }
};

TEST_F(PanelScreenshots, SidebarAndWorkAreaInEditAndLiveMode)
{
    makeSetlist();
    SetlistSidebar sidebar(*view);
    sidebar.setSize(SetlistSidebar::width, 860);
    WorkArea area(*view);
    // Grows past 860 when the content needs more, so that the snapshot, taken from the local
    // bounds, holds all of it.
    area.setSize(1200, std::max(860, area.preferredHeight()));
    write("sidebar-edit", sidebar);
    write("work-area-edit", area);

    view->setLiveMode(true);
    write("sidebar-live", sidebar);
    write("work-area-live", area);
    state->pressedNotes = std::set<std::uint8_t> {};
}

} // namespace
} // namespace tavo::testing
