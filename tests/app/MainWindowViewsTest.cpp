/*
 * Runs the main view in a real window and checks it against the state it shows. Most tests write
 * to the shared state or trigger a control, turn the message loop with settle, and then read back
 * both the state and what the view displays, in that order, because clicks and repaints arrive as
 * messages. The click tests instead push mouse and key events through the window's peer and check
 * the keys with no turn of the loop in between. The last tests cover the loading overlay's wording
 * on its own and the help window, which is opened by its own controller without the main view.
 * Some tests also write PNG pictures to the screenshot folder.
 */
#include "AppShellTestSupport.h"

#include "controls/PianoKeyboard.h"
#include "controls/TavoLookAndFeel.h"
#include "panels/PerformanceNotesSection.h"
#include "panels/SongRow.h"
#include "panels/TavoHelpSections.h"
#include "panels/TavoHelpView.h"
#include "panels/TavoHelpWindowController.h"
#include "panels/TempoSection.h"
#include "strips/ChannelStripView.h"
#include "support/ComponentSearch.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavo::testing {
namespace {

// The main view in a real window on the test display.
class MainWindowViews : public MainWindowFixture
{
protected:
    HeaderBarView& header() { return content->headerBar(); }
};

TEST_F(MainWindowViews, HeaderControlsChangeTheStateTheyShow)
{
    auto& bar = header();
    EXPECT_EQ(bar.midiPortText(), juce::String(state->activeMidiPortName.get()));
    EXPECT_EQ(bar.titleText(), "01. Untitled Song");

    // Learn mode: the button lights up and PANIC becomes a learn target instead of silencing anything.
    state->pressedNotes = std::set<std::uint8_t> { 60 };
    // A held note and a fully pressed pedal are what PANIC clears, so they show whether it ran:
    // both must survive the click made in learn mode and be gone after the one made outside it.
    state->sustainPedalValue = 1.0f;
    bar.learnButton().triggerClick();
    // triggerClick only posts the click as a message, so nothing has happened yet when it returns;
    // without a turn of the loop the checks below would read the old state.
    settle(5);
    EXPECT_TRUE(state->isMidiLearnMode.get());
    EXPECT_TRUE(bar.panicLearnDecoration().showsOutline());
    EXPECT_FALSE(bar.panicLearnDecoration().showsPending());
    bar.panicButton().triggerClick();
    settle(5);
    // Compared as a whole, so a target of the right kind that also carried a second value would
    // fail here.
    EXPECT_EQ(model().pendingMidiLearnTarget.get(), (MidiControlTarget { MidiControlKind::panic, std::nullopt }));
    EXPECT_TRUE(bar.panicLearnDecoration().showsPending());
    EXPECT_EQ(state->pressedNotes.get(), std::set<std::uint8_t> { 60 });
    EXPECT_EQ(state->sustainPedalValue.get(), 1.0f);

    // A second click leaves learn mode, and the very same PANIC button then goes back to silencing
    // notes and lifting the pedal.
    bar.learnButton().triggerClick();
    settle(5);
    EXPECT_FALSE(state->isMidiLearnMode.get());
    EXPECT_FALSE(bar.panicLearnDecoration().showsOutline());
    bar.panicButton().triggerClick();
    settle(5);
    EXPECT_TRUE(state->pressedNotes.get().empty());
    EXPECT_EQ(state->sustainPedalValue.get(), 0.0f);

    // Live toggle.
    EXPECT_EQ(bar.liveToggle().getButtonText(), "EDIT");
    bar.liveToggle().triggerClick();
    settle(5);
    EXPECT_TRUE(state->isLiveModeEnabled.get());
    EXPECT_EQ(bar.liveToggle().getButtonText(), "LIVE");
    bar.liveToggle().triggerClick();
    settle(5);
    EXPECT_FALSE(state->isLiveModeEnabled.get());

    // Languages: another one switches; the current one still marks the setlist changed.
    int languageChanges = 0;
    // Counts notifications rather than comparing values: the expected 0 further down means that
    // neither subscribing nor clicking the language already in use calls the callback.
    auto watch = state->language.subscribe([&](Language) { ++languageChanges; });
    // Cleared by hand so that a true value after the next click comes from that click and not from
    // the earlier ones in this test.
    state->isDirty = false;
    bar.languageButton(Language::english).triggerClick();
    settle(5);
    EXPECT_EQ(languageChanges, 0);
    EXPECT_TRUE(state->isDirty.get());
    bar.languageButton(Language::french).triggerClick();
    settle(5);
    EXPECT_EQ(state->language.get(), Language::french);
    EXPECT_EQ(languageChanges, 1);
    // The button's text follows the language in the existing view, with no need to open the window
    // again.
    EXPECT_EQ(bar.panicButton().getButtonText(), "PANIQUE");
}

// Silence must not look like success: while no output is open, or the open one was lost, the header says so
// beside the MIDI input, in red, as small as the MIDI input's port; the MIDI Learn button moves over for it. When
// the sound is back it goes and the row is as before.
TEST_F(MainWindowViews, TheHeaderSaysWhenNoSoundReachesAnOutput)
{
    auto& bar = header();
    // Taken before any status is shown, so the end of the test can check that the button returns
    // to exactly this place.
    const int learnX = bar.learnButton().getX();
    EXPECT_EQ(bar.audioOutputText(), "");
    EXPECT_TRUE(bar.audioOutputBounds().isEmpty());

    const juce::File folder(TAVO_SCREENSHOT_DIR);
    // Creating a folder that already exists counts as success, so the test can run again over its
    // earlier pictures.
    ASSERT_TRUE(folder.createDirectory());
    struct Case
    {
        AudioOutputStatus status;
        juce::String text;
    };
    // Both states without sound go through the same checks in turn, and the second starts from the
    // first one's text still showing, so a change from one status to the other is covered as well.
    for (const auto& c : { Case { AudioOutputStatus::none, "Not open" }, Case { AudioOutputStatus::stopped, "Stopped" } })
    {
        state->audioOutputStatus = c.status;
        settle(5);
        EXPECT_EQ(bar.audioOutputText(), c.text);
        const auto shown = bar.audioOutputBounds();
        EXPECT_GT(shown.getX(), HeaderBarView::spacing + 110) << "after the logo and the MIDI input";
        EXPECT_LE(shown.getHeight(), 16) << "as small as the MIDI input's port name";
        // The button follows the right edge of the status, one spacing away, so a longer text
        // pushes it further.
        EXPECT_EQ(bar.learnButton().getX(), shown.getRight() + HeaderBarView::spacing);

        // The status is drawn in red on the header's grey.
        const auto image = bar.createComponentSnapshot(bar.getLocalBounds(), true, 1.0f);
        // A grey has equal red and green, so it can't pass both limits: at 160 its green is too
        // high, at 100 its red is too low. Only reddish pixels are counted, and a few stray ones
        // are not enough to pass the 20.
        int red = 0;
        for (int y = shown.getY(); y < shown.getBottom(); ++y)
            for (int x = shown.getX(); x < shown.getRight(); ++x)
                if (const auto pixel = image.getPixelAt(x, y); pixel.getRed() > 150 && pixel.getGreen() < 110)
                    ++red;
        EXPECT_GT(red, 20) << c.text;
        // The text becomes a plain file name: "Not open" is written to header-output-not-open.png.
        const auto file = folder.getChildFile("header-output-" + c.text.toLowerCase().replace(" ", "-") + ".png");
        // A JUCE file stream opens an existing file at its end, so without the delete a second run
        // would append a new picture behind the old one.
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }

    // Starts from "Stopped", the last case above, so this is the way back from a lost output.
    state->audioOutputStatus = AudioOutputStatus::open;
    settle(5);
    EXPECT_EQ(bar.audioOutputText(), "");
    EXPECT_EQ(bar.learnButton().getX(), learnX);
}

TEST_F(MainWindowViews, TheSongTitleStaysOnOneLineCutInTheMiddle)
{
    auto& bar = header();
    state->songs.modify([](auto& songs) {
        songs[0].name = "An extraordinarily long song title that keeps going well past what the header can show";
    });
    settle(5);
    // The cut is recognised by its three parts: the first words, the ellipsis character and the
    // last words. A title cut at its end would lose "can show" and fail the last of them.
    const auto shown = bar.titleText();
    EXPECT_TRUE(shown.startsWith("An extra")) << shown;
    EXPECT_TRUE(shown.contains(juce::String::charToString(0x2026))) << shown;
    EXPECT_TRUE(shown.endsWith("can show")) << shown;
    EXPECT_LE(bar.titleBounds().getWidth(), HeaderBarView::titleMaximumWidth);
    // The title must fit between the MIDI Learn button on its left and PANIC on its right, however
    // long the name is.
    EXPECT_LT(bar.titleBounds().getRight(), bar.panicButton().getX());
    EXPECT_GT(bar.titleBounds().getX(), bar.learnButton().getRight());

    // An empty index is a valid state, and the header then shows a sentence in place of a title.
    state->selectedSongIndex = std::nullopt;
    settle(5);
    EXPECT_EQ(bar.titleText(), "No song selected");
}

TEST_F(MainWindowViews, LiveModeShowsTheLegendTurnsTheDividerRedAndTakesTheKeyboard)
{
    // The field is a local put into the fixture's view. It is destroyed when the test body ends,
    // while that view still exists, and a JUCE component takes itself out of its parent when it is
    // destroyed.
    juce::TextEditor field;
    content->sidebarColumn().addAndMakeVisible(field);
    field.setBounds(10, 200, 200, 24);
    // A window may not be able to take the focus at the first request, so the request itself is
    // repeated, up to 50 times, until the field has it.
    for (int attempt = 0; attempt < 50 && ! field.hasKeyboardFocus(false); ++attempt)
    {
        field.grabKeyboardFocus();
        settle(5);
    }
    // The test stops here if the field never got the focus, because live mode taking the focus
    // from it would then prove nothing.
    ASSERT_TRUE(field.hasKeyboardFocus(false));
    // Measured while the legend is hidden; the columns must sit lower by exactly the legend's
    // height in live mode and return to this value afterwards.
    const int columnsTop = content->sidebarColumn().getY();

    state->isLiveModeEnabled = true;
    settle(10);
    // The focus moves on a later turn of the message loop; a loaded machine may take a while to get there.
    for (int attempt = 0; attempt < 400 && ! content->liveKeyCatcher().hasKeyboardFocus(false); ++attempt)
        settle(5);
    EXPECT_TRUE(content->liveModeLegend().isVisible());
    EXPECT_EQ(content->liveModeLegend().texts()[0], "LIVE MODE");
    EXPECT_EQ(content->liveModeLegend().texts()[1], "P / Space = PANIC");
    EXPECT_EQ(content->liveModeLegend().texts()[3], "Ctrl + 1-9 = SOLO CHANNEL") << "the key this keyboard has";
    EXPECT_EQ(content->liveModeLegend().getY(), HeaderBarView::height);
    EXPECT_EQ(content->sidebarColumn().getY(), columnsTop + content->liveModeLegend().getHeight());
    EXPECT_EQ(content->dividerColour(), TavoLookAndFeel::standardRed().withAlpha(0.85f));
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE(content->liveKeyCatcher().hasKeyboardFocus(false))
        << "live mode takes the focus from a text field; focused: "
        << (focused ? typeid(*focused).name() : "nothing") << ", peer focused: "
        << (window->getPeer() && window->getPeer()->isFocused());
    EXPECT_EQ(content->sidebarColumn().getWidth(), ContentView::sidebarWidth);

    // A live key reaches the main view: 0 mutes the master.
    const auto* peer = window->getPeer();
    ASSERT_NE(peer, nullptr);
    // Handing the key to the peer takes the path of a real key press, by way of the focused
    // component, so it also depends on the focus checked above.
    window->getPeer()->handleKeyPress(juce::KeyPress('0'));
    EXPECT_TRUE(engine->masterChannel()->mute.get());

    // The language changes while the legend is showing, so its texts have to be renewed in place
    // and not only when live mode starts.
    state->language = Language::german;
    settle(5);
    EXPECT_EQ(content->liveModeLegend().texts()[0], "LIVE-MODUS");
    EXPECT_EQ(content->liveModeLegend().texts()[3], "Ctrl + 1-9 = KANAL SOLO");

    state->isLiveModeEnabled = false;
    settle(5);
    EXPECT_FALSE(content->liveModeLegend().isVisible());
    EXPECT_EQ(content->sidebarColumn().getY(), columnsTop);
    EXPECT_EQ(content->dividerColour(), TavoLookAndFeel::grey(40));
    // The master is still muted from the first 0. Had the catcher taken this key too, the mute
    // would have switched back off, so a mute that is still on shows the key was left alone.
    window->getPeer()->handleKeyPress(juce::KeyPress('0'));
    EXPECT_TRUE(engine->masterChannel()->mute.get()) << "in edit mode no key is taken by the catcher";
}

// In live mode every live key works right after any mouse action in the window: the click goes through the
// window's own peer (as the X server's would: JUCE moves the focus as it does for a real click), and the keys
// follow at once, without a turn of the message loop in between.
class LiveModeClicks : public MainWindowViews
{
protected:
    void SetUp() override
    {
        MainWindowViews::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function, so this
        // one goes on running and must check for itself that there is a window to use.
        if (window == nullptr)
            return;
        // Gives names such as A1, A2 and A3. Three strips are needed because the solo check reads
        // channels 0 to 2, and two songs so that Down has somewhere to go from the first.
        const auto strips = [](const std::string& prefix) {
            return std::vector<ChannelConfig> { record(prefix + "1", ""), record(prefix + "2", ""),
                                                record(prefix + "3", "") };
        };
        setSongs({ song("A", strips("A")), song("B", strips("B")) });
        model().selectSong(0);
        // The switch has to be complete before live mode starts, since the tests then use the
        // strips of song A straight away.
        ASSERT_TRUE(finishSwitch());
        state->isLiveModeEnabled = true;
        for (int attempt = 0; attempt < 400 && ! content->liveKeyCatcher().hasKeyboardFocus(false); ++attempt)
            settle(5);
        ASSERT_TRUE(content->liveKeyCatcher().hasKeyboardFocus(false));
    }

    juce::ComponentPeer& peer() { return *window->getPeer(); }

    // A press and release at a point of the main view, as the window's peer receives them from the X server.
    void click(juce::Point<int> inContent)
    {
        // The peer expects positions relative to the whole window, while callers think in the main
        // view's coordinates.
        const auto at = window->getLocalPoint(content.get(), inContent).toFloat();
        clickTime += 1000; // far apart, so no two clicks make a double click
        peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, 0.0f, clickTime);
        // The release is the same event with no button held: JUCE tells press from release by the
        // change in the modifiers. It comes 80 ms after the press, well before the next click's
        // time.
        peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, clickTime + 80);
    }

    // A point of the main view where a click reaches this component itself, not one of its children.
    juce::Point<int> pointOf(juce::Component& component)
    {
        // The search runs in the main view's coordinates. It starts one pixel inside the corner,
        // tries every second pixel row by row and takes the first where this component is the
        // topmost one. If there is none, the failure is recorded and the centre returned, so the
        // caller still gets a point.
        const auto area = content->getLocalArea(&component, component.getLocalBounds());
        for (int y = area.getY() + 1; y < area.getBottom(); y += 2)
            for (int x = area.getX() + 1; x < area.getRight(); x += 2)
                if (content->getComponentAt(x, y) == &component)
                    return { x, y };
        ADD_FAILURE() << "no point of a " << typeid(component).name() << " takes a click";
        return area.getCentre();
    }

    // A point where a click reaches the component or one of its children (a control drawn by its parts).
    juce::Point<int> pointIn(juce::Component& component)
    {
        // Only the centre is tried. If something else covers it, the check fails with the
        // component's type, but the test goes on and clicks there anyway.
        const auto centre = content->getLocalArea(&component, component.getLocalBounds()).getCentre();
        auto* hit = content->getComponentAt(centre);
        EXPECT_TRUE(hit == &component || component.isParentOf(hit)) << typeid(component).name();
        return centre;
    }

    // Searched for again at each call, so that no test holds a reference to a strip across a song
    // switch. An index past the last strip throws.
    ChannelStripView& strip(int index) { return *findAll<ChannelStripView>(*content).at(static_cast<std::size_t>(index)); }
    TempoSection& tempo() { return *findAll<TempoSection>(*content).front(); }
    juce::Point<int> emptySpace() { return pointOf(content->workAreaColumn()); }

    void press(const juce::KeyPress& key) { peer().handleKeyPress(key); }
    void type(const std::string& text)
    {
        // The character is passed twice, as the key code that live keys are matched by and as the
        // text that an editor inserts.
        for (const char c : text)
            press(juce::KeyPress(c, 0, c));
    }

    // Each live key, pressed once, does what it says; a failure names the key and what was clicked before.
    void expectEveryLiveKeyWorks(const std::string& after)
    {
        // Expects live mode with song 0 selected, and leaves song 0 selected again, so it can be
        // called repeatedly in one test. The other states are read before each key and compared
        // afterwards, since earlier clicks may have left any of them on or off.
        SCOPED_TRACE("after a click on " + after);
        const auto ctrl = juce::ModifierKeys::ctrlModifier;
        auto first = engine->channels()[0];
        const bool muted = first->mute.get();
        press(juce::KeyPress('1', 0, '1'));
        EXPECT_NE(first->mute.get(), muted) << "1 mutes strip 1";

        // Ctrl+2 acts as a toggle only when strip 2 is already the one soloed strip. With no solo
        // the flag is false and the solo must come on; with strip 2 alone soloed it is true and
        // the solo must go off.
        const bool onlySecondSoloed = ! engine->channels()[0]->solo.get() && engine->channels()[1]->solo.get()
                                      && ! engine->channels()[2]->solo.get();
        press(juce::KeyPress('2', ctrl, 0x00)); // as X11 types Ctrl+2
        EXPECT_EQ(engine->channels()[1]->solo.get(), ! onlySecondSoloed) << "Ctrl+2 solos strip 2 alone";

        const bool masterMuted = engine->masterChannel()->mute.get();
        press(juce::KeyPress('0', 0, '0'));
        EXPECT_NE(engine->masterChannel()->mute.get(), masterMuted) << "0 mutes the master";

        // The note is put back for each key, because the panic from P has already emptied the set
        // when Space is tried.
        for (const auto& [name, key] : { std::pair { "P", juce::KeyPress('p', 0, 'p') },
                                         std::pair { "Space", juce::KeyPress(juce::KeyPress::spaceKey, 0, ' ') } })
        {
            state->pressedNotes = std::set<std::uint8_t> { 60 };
            press(key);
            EXPECT_TRUE(state->pressedNotes.get().empty()) << name << " panics";
        }

        press(juce::KeyPress(juce::KeyPress::downKey));
        EXPECT_EQ(state->selectedSongIndex.get(), 1) << "Down steps to the next song";
        // Each step waits for its switch to finish, so Up starts from a fully loaded second song
        // and the next caller finds the first one ready.
        ASSERT_TRUE(finishSwitch());
        press(juce::KeyPress(juce::KeyPress::upKey));
        EXPECT_EQ(state->selectedSongIndex.get(), 0) << "Up steps back";
        ASSERT_TRUE(finishSwitch());
    }

    // Starts at the present time and only grows, so each click is later than the one before.
    juce::int64 clickTime = juce::Time::currentTimeMillis();
};

TEST_F(LiveModeClicks, EveryLiveKeyWorksAtOnceAfterAClickOnAnyControl)
{
    // The place is a function and not a point, because it must be worked out at the moment of the
    // click: the strips are looked up anew and song switches lie between the controls.
    struct Control
    {
        std::string name;
        std::function<juce::Point<int>()> where;
    };
    const std::vector<Control> controls {
        { "MUTE", [&] { return pointIn(strip(1).muteButton()); } },
        { "SOLO", [&] { return pointIn(strip(2).soloButton()); } },
        { "the gain knob", [&] { return pointIn(strip(0).gainKnob()); } },
        { "the reverb knob", [&] { return pointIn(strip(1).reverbKnob()); } },
        { "the fader", [&] { return pointIn(strip(2).fader()); } },
        { "a send toggle", [&] { return pointIn(strip(0).sustainToggle()); } },
        { "the split range", [&] { return pointIn(strip(0).splitControl()); } },
        { "a strip", [&] { return pointOf(strip(1)); } },
        { "the selected song's row", [&] { return pointIn(*findAll<SongRow>(*content).front()); } },
        { "the header", [&] { return pointOf(content->headerBar()); } },
        { "PANIC", [&] { return pointIn(content->headerBar().panicButton()); } },
        { "the keyboard", [&] { return pointIn(*findAll<PianoKeyboard>(*content).front()); } },
        { "empty space", [&] { return emptySpace(); } },
        { "the notes, which live mode keeps from editing",
          [&] { return pointIn(findAll<PerformanceNotesSection>(*content).front()->editor()); } },
    };
    for (const auto& control : controls)
    {
        click(control.where());
        click(control.where()); // twice, as a player does
        expectEveryLiveKeyWorks(control.name);
        settle(5); // the song row's pending click, the keyboard's note off
    }
}

// Ctrl and Alt whose releases reached no window of Tavo's (the projection closed on Ctrl+Alt+W before they came,
// or another application had the keyboard) are not taken as held once the window has the keyboard again: the
// keys that follow are live keys, not Ctrl+Alt and a key. (Nothing is held on the test display.)
TEST_F(LiveModeClicks, CtrlAndAltReleasedElsewhereAreNotHeldOnceTheWindowHasTheKeyboardAgain)
{
    // The order is the point of the test: the focus goes first, then the modifiers are set to what
    // JUCE would still believe after missing the releases, and regaining the focus must correct
    // them before the key arrives.
    peer().handleFocusLoss();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier
                                                              | juce::ModifierKeys::altModifier);
    peer().handleFocusGain();
    const bool muted = engine->channels()[0]->mute.get();
    peer().handleKeyPress('1', '1'); // read with the modifiers JUCE takes as held, as a key from the X server is
    EXPECT_NE(engine->channels()[0]->mute.get(), muted) << "1 mutes strip 1";
    // The modifiers are one static value for the whole program, so they are cleared here to keep
    // later tests from starting with Ctrl and Alt held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}

// The tempo field holds the keys while the player types in it, and gives them back on Return, on Escape and on
// a click elsewhere.
TEST_F(LiveModeClicks, TheTempoFieldHoldsTheKeysOnlyWhileEdited)
{
    const auto muted = engine->channels()[0]->mute.get();
    click(pointIn(tempo().bpmField()));
    // The digits are expected to replace the number in the field, not to be added to it, since the
    // tempo must come out as exactly 95.
    type("95");
    EXPECT_EQ(engine->channels()[0]->mute.get(), muted) << "digits typed into the field mute nothing";
    press(juce::KeyPress(juce::KeyPress::returnKey, 0, '\r'));
    EXPECT_EQ(state->tempoBpm.get(), 95u);
    expectEveryLiveKeyWorks("the tempo field, then Return");

    click(pointIn(tempo().bpmField()));
    // A 7 that was taken would change the tempo, so an unchanged 95 shows that Escape discarded
    // it.
    type("7");
    press(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(state->tempoBpm.get(), 95u) << "Escape drops the typed text";
    expectEveryLiveKeyWorks("the tempo field, then Escape");

    click(pointIn(tempo().bpmField()));
    type("1");
    click(emptySpace());
    EXPECT_EQ(state->tempoBpm.get(), 20u) << "what was typed is taken, limited to 20";
    expectEveryLiveKeyWorks("the tempo field, then empty space");

    click(pointIn(tempo().bpmField()));
    type("88");
    // One click has two effects: it ends the edit, which stores the typed number, and it lands on
    // a control of its own. 88 is kept as typed, unlike the 1 above, which was raised to the lower
    // limit.
    click(pointIn(strip(0).muteButton()));
    EXPECT_EQ(state->tempoBpm.get(), 88u);
    expectEveryLiveKeyWorks("the tempo field, then MUTE");
}

// Pictures of the main view in edit and live mode from a setlist of real instruments, for the README.
TEST_F(MainWindowViews, WritesScreenshotsOfEditAndLiveMode)
{
    // The instruments are looked up by name, so the test depends on them being installed. The
    // songs hold two, one and no channels.
    setSongs({ song("01. Opening", { record("Grand", pathOf(instrument("MDA Piano"))),
                                     record("Rhodes", pathOf(instrument("MDA ePiano"))) }),
               song("02. Ballad", { record("Keys", pathOf(instrument("MDA ePiano"))) }),
               song("03. Encore", {}) });
    model().selectSong(0);
    ASSERT_TRUE(finishSwitch());
    settle(20);

    const juce::File folder(TAVO_SCREENSHOT_DIR);
    ASSERT_TRUE(folder.createDirectory());
    // A point near the left edge, three pixels under the header, where the legend lies in live
    // mode and the columns begin in edit mode.
    const juce::Point<int> belowHeader { 5, HeaderBarView::height + 3 };
    for (const bool live : { false, true })
    {
        state->isLiveModeEnabled = live;
        settle(10);
        const auto image = content->createComponentSnapshot(content->getLocalBounds(), true, 1.0f);
        // One comparison covers both pictures: the pixel's red must be exactly 130 in live mode
        // and must differ from it in edit mode.
        EXPECT_EQ(image.getPixelAt(belowHeader.x, belowHeader.y).getRed() == 130, live)
            << "the live legend's red row lies just below the header";
        const auto file = folder.getChildFile(live ? "main-window-live.png" : "main-window-edit.png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
}

TEST_F(MainWindowViews, TheLoadingOverlayFollowsTheCounters)
{
    auto& overlay = content->loadingOverlay();
    // With nothing loading there are no parameters at all, not a set of zeros.
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(content->loadingModalParameters(), std::nullopt);

    state->beginAudioUnitLoading(1, "");
    settle(5);
    ASSERT_TRUE(overlay.isVisible());
    // The overlay spans the whole main view, header included, which is what lets it catch clicks
    // everywhere.
    EXPECT_EQ(overlay.getBounds(), content->getLocalBounds());
    EXPECT_EQ(AudioUnitLoadingModal::titleText(overlay.parameters()), "Loading plug-ins");
    EXPECT_EQ(AudioUnitLoadingModal::statusText(overlay.parameters()), "Loading plug-ins");
    // With none of one load done the progress is a real 0.0, not an empty value.
    EXPECT_EQ(overlay.parameters().progress, std::optional<double>(0.0));
    EXPECT_EQ(overlay.cardBounds().getWidth(), 320.0f);
    EXPECT_EQ(overlay.cardBounds().getCentre(), overlay.getLocalBounds().toFloat().getCentre());
    // The only load is now done and nothing remains, which is enough to hide the overlay without a
    // call to endAudioUnitLoading.
    state->audioUnitLoadDidFinish();
    settle(5);
    EXPECT_FALSE(overlay.isVisible());

    state->language = Language::spanish;
    // Five loads begin and two finish, leaving three: the status counts 5 - 3 = 2 of 5, and the
    // progress is 2 / 5 = 0.4.
    state->beginAudioUnitLoading(5, "Cambiando canción");
    for (int i = 0; i < 2; ++i)
        state->audioUnitLoadDidFinish();
    settle(5);
    EXPECT_EQ(AudioUnitLoadingModal::titleText(overlay.parameters()), "Cambiando canción");
    EXPECT_EQ(AudioUnitLoadingModal::statusText(overlay.parameters()), "2 / 5");
    // A missing progress is read as -1, so it fails the comparison instead of throwing.
    EXPECT_NEAR(overlay.parameters().progress.value_or(-1), 0.4, 1e-9);

    // The overlay takes the clicks meant for the window under it.
    const auto centre = content->getLocalBounds().getCentre();
    EXPECT_EQ(content->getComponentAt(centre), &overlay);
    // Ends the loading with three loads still outstanding; the overlay must go at once and not
    // wait for them.
    state->endAudioUnitLoading();
    settle(5);
    EXPECT_FALSE(overlay.isVisible());
}

TEST(AudioUnitLoadingModalStatus, CountsAsDoneOverTotalAndNeverBelowZero)
{
    struct Case
    {
        int remaining, total;
        Language language;
        std::string status;
    };
    // A total of 0 or 1 gives words in the chosen language, a larger one gives figures. The done
    // count is total minus remaining, so 3 left of 5 is 2, and 9 left of 5 would be -4 and is
    // shown as 0.
    const std::vector<Case> cases {
        { 0, 0, Language::english, "Loading plug-ins" },
        { 1, 1, Language::german, "Plug-ins werden geladen" },
        { 3, 5, Language::english, "2 / 5" },
        { 0, 5, Language::english, "5 / 5" },
        { 9, 5, Language::english, "0 / 5" },
    };
    for (const auto& c : cases)
    {
        AudioUnitLoadingModal::Parameters p;
        p.remainingLoadsCount = c.remaining;
        p.totalLoadsCount = c.total;
        p.language = c.language;
        EXPECT_EQ(AudioUnitLoadingModal::statusText(p).toStdString(), c.status);
    }
}

// Needs a display but no main window. The controller is a member, so each test starts with no help
// window open, and googletest runs TearDown after a skipped set-up too, so closeWindow is also
// called when nothing was ever shown.
class HelpWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (the test command runs this under Xvfb)";
    }
    void TearDown() override { controller.closeWindow(); }

    TavoHelpWindowController controller;
};

TEST_F(HelpWindow, ShowsTheSixSectionsOfEachLanguageInOneWindowTitledAtItsFirstOpening)
{
    // English has to come first: the window keeps the title of its first opening, and the loop
    // expects the English one for every language.
    const std::vector<std::pair<Language, std::string>> firstHeadings {
        { Language::english, "Setlists and songs" }, { Language::spanish, "Setlists y canciones" },
        { Language::french, "Setlists et morceaux" }, { Language::italian, "Scalette e brani" },
        { Language::german, "Setlisten und Songs" },
    };
    juce::DocumentWindow* first = nullptr;
    for (const auto& [language, heading] : firstHeadings)
    {
        SCOPED_TRACE(std::string(toText(language)));
        controller.show(language, AppState::accentColor);
        // Runs the message loop for 20 ms so that the window can be shown and laid out before it
        // is measured.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        auto* window = controller.window();
        ASSERT_NE(window, nullptr);
        if (first == nullptr)
            first = window;
        EXPECT_EQ(window, first) << "one help window, reused";
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->getName(), "TAVO Help") << "the title of the first opening stays";

        // Fetched again on each pass, since only the window is required to stay the same, not the
        // view inside it.
        auto* view = dynamic_cast<TavoHelpView*>(window->getContentComponent());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->language(), language);
        EXPECT_EQ(view->getWidth(), 560);
        EXPECT_EQ(view->getHeight(), 520);
        const auto& blocks = view->blocks();
        ASSERT_EQ(blocks.size(), 13u); // the title and six headings with their bodies
        EXPECT_EQ(blocks[1].text.toStdString(), heading);
        EXPECT_EQ(blocks[1].colour, TavoLookAndFeel::accent());
        const auto& sections = helpSections(language);
        // Collects the distinct headings, so the final count of 6 also fails if two sections share
        // one. The views point into the section texts, which outlive the set.
        std::set<std::string_view> headings;
        // These two are gathered over all the bodies, because the solo key and the plug-in sources
        // need to be named in at least one section, not in each.
        bool soloKeyNamed = false;
        bool sourcesNamed = false;
        // Block 0 is the title, so section i has its heading at 1 + 2i and its body at 2 + 2i. The
        // sixth section, i = 5, uses blocks 11 and 12, the last of the 13.
        for (std::size_t i = 0; i < sections.size(); ++i)
        {
            headings.insert(sections[i].heading);
            // A string_view need not end in a zero byte, so its length is passed along; reading it
            // as UTF-8 keeps the accented letters whole.
            EXPECT_EQ(blocks[1 + 2 * i].text, juce::String::fromUTF8(sections[i].heading.data(),
                                                                     static_cast<int>(sections[i].heading.size())));
            const auto& body = blocks[2 + 2 * i];
            EXPECT_LE(body.bounds.getRight(), 560.0f) << "bodies wrap within the view";
            // Half a pixel is allowed for rounding between the laid-out text and the space given
            // to it.
            EXPECT_GE(body.bounds.getHeight(), body.layout.getHeight() - 0.5f) << "never cut short";
            EXPECT_GT(body.bounds.getY(), blocks[1 + 2 * i].bounds.getBottom());
            EXPECT_FALSE(body.text.contains("Cmd")) << "keys are named as on this keyboard";
            // Matched as a whole word and in capitals only, so the common French word "au" doesn't
            // count.
            EXPECT_FALSE(body.text.containsWholeWord("AU")) << "plug-ins are LV2 and VST3 here: " << body.text;
            for (const auto* synth : { "synth", "sintetizador" })
                EXPECT_FALSE(body.text.containsIgnoreCase(synth)) << "there is no internal synth: " << body.text;
            sourcesNamed = sourcesNamed || body.text.contains("(LV2");
            soloKeyNamed = soloKeyNamed || body.text.contains("Ctrl+1-9");
        }
        EXPECT_TRUE(soloKeyNamed);
        EXPECT_TRUE(sourcesNamed) << "the channels' sources are named as this build has them";
        EXPECT_EQ(headings.size(), 6u);

        // Content taller than the window scrolls.
        const int contentHeight = view->scrollArea().getViewedComponent()->getHeight();
        // The texts differ in length between languages, so the scroll bar is required only where
        // the content is taller than the view's 520 pixels.
        if (contentHeight > 520)
        {
            EXPECT_TRUE(view->scrollArea().isVerticalScrollBarShown());
        }
        // The next pass relies on this: it must find the same window, hidden but not destroyed,
        // and show it again in another language.
        window->closeButtonPressed();
        EXPECT_FALSE(window->isVisible()) << "closing only hides it";
    }
}

} // namespace
} // namespace tavo::testing
