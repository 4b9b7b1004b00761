/*
 * Puts channel strip views on real channels and checks that clicks, typing and direct calls change
 * the channel, the application state and the rendered sound as intended, and that the strip's
 * faces follow. Control runs from strip to channel and back: an action writes a channel value, and
 * the strip redraws from what the channel publishes. Plug-in loading is asynchronous, so tests
 * check the immediate state first and then call waitForLoads before looking at the result. The
 * strips share the application state and one colour panel, so several tests use two or more strips
 * to show which one an action reaches.
 */
#include "StripTestSupport.h"

#include "strips/InstrumentPicker.h"
#include "strips/SharedColourPanel.h"

#include <algorithm>
#include <cstdlib>

namespace tavo::testing {
namespace {

class ChannelStrip : public StripFixture
{
protected:
    // Chooses an instrument in the strip's picker as a user does: opens it with the button, clicks its row.
    void chooseInPicker(ChannelStripView& strip, const std::string& name)
    {
        // The picker exists only after the button has opened it, so the pointer is fetched after
        // the click and checked before use.
        click(strip.instrumentButton());
        auto* picker = strip.pluginSelector();
        ASSERT_NE(picker, nullptr);
        auto& list = picker->search().groupedList();
        // rowCentre yields an empty result when the name is not listed. Stopping here names the
        // missing instrument, where dereferencing the empty result would be undefined.
        const auto row = list.rowCentre(name);
        ASSERT_TRUE(row) << name << " is not listed";
        clickAt(list, *row);
    }

    // A colour picked in the shared panel, reported as the panel reports the user's picks.
    void pick(juce::Colour colour)
    {
        // With sendNotification the JUCE selector posts its change message instead of calling
        // listeners directly, so the message loop must run before the channel holds the new
        // colour.
        SharedColourPanel::shared().selector().setCurrentColour(colour, juce::sendNotification);
        settle(5);
    }

    // Status bytes 0x90 and 0x80 are note on and note off on the first MIDI channel; 100 is the
    // velocity. Both helpers default to the same note, so a plain releaseNote ends a plain
    // playNote.
    void playNote(std::uint8_t note = 60) { engine->routeMIDI(0x90, note, 100); }
    void releaseNote(std::uint8_t note = 60) { engine->routeMIDI(0x80, note, 0); }
};

TEST_F(ChannelStrip, AnInstrumentChosenInThePickerLoadsWithOneCountedLoadAndSounds)
{
    setMasterUnity();
    auto channel = unityChannel("Keys");
    auto& strip = addStrip(channel);
    // An empty strip shows the generic caption at the full 120 pixels with no menu button. Once
    // the instrument is loaded the button shrinks to 96 and the menu button takes the space beside
    // it.
    EXPECT_EQ(strip.instrumentButton().face().text, "Plugin");
    EXPECT_EQ(strip.instrumentButton().getWidth(), 120);
    EXPECT_FALSE(strip.instrumentMenuButton().isVisible());

    chooseInPicker(strip, "MDA Piano");
    EXPECT_FALSE(strip.showsPluginSelector()) << "choosing closes the picker";
    // At once: one load on the overlay, the button waiting, the setlist changed.
    EXPECT_TRUE(appState->showLoadingModal.get());
    EXPECT_EQ(appState->totalLoadsCount.get(), 1);
    EXPECT_EQ(appState->loadingMessage.get(), "Loading plug-ins");
    EXPECT_TRUE(appState->isDirty.get());
    EXPECT_EQ(channel->status.get(), AudioChannel::statusLoading);
    EXPECT_EQ(strip.instrumentButton().face().text, juce::String::fromUTF8("\u23f3  ..."));
    EXPECT_FALSE(strip.instrumentButton().isEnabled());

    waitForLoads();
    EXPECT_EQ(appState->remainingLoadsCount.get(), 0);
    EXPECT_EQ(channel->status.get(), AudioChannel::statusRunning);
    EXPECT_EQ(channel->pluginPath.get(), componentIdentifier(instrument("MDA Piano")));
    EXPECT_EQ(strip.instrumentButton().face().text, "MDA Piano");
    EXPECT_EQ(strip.instrumentButton().face().fill, TavoLookAndFeel::rgb(30, 54, 30));
    EXPECT_EQ(strip.instrumentButton().getWidth(), 96);
    EXPECT_TRUE(strip.instrumentMenuButton().isVisible());
    EXPECT_EQ(strip.statusText(), "RUNNING");
    EXPECT_EQ(strip.statusColour(), TavoLookAndFeel::standardGreen());

    // Silence is measured first, so that the peak found after the note can only come from that
    // note.
    EXPECT_LT(renderPeak(4), 1e-5f);
    playNote();
    EXPECT_GT(renderPeak(48000 / blockSize / 4), 0.01f) << "the chosen piano sounds";
    releaseNote();
}

TEST_F(ChannelStrip, AFailedLoadShowsTheErrorFaceAndStillEndsTheCount)
{
    auto channel = unityChannel("Keys");
    auto& strip = addStrip(channel);
    // Starts from an installed component and changes its identifier and its subtype code. XOR with
    // 1 flips the lowest bit, so the code differs from the piano's whatever its value, and the
    // load has nothing to find.
    PluginComponent missing = instrument("MDA Piano");
    missing.identifier = "not installed";
    missing.componentSubType ^= 1;
    strip.selectInstrument(missing);
    EXPECT_TRUE(appState->isDirty.get()) << "choosing marks the setlist changed even when the load then fails";
    // This wait ends only if the failed load is also counted as finished; otherwise the overlay
    // would stay up for good.
    waitForLoads();
    EXPECT_EQ(channel->status.get(), AudioChannel::statusLoadFailed);
    EXPECT_EQ(strip.instrumentButton().face().text, juce::String::fromUTF8("\u26a0  Error"));
    EXPECT_TRUE(strip.instrumentButton().isEnabled());
    EXPECT_EQ(strip.instrumentButton().getWidth(), 120) << "a failed load does not count as loaded";
    EXPECT_FALSE(strip.instrumentMenuButton().isVisible());
    click(strip.instrumentButton());
    EXPECT_TRUE(strip.showsPluginSelector()) << "pressing the error face opens the picker again";
}

TEST_F(ChannelStrip, TheSearchTextIsSharedByEveryPickerAndFiltersAsTyped)
{
    auto& first = addStrip(unityChannel("A"));
    auto& second = addStrip(unityChannel("B"));
    click(first.instrumentButton());
    auto& search = first.pluginSelector()->search();
    // The match ignores case: "epia" is found in "MDA ePiano", but not in "MDA Piano", where a
    // space comes before the P. Hence one group with the ePiano as its first entry.
    type(search.searchField(), "epia");
    EXPECT_EQ(appState->pluginSelectorFilter.get(), "epia");
    ASSERT_EQ(search.groupedList().groups().size(), 1u);
    EXPECT_EQ(search.groupedList().groups()[0].components[0].name, "MDA ePiano");

    type(search.searchField(), "no such plug-in");
    EXPECT_TRUE(search.showsEmptyState());
    EXPECT_TRUE(first.pluginSelector()->playerEntry().isVisible()) << "the built-in entries stay";
    first.setShowPluginSelector(false);

    click(second.instrumentButton());
    // The second picker was never typed into; its field takes the text from the filter in the
    // application state. Emptying it there brings the list back.
    EXPECT_EQ(second.pluginSelector()->search().searchField().getText(), "no such plug-in");
    type(second.pluginSelector()->search().searchField(), "");
    EXPECT_FALSE(second.pluginSelector()->search().showsEmptyState());
}

TEST_F(ChannelStrip, AStripThatKeepsLosingBlocksSaysSoWithTheCountInItsStatusRow)
{
    auto channel = unityChannel("Keys");
    auto& strip = addStrip(channel);
    // Path, status and counters are written straight into the channel without loading anything,
    // because the status row is derived from these values alone.
    channel->pluginPath = std::string("aucd:1635085685:1:2");
    channel->status = AudioChannel::statusRunning;
    channel->lostBlocks = 37u;
    EXPECT_EQ(strip.statusText(), "RUNNING") << "blocks lost a while ago";
    EXPECT_EQ(strip.statusColour(), TavoLookAndFeel::standardGreen());

    // The flag decides whether dropouts are shown, and the counter only supplies the number: 37
    // lost blocks alone still read RUNNING, with the flag they read DROPOUTS 37.
    channel->losingBlocks = true;
    EXPECT_EQ(strip.statusText(), "DROPOUTS 37");
    EXPECT_EQ(strip.statusColour(), TavoLookAndFeel::standardYellow());
    appState->language = Language::german;
    EXPECT_EQ(strip.statusText(), "AUSSETZER 37");

    // The crashed status wins over the dropout flag, which is still set here. Clearing the flag
    // then returns the row to plain running, although the counter still holds 37.
    channel->status = AudioChannel::statusCrashed;
    EXPECT_EQ(strip.statusText(), juce::String::fromUTF8("ABGESTÜRZT")) << "a crash says more";
    channel->status = AudioChannel::statusRunning;
    channel->losingBlocks = false;
    EXPECT_EQ(strip.statusText(), "AKTIV");
    EXPECT_EQ(strip.statusColour(), TavoLookAndFeel::standardGreen());
}

TEST_F(ChannelStrip, CrashSilencesTheStripAndReviveBringsItBackAsItWas)
{
    setMasterUnity();
    auto channel = unityChannel("Keys");
    auto& strip = addStrip(channel);
    ASSERT_TRUE(loadAndWait(channel, instrument("MDA Piano")));
    // The strip is selected so that two outline colours compete: red must win while it is crashed,
    // and the accent colour must return after the revival.
    selected = channel->id;
    // A setting away from the plug-in's default, in its state once a block has been rendered with it.
    const auto hardness = [&] { return hosted(*channel).plugin().getParameters()[2]; };
    // If 0.9 were the default, a freshly loaded plug-in would pass the last check without its
    // state having been restored.
    ASSERT_NE(hardness()->getDefaultValue(), 0.9f);
    hardness()->setValueNotifyingHost(0.9f);
    renderPeak(1);

    choose(strip.crashMenu(), "CRASH PLUGIN");
    EXPECT_EQ(channel->status.get(), AudioChannel::statusCrashed);
    EXPECT_EQ(strip.statusText(), "CRASHED");
    EXPECT_EQ(strip.statusColour(), TavoLookAndFeel::standardRed());
    EXPECT_EQ(strip.outlineColour(), TavoLookAndFeel::standardRed()) << "red also while selected";
    EXPECT_EQ(strip.outlineWidth(), 1.5f);
    EXPECT_EQ(strip.instrumentButton().face().text, "MDA Piano") << "the path stays set";
    EXPECT_TRUE(strip.instrumentMenuButton().isVisible());
    // A note is sent to the crashed strip so that the silence shows blocked sound and not merely a
    // lack of input.
    playNote();
    EXPECT_LT(renderPeak(48000 / blockSize / 4), 1e-5f) << "a crashed strip is silent";
    releaseNote();

    choose(strip.crashMenu(), "REVIVE");
    EXPECT_TRUE(appState->showLoadingModal.get());
    waitForLoads();
    EXPECT_EQ(channel->status.get(), AudioChannel::statusRunning);
    EXPECT_EQ(strip.outlineColour(), TavoLookAndFeel::accent().withAlpha(0.85f));
    EXPECT_FALSE(appState->isDirty.get()) << "reviving does not mark the setlist changed";
    playNote();
    EXPECT_GT(renderPeak(48000 / blockSize / 4), 0.01f) << "the revived piano sounds";
    releaseNote();
    EXPECT_NEAR(hardness()->getValue(), 0.9f, 1e-4f) << "with the setting it had before the crash";
}

TEST_F(ChannelStrip, ReviveReloadsWhatThePathNamesOrNothing)
{
    const auto piano = instrument("MDA Piano");
    // One path with the status expected after a revival. counted tells whether the revival starts
    // a load, which shows as the loading overlay.
    struct Case
    {
        std::string path;
        std::string expectedStatus;
        bool counted;
    };
    // A path revives the strip when it names an installed component, either by its codes or by
    // exact manufacturer and name. Two or four numbers after "aucd:" load nothing and leave the
    // strip crashed. An empty path is the one case that changes the status without a load.
    const std::vector<Case> cases = {
        { componentIdentifier(piano), AudioChannel::statusRunning, true },
        { "au:" + piano.manufacturerName + ":" + piano.name, AudioChannel::statusRunning, true },
        { "au:" + piano.manufacturerName + ":mda piano", AudioChannel::statusCrashed, false }, // exact names only
        { "aucd:1:2", AudioChannel::statusCrashed, false },
        { "aucd:1635085685:1:2:3", AudioChannel::statusCrashed, false },
        { "internal:playback", AudioChannel::statusCrashed, false }, // no file: nothing
        { "", AudioChannel::statusNoPlugin, false },                 // no source: unloaded again
    };
    for (const auto& c : cases)
    {
        auto channel = unityChannel("Strip");
        auto& strip = addStrip(channel);
        channel->pluginPath = c.path;
        // The crash is set by hand, with no plug-in ever loaded, so the path is all the revival
        // has to go on.
        channel->status = AudioChannel::statusCrashed;
        strip.reviveIfNotLive();
        // Read before waiting, because the overlay is raised within the call and is gone once the
        // load has ended. Where nothing was counted the wait has nothing to wait for.
        EXPECT_EQ(appState->showLoadingModal.get(), c.counted) << c.path;
        waitForLoads();
        EXPECT_EQ(channel->status.get(), c.expectedStatus) << c.path;
    }
}

TEST_F(ChannelStrip, MuteAndSoloChangeWhatIsHeard)
{
    setMasterUnity();
    auto a = unityChannel("A");
    auto b = unityChannel("B");
    // The levels 0.25 and 0.5 give each combination its own sum: A alone 0.25, B alone 0.5, both
    // 0.75, neither 0. The measured level therefore tells exactly which strips are heard.
    installSource(*a, 0.25f);
    installSource(*b, 0.5f);
    auto& stripA = addStrip(a);
    auto& stripB = addStrip(b);
    EXPECT_NEAR(renderedLevel().first, 0.75f, 1e-3f);

    click(stripA.muteButton());
    EXPECT_TRUE(a->mute.get());
    EXPECT_TRUE(stripA.muteButton().isOn());
    EXPECT_TRUE(appState->isDirty.get());
    EXPECT_NEAR(renderedLevel().first, 0.5f, 1e-3f);

    click(stripA.soloButton()); // soloed but muted: silent; B is not soloed: silent
    EXPECT_NEAR(renderedLevel().first, 0.0f, 1e-4f);
    // Unmuting A leaves it as the one soloed strip, so 0.25 is heard. Soloing B as well brings
    // back 0.75, since solos add up and do not replace each other.
    click(stripA.muteButton());
    EXPECT_NEAR(renderedLevel().first, 0.25f, 1e-3f);
    click(stripB.soloButton());
    EXPECT_NEAR(renderedLevel().first, 0.75f, 1e-3f);

    // Live mode leaves mute and solo working.
    appState->isLiveModeEnabled = true;
    click(stripB.muteButton());
    EXPECT_NEAR(renderedLevel().first, 0.25f, 1e-3f);
}

TEST_F(ChannelStrip, InLearnModeTheLearnableControlsPickTargetsWithTheStripPosition)
{
    auto first = unityChannel("A");
    auto second = unityChannel("B");
    auto third = unityChannel("C");
    addStrip(first);
    auto& stripB = addStrip(second);
    auto& stripC = addStrip(third);
    appState->isMidiLearnMode = true;
    appState->isDirty = false;

    click(stripB.muteButton());
    // Target positions count from 0, so the second strip is 1 and the third is 2.
    EXPECT_EQ(pendingTarget.get(), (MidiControlTarget { MidiControlKind::channelMute, 1 }));
    EXPECT_FALSE(second->mute.get()) << "in learn mode the button picks the target and never toggles";
    EXPECT_FALSE(appState->isDirty.get());
    EXPECT_TRUE(stripB.learnDecoration(MidiControlKind::channelMute).showsPending());
    EXPECT_FALSE(stripC.learnDecoration(MidiControlKind::channelMute).showsPending());

    // The decoration over the fader takes the click in learn mode.
    auto& overFader = stripC.learnDecoration(MidiControlKind::channelVolume);
    EXPECT_TRUE(overFader.showsOutline());
    clickAt(overFader, overFader.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ(pendingTarget.get(), (MidiControlTarget { MidiControlKind::channelVolume, 2 }));
    for (auto kind : { MidiControlKind::channelGain, MidiControlKind::channelReverb, MidiControlKind::channelSolo })
    {
        auto& decoration = stripC.learnDecoration(kind);
        clickAt(decoration, decoration.getLocalBounds().getCentre().toFloat());
        EXPECT_EQ(pendingTarget.get(), (MidiControlTarget { kind, 2 }));
    }
    // The click on the decoration must not get through to the fader underneath, which would have
    // moved the volume to the clicked place.
    EXPECT_EQ(third->volume.get(), 0.75f);

    // A reorder moves the position the targets carry.
    stripC.setLiveIndex(1);
    EXPECT_TRUE(stripC.learnDecoration(MidiControlKind::channelSolo).showsPending() == false);
    pendingTarget = MidiControlTarget { MidiControlKind::channelSolo, 0 };
    EXPECT_TRUE(stripC.learnDecoration(MidiControlKind::channelSolo).showsPending());

    appState->isMidiLearnMode = false;
    EXPECT_FALSE(stripC.learnDecoration(MidiControlKind::channelSolo).showsOutline());
}

TEST_F(ChannelStrip, TheContextMenuFollowsTheClipboardAndLiveModeAndSelectsFirst)
{
    auto channel = unityChannel("Pad");
    auto& strip = addStrip(channel);
    // The order matters: the enabled flags of each case below are matched to these items by index.
    const std::vector<TextKey> items = { TextKey::cutChannel, TextKey::copyChannel, TextKey::pasteChannel,
                                         TextKey::duplicateChannel, TextKey::deleteChannel };
    struct Case
    {
        bool live, clipboard;
        std::vector<bool> enabled;
    };
    // Paste is the one item that depends on the clipboard; live mode disables all five whatever
    // the clipboard holds.
    for (const auto& c : std::vector<Case> { { false, false, { true, true, false, true, true } },
                                             { false, true, { true, true, true, true, true } },
                                             { true, true, { false, false, false, false, false } },
                                             { true, false, { false, false, false, false, false } } })
    {
        appState->isLiveModeEnabled = c.live;
        canPaste = c.clipboard;
        // The menu is built anew for each case, because the enabled flags are fixed when it is
        // built from the current mode and clipboard.
        const auto menu = strip.contextMenu();
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            const auto* item = StripMenus::find(menu, text(items[i]));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->isEnabled, c.enabled[i]) << text(items[i]) << " live " << c.live << " clipboard " << c.clipboard;
        }
    }

    appState->isLiveModeEnabled = false;
    canPaste = true;
    // Nothing may be selected beforehand, or the check after the copy would prove nothing about
    // the menu item.
    ASSERT_FALSE(selected.get());
    choose(strip.contextMenu(), "Copy Channel");
    EXPECT_EQ(selected.get(), channel->id) << "an item selects the strip first";
    for (const auto& name : { "Cut Channel", "Paste Channel", "Duplicate Channel", "Delete Channel" })
        choose(strip.contextMenu(), name);
    EXPECT_EQ(commands, (std::vector<std::string> { "copy Pad", "cut Pad", "paste Pad", "duplicate Pad", "delete Pad" }));

    // The "x" deletes without selecting; not in live mode.
    selected = std::nullopt;
    click(strip.removeButton());
    EXPECT_EQ(commands.back(), "delete Pad");
    EXPECT_FALSE(selected.get());
    appState->isLiveModeEnabled = true;
    EXPECT_FALSE(strip.removeButton().isEnabled());
    strip.removeChannelIfNotLive();
    // Five menu commands and one delete from the "x" make six. The direct call in live mode must
    // add no seventh.
    EXPECT_EQ(commands.size(), 6u);

    // A right click anywhere on the strip opens the menu; a plain click between the rows selects.
    appState->isLiveModeEnabled = false;
    clickAt(strip, { 5.0f, 200.0f });
    EXPECT_EQ(selected.get(), channel->id);
    EXPECT_EQ(strip.outlineColour(), TavoLookAndFeel::accent().withAlpha(0.85f));
}

// The popup menus open now, on the desktop, with their titles (a menu of the name field would be one of them).
std::vector<juce::Component*> openMenus()
{
    std::vector<juce::Component*> menus;
    auto& desktop = juce::Desktop::getInstance();
    // JUCE puts each open popup menu on the desktop as a component of its own named "menu". The
    // visibility check leaves out hidden ones.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i); c->getName() == "menu" && c->isVisible())
            menus.push_back(c);
    return menus;
}

// Collects the titles depth first, as the items sit at some depth inside the menu window. JUCE
// keeps its item components private, so they are recognised by their accessibility role. A
// component without a native window has no handler, hence the null check.
std::vector<juce::String> itemTitles(juce::Component& menu)
{
    std::vector<juce::String> titles;
    for (auto* child : menu.getChildren())
    {
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
            titles.push_back(handler->getTitle());
        for (const auto& title : itemTitles(*child))
            titles.push_back(title);
    }
    return titles;
}

// A right click on the name field, or anywhere else on the strip, opens one menu, the strip's (not the field's
// editing menu as well), where the pointer is. Delivered through the window, as the display delivers a click.
TEST_F(ChannelStrip, ARightClickOpensTheStripMenuAloneAtThePointer)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";
    auto& strip = addStrip(unityChannel("Pad"));
    // Mouse events are fed in through the native window's peer, and a component gets a peer only
    // once it is on the desktop.
    root.addToDesktop(0);
    root.setVisible(true);
    auto* peer = root.getPeer();
    ASSERT_NE(peer, nullptr);
    struct Case
    {
        const char* name;
        juce::Component& target;
        juce::Point<int> at;
    };
    const Case cases[] = {
        { "the name field", strip.nameField(), strip.nameField().getLocalBounds().getCentre() },
        { "between the rows", strip, { 5, 200 } },
    };
    for (const auto& c : cases)
    {
        // The same point is needed twice: relative to the root, which is what the peer expects,
        // and in screen coordinates, to compare with the menu's position.
        const auto inWindow = root.getLocalPoint(&c.target, c.at).toFloat();
        const auto onScreen = c.target.localPointToGlobal(c.at);
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inWindow,
                               juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier),
                               juce::MouseInputSource::defaultPressure, 0.0f, now);
        // The list is taken between press and release, so that a menu opening only at the release
        // would be missed and the test would fail. The release follows one millisecond later with
        // no button held.
        const auto menus = openMenus(); // shown at the press
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inWindow, juce::ModifierKeys(),
                               juce::MouseInputSource::defaultPressure, 0.0f, now + 1);
        ASSERT_EQ(menus.size(), 1u) << c.name;
        const auto titles = itemTitles(*menus[0]);
        EXPECT_NE(std::find(titles.begin(), titles.end(), text(TextKey::cutChannel)), titles.end()) << c.name;
        // The distance is taken from the menu's top left corner. The 8 pixels allow for a small
        // offset but not for a menu placed against the strip or the field.
        EXPECT_LE(menus[0]->getScreenPosition().getDistanceFrom(onScreen), 8)
            << c.name << ": the menu at " << menus[0]->getScreenPosition().toString() << ", the pointer at "
            << onScreen.toString();
        // Closing needs the message loop to run. A menu left over from the first case would make
        // the count two in the second.
        juce::PopupMenu::dismissAllActiveMenus();
        pump([] { return openMenus().empty(); });
    }
    root.removeFromDesktop();
}

TEST_F(ChannelStrip, LiveModeBlocksTheRiskyEditsAndKeepsThePerformanceControls)
{
    std::vector<std::shared_ptr<AudioChannel>> channels;
    for (int i = 0; i < 10; ++i)
        channels.push_back(unityChannel("S" + std::to_string(i + 1)));
    auto& first = addStrip(channels[0]);
    for (int i = 1; i < 9; ++i)
        addStrip(channels[static_cast<std::size_t>(i)]);
    // The first strip stays empty and the tenth gets a piano, because live mode treats the
    // instrument button differently in the two cases.
    auto& tenth = addStrip(channels[9]);
    ASSERT_TRUE(loadAndWait(channels[9], instrument("MDA Piano")));

    EXPECT_FALSE(first.colourChip().showsBadge());
    EXPECT_EQ(first.colourChip().bar().getWidth(), 120);
    appState->isLiveModeEnabled = true;
    // In live mode the colour bar shrinks from 120 to 97 pixels and the first strip shows its
    // number. The tenth shows no badge, yet its bar shrinks too, so the bars stay equally wide.
    EXPECT_EQ(first.colourChip().badge(), "1");
    EXPECT_EQ(first.colourChip().bar().getWidth(), 97);
    EXPECT_FALSE(tenth.colourChip().showsBadge());
    EXPECT_EQ(tenth.colourChip().bar().getWidth(), 97);

    // The casts give the list a single element type; a braced list of pointers to different
    // component classes could not be deduced.
    for (juce::Component* blocked : { static_cast<juce::Component*>(&first.colourChip().bar()), static_cast<juce::Component*>(&first.nameField()),
                                      static_cast<juce::Component*>(&first.removeButton()), static_cast<juce::Component*>(&first.crashMenuButton()),
                                      static_cast<juce::Component*>(&first.instrumentButton()), static_cast<juce::Component*>(&tenth.instrumentMenuButton()) })
        EXPECT_FALSE(blocked->isEnabled()) << blocked->getName();
    EXPECT_TRUE(tenth.instrumentButton().isEnabled()) << "a loaded instrument's editor still opens";
    for (juce::Component* open : { static_cast<juce::Component*>(&first.fader()), static_cast<juce::Component*>(&first.gainKnob()),
                                   static_cast<juce::Component*>(&first.sustainToggle()), static_cast<juce::Component*>(&first.muteButton()),
                                   static_cast<juce::Component*>(&first.splitControl()), static_cast<juce::Component*>(&first.transposeControl()),
                                   static_cast<juce::Component*>(&first.effectRack()) })
        EXPECT_TRUE(open->isEnabled()) << open->getName();

    // The actions check the mode themselves.
    appState->isDirty = false;
    // These calls go past the disabled controls. The loaded tenth strip takes the crash, remove,
    // change and revive actions and the empty first one the choosing and colour actions, so each
    // has something it could have altered.
    tenth.simulateCrash();
    tenth.removeInstrument();
    tenth.changeInstrument();
    tenth.reviveIfNotLive();
    first.openColorPanelIfNotLive();
    first.instrumentButtonAction();
    first.selectInstrument(instrument("MDA Piano"));
    first.choosePlayerInstrument();
    EXPECT_EQ(channels[9]->status.get(), AudioChannel::statusRunning);
    EXPECT_FALSE(channels[9]->pluginPath.get().empty());
    // An empty callback shows that the strip has not attached itself to the colour panel.
    EXPECT_FALSE(first.colorPanelController()->onColorChanged);
    EXPECT_FALSE(first.showsPluginSelector());
    EXPECT_FALSE(tenth.showsPluginSelector());
    EXPECT_FALSE(first.showsPlaybackEditor());
    EXPECT_FALSE(appState->showLoadingModal.get());
    EXPECT_TRUE(channels[0]->pluginPath.get().empty());
    EXPECT_FALSE(appState->isDirty.get());
}

TEST_F(ChannelStrip, SplitTransposeSendsAndKnobsEditTheChannelAndMarkTheSetlist)
{
    auto channel = unityChannel("Bass");
    auto& strip = addStrip(channel);
    channel->minNote = 40;
    channel->maxNote = 60;
    // The range is 40 to 60, so 70 is cut to 60. The low note is then 60 as well, and a high note
    // of 10 is raised to that. The range is left holding the single note 60.
    strip.setLowNote(70);
    EXPECT_EQ(channel->minNote.get(), 60) << "a low note above the high note is cut to it";
    strip.setHighNote(10);
    EXPECT_EQ(channel->maxNote.get(), 60) << "a high note below the low note is raised to it";
    int published = 0;
    // Subscribing does not itself call the function, so the count stays 0 unless the value is
    // published again.
    auto counting = channel->minNote.subscribe([&](auto) { ++published; });
    strip.setLowNote(60);
    EXPECT_EQ(published, 0) << "an unchanged value writes nothing";
    EXPECT_FALSE(appState->isDirty.get()) << "the bindings themselves do not mark the setlist";

    click(strip.rotorToggle());
    EXPECT_TRUE(channel->sustainControlsRotor.get());
    EXPECT_TRUE(appState->isDirty.get());

    appState->isDirty = false;
    // The press lands 5 pixels below the top of the bar, and the fader takes its value from the
    // pressed place, hence a volume above 0.9.
    testing::Pointer(strip.fader()).press(strip.fader().barBounds().getCentre().withY(strip.fader().barBounds().getY() + 5.0f));
    EXPECT_GT(channel->volume.get(), 0.9f);
    EXPECT_FALSE(appState->isDirty.get()) << "the fader does not mark the setlist";
    strip.gainKnob().propose(0.8f);
    EXPECT_EQ(channel->gain.get(), 0.8f);
    EXPECT_TRUE(appState->isDirty.get());

    appState->isDirty = false;
    type(strip.nameField(), "Fretless");
    EXPECT_EQ(channel->name.get(), "Fretless");
    EXPECT_EQ(strip.effectRack().getTooltip(), "Fretless FX") << "the rack follows the name at once";
    EXPECT_FALSE(appState->isDirty.get()) << "renaming does not mark the setlist";
    // The other direction: a name changed on the channel has to appear in the field without any
    // typing.
    channel->name = "Upright";
    EXPECT_EQ(strip.nameField().getText(), "Upright");
}

TEST_F(ChannelStrip, TheInstrumentButtonFollowsTheStatus)
{
    auto channel = unityChannel("Keys");
    auto& strip = addStrip(channel);
    struct Case
    {
        std::string status, path;
        juce::String text;
        bool enabled, menu;
        int width;
    };
    // The menu button and the narrow width go together: both need a path, and a failed load
    // cancels them even with one. The two loading rows show this, as they differ in the path
    // alone.
    const std::vector<Case> cases = {
        { AudioChannel::statusNoPlugin, "", "Plugin", true, false, 120 },
        { AudioChannel::statusLoading, "", juce::String::fromUTF8("\u23f3  ..."), false, false, 120 },
        { AudioChannel::statusLoading, "aucd:1:2:3", juce::String::fromUTF8("\u23f3  ..."), false, true, 96 },
        { AudioChannel::statusLoadFailed, "aucd:1:2:3", juce::String::fromUTF8("\u26a0  Error"), true, false, 120 },
        { AudioChannel::statusRunning, "aucd:1:2:3", "Grand", true, true, 96 },
        { AudioChannel::statusCrashed, "aucd:1:2:3", "Grand", true, true, 96 },
    };
    // The plug-in's name is set for all cases but shows up only in the running and crashed rows;
    // the other states replace it with their own caption.
    channel->pluginName = "Grand";
    for (const auto& c : cases)
    {
        channel->pluginPath = c.path;
        channel->status = c.status;
        EXPECT_EQ(strip.instrumentButton().face().text, c.text) << c.status << " " << c.path;
        EXPECT_EQ(strip.instrumentButton().isEnabled(), c.enabled) << c.status << " " << c.path;
        EXPECT_EQ(strip.instrumentMenuButton().isVisible(), c.menu) << c.status << " " << c.path;
        EXPECT_EQ(strip.instrumentButton().getWidth(), c.width) << c.status << " " << c.path;
    }
    // The remaining checks compare with text(), so they hold in the language just chosen and show
    // that the captions are renewed without building the strip again.
    appState->language = Language::german;
    channel->pluginPath = "";
    channel->status = AudioChannel::statusNoPlugin;
    EXPECT_EQ(strip.instrumentButton().face().text, text(TextKey::plugin));
    EXPECT_EQ(strip.muteButton().captionText(), text(TextKey::mute));
}

TEST_F(ChannelStrip, TheColourPanelWritesToTheStripThatOpenedItLast)
{
    auto a = unityChannel("A");
    auto b = unityChannel("B");
    auto& stripA = addStrip(a);
    auto& stripB = addStrip(b);
    auto& masterStrip = addMaster();
    a->color = std::vector<float> { 1.0f, 0.33f, 0.0f };
    EXPECT_EQ(stripA.displayColour(), juce::Colour::fromFloatRGBA(1.0f, 0.33f, 0.0f, 1.0f));
    // Kept to compare with later, since picks made for B, and after B has gone, must leave this
    // colour as it is.
    const auto colourOfA = a->color.get();

    click(stripA.colourChip().bar());
    auto& panel = SharedColourPanel::shared();
    EXPECT_EQ(panel.selector().getCurrentColour(), stripA.displayColour()) << "the panel opens on the strip's colour";
    EXPECT_FALSE(appState->isDirty.get()) << "showing the colour is not a pick";
    // B is clicked while the panel is still attached to A. The panel is shared, so the click moves
    // it to the new strip, and the next pick must reach B alone.
    click(stripB.colourChip().bar());
    EXPECT_TRUE(panel.isShowing());

    pick(juce::Colour(0x20, 0x40, 0x80));
    // Channel colours are stored as fractions of 255, so the byte 0x20, which is 32, becomes about
    // 0.125.
    EXPECT_EQ(b->color.get(), (std::vector<float> { 0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f }));
    EXPECT_EQ(a->color.get(), colourOfA);
    EXPECT_TRUE(appState->isDirty.get());

    click(masterStrip.colourChip().bar());
    pick(juce::Colour(0x10, 0x20, 0x30));
    EXPECT_EQ(engine->masterChannel()->color.get(), (std::vector<float> { 0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f }));
    EXPECT_EQ(b->color.get(), (std::vector<float> { 0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f }));

    // A pick after the strip that opened the panel has gone reaches nothing.
    click(stripB.colourChip().bar());
    // Destroys the strip while the panel is still on screen. The dirty flag is cleared afterwards,
    // so that it can only be set again by a pick that still reaches a channel.
    strips.pop_back();
    appState->isDirty = false;
    pick(juce::Colours::white);
    EXPECT_FALSE(appState->isDirty.get());
    EXPECT_EQ(a->color.get(), colourOfA);
}

} // namespace
} // namespace tavo::testing
