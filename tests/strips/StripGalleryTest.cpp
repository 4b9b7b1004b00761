/*
 * Puts a row of strips into running, empty, crashed, live and learn states, one after the other,
 * and saves a PNG of each. The single test shares one application state and one selection among
 * its strips, so each mode flag is set, drawn and cleared before the next stage. Files are drawn
 * by picture with a margin, while colour checks read plain snapshots in which a pixel equals a
 * component coordinate.
 */
#include "StripTestSupport.h"

#include "strips/AudioEffectRack.h"
#include "strips/InstrumentPicker.h"
#include "strips/PlaybackEditorView.h"

namespace tavo::testing {
namespace {

// Writes pictures of the strips and their popovers and editor into the build folder for a reviewer (and the
// README): <build>/strip-snapshots/*.png, drawn at twice the size on the window background. Also checks the
// drawing rules that only pixels show: the outline colours and the live badge.
class StripGallery : public StripFixture
{
protected:
    static juce::File folder() { return juce::File(TAVO_SNAPSHOT_DIR); }

    // Leaves a margin of 8 pixels on each side at any scale, because the shift is applied after
    // the scaling. A component of 100 by 200 at scale 2 gives an image of 216 by 416.
    static juce::Image picture(juce::Component& component, float scale = 2.0f)
    {
        const auto bounds = component.getLocalBounds();
        juce::Image image(juce::Image::RGB, static_cast<int>(bounds.getWidth() * scale) + 16,
                          static_cast<int>(bounds.getHeight() * scale) + 16, true);
        juce::Graphics g(image);
        // The image has no alpha channel, so whatever the component leaves unpainted shows this
        // grey.
        g.fillAll(TavoLookAndFeel::grey(20));
        g.addTransform(juce::AffineTransform::scale(scale).translated(8.0f, 8.0f));
        component.paintEntireComponent(g, true);
        return image;
    }

    static void write(const juce::String& name, juce::Component& component, float scale = 2.0f)
    {
        folder().createDirectory();
        const auto image = picture(component, scale);
        const auto file = folder().getChildFile(name + ".png");
        // FileOutputStream appends to a file that exists, so a picture from an earlier run has to
        // go first or the new one would land behind it.
        file.deleteFile();
        juce::FileOutputStream out(file);
        // A failed assertion leaves only this function; the calling test goes on with its next
        // picture.
        ASSERT_TRUE(out.openedOk()) << file.getFullPathName();
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }

    // The colour of the strip's outline, on its left edge halfway down.
    static juce::Colour outline(ChannelStripView& strip)
    {
        const auto image = strip.createComponentSnapshot(strip.getLocalBounds(), true, 1.0f);
        return image.getPixelAt(0, strip.getHeight() / 2);
    }
};

TEST_F(StripGallery, WritesPicturesOfTheStripsInTheirStates)
{
    setMasterUnity();
    auto piano = unityChannel("Piano Lead");
    auto pad = unityChannel("Pad");
    auto backing = unityChannel("Backing");
    auto empty = unityChannel("Instrument 4");
    ASSERT_TRUE(loadAndWait(piano, instrument("MDA Piano")));
    ASSERT_TRUE(loadAndWait(pad, instrument("MDA JX10")));
    ASSERT_TRUE(loadEffectAndWait(piano, Uuid(), effect("MDA Delay")));
    ASSERT_TRUE(loadEffectAndWait(piano, Uuid(), effect("MDA Leslie")));
    // The player strip gets its running look from these fields alone, without loading a file.
    backing->pluginPath = "internal:playback";
    backing->pluginName = "Tavo Player - intro.wav";
    backing->status = AudioChannel::statusRunning;
    piano->minNote = 48;
    pad->maxNote = 59;
    pad->transpose = -12;
    piano->raiseRawMeterPeaks(0.6f, 0.5f);

    auto& pianoStrip = addStrip(piano);
    auto& padStrip = addStrip(pad);
    addStrip(backing);
    auto& emptyStrip = addStrip(empty);
    auto& masterStrip = addMaster();
    selected = piano->id;
    // The meters get their tick after the strips exist and before the first picture, so the peaks
    // raised above can show in it.
    meterClock.tickAll();

    // The empty strip is not the selected one, so it gives the plain outline. Its tolerance is
    // tighter than that of the coloured outlines, 16 against 60.
    const auto normalOutline = outline(emptyStrip);
    EXPECT_TRUE(coloursNear(normalOutline, TavoLookAndFeel::grey(50), 16)) << normalOutline.toDisplayString(false);
    EXPECT_TRUE(coloursNear(outline(pianoStrip), TavoLookAndFeel::accent(), 60)) << "the selected strip";
    write("ChannelStrip-Running", pianoStrip);
    write("ChannelStrip-NoSource", emptyStrip);
    write("MasterStrip", masterStrip);
    // The whole root is drawn at single size: 1400 by 900 becomes a picture of 1416 by 916.
    write("StripRow", root, 1.0f);

    engine->markChannelCrashed(*pad);
    // Selecting the crashed strip makes both outline rules apply at once, and the red one must win
    // over the accent.
    selected = pad->id;
    EXPECT_TRUE(coloursNear(outline(padStrip), TavoLookAndFeel::standardRed(), 60)) << "crashed, also while selected";
    write("ChannelStrip-Crashed", padStrip);

    appState->isLiveModeEnabled = true;
    write("ChannelStrip-Live", pianoStrip);
    write("MasterStrip-Live", masterStrip);
    const auto live = pianoStrip.createComponentSnapshot(pianoStrip.getLocalBounds(), true, 1.0f);
    // Converts an 18 by 18 square from the chip's coordinates to the strip's, then samples 2
    // pixels in from its left edge at half height. A chip at (10, 6) would be read at (12, 15).
    const auto badge = pianoStrip.getLocalArea(&pianoStrip.colourChip(), juce::Rectangle<int>(0, 0, 18, 18));
    EXPECT_TRUE(coloursNear(live.getPixelAt(badge.getX() + 2, badge.getY() + 9), pianoStrip.displayColour(), 30)) << "the live badge";
    appState->isLiveModeEnabled = false;

    appState->isMidiLearnMode = true;
    pendingTarget = MidiControlTarget { MidiControlKind::channelVolume, 0 };
    write("ChannelStrip-Learn", pianoStrip);
    appState->isMidiLearnMode = false;

    click(emptyStrip.instrumentButton());
    ASSERT_NE(emptyStrip.pluginSelector(), nullptr);
    write("InstrumentPicker", *emptyStrip.pluginSelector());
    // The picker is closed before the rack of another strip opens.
    emptyStrip.setShowPluginSelector(false);

    click(pianoStrip.effectRack());
    ASSERT_NE(pianoStrip.effectRack().rack(), nullptr);
    write("EffectRack", *pianoStrip.effectRack().rack());

    const auto file = toneFile("intro.wav", 3.0, 0.3f);
    // The fixture's file panel answers with this path, so it must be set before chooseFile asks
    // for it.
    nextChosenFile = file.getFullPathName().toStdString();
    emptyStrip.choosePlayerInstrument();
    auto* editor = dynamic_cast<PlaybackEditorView*>(emptyStrip.playbackEditor());
    ASSERT_NE(editor, nullptr);
    editor->chooseFile();
    // Both times lie within the 3 second tone and leave out half a second at either end.
    editor->state().startTime = 0.5;
    editor->state().endTime = 2.5;
    write("PlaybackEditor", *editor);
}

} // namespace
} // namespace tavo::testing
