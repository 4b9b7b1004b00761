/*
 * Draws one channel's strip and ties its controls to that AudioChannel. Edits go into the channel
 * through bindings or click handlers, and the subscriptions made in follow() bring changes back,
 * so a handler writes the channel and leaves the redraw to them. Instrument changes reach the
 * engine only for a channel it contains. Popovers, sheets and menus may answer after the strip has
 * gone, so their callbacks hold a SafePointer, whereas the controls the strip owns capture it
 * directly.
 */
#include "strips/ChannelStripView.h"

#include "controls/TavoIcons.h"
#include "controls/TavoLookAndFeel.h"
#include "engine/AudioChannel.h"
#include "engine/AudioEngine.h"
#include "engine/hosting/PluginPath.h"
#include "model/AppState.h"
#include "strips/AudioPreviewPlayer.h"
#include "strips/ChannelDisplayColour.h"
#include "strips/EffectRackMoves.h"
#include "strips/InstrumentPicker.h"
#include "strips/PlaybackEditorView.h"
#include "strips/SharedColourPanel.h"
#include "strips/StripLayout.h"
#include "strips/StripMenus.h"
#include "strips/StripText.h"

#include <array>

namespace tavo {

namespace {

using StripLayout::padding;

// The length of the two divider lines, which start at the padding. The rows are centred on the
// strip with widths of their own, so a row may be wider than this.
constexpr int columnWidth = 128;
constexpr int nameRowHeight = 18;
constexpr int statusRowHeight = 14;
constexpr int mixerRowHeight = 138;
constexpr int instrumentRowHeight = 26;

// The eleven rows, top to bottom.
enum Row
{
    chipRow, nameRow, statusRow, firstDivider, sendsRow, mixerRow, muteSoloRow, secondDivider, instrumentRow,
    splitRow, transposeRow, rowCount
};
// The entries must stand in the order of Row, because resized() and paint() look up their
// positions in rowTop by those names.
constexpr std::array<int, rowCount> rowHeights { StripColourChip::height, nameRowHeight, statusRowHeight, 1,
                                                 CobaltSendToggle::height, mixerRowHeight, 18, 1,
                                                 instrumentRowHeight, CobaltSplitRangeControl::height,
                                                 CobaltTransposeControl::height };
constexpr auto rowTop = StripLayout::rowTops(rowHeights);
// The constructor sizes the strip to preferredHeight while the rows are placed from rowHeights, so
// changing a row's height without adjusting that constant stops the build here.
static_assert(StripLayout::columnHeight(rowHeights) == ChannelStripView::preferredHeight);

std::string stdString(const juce::String& text)
{
    return text.toStdString();
}

} // namespace

// The "⋮" face of the strip's two small menus: the crash menu (bare) and the instrument menu (framed).
class ChannelStripView::MenuLabel final : public juce::Button
{
public:
    // The symbol size and the frame are fixed for the life of the button; the path itself is made
    // in resized(), so nothing but the frame is drawn before the button has a size.
    MenuLabel(const juce::String& name, float points, bool framed) : juce::Button(name), points(points), framed(framed) {}

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto bounds = getLocalBounds().toFloat();
        if (framed)
            StripLayout::fillFramed(g, bounds, 3.0f, StripLayout::buttonFill(TavoLookAndFeel::rgb(36, 36, 48), highlighted, down),
                                    TavoLookAndFeel::rgb(58, 58, 78));
        g.setColour(TavoLookAndFeel::standardGrey().withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));
        g.fillPath(icon);
    }

    void resized() override
    {
        // The symbol is made once per size.
        icon = TavoIcons::path(TavoIcons::Icon::ellipsisVertical, points, TavoLookAndFeel::Weight::bold);
        // Centres the symbol in the button: at 11 points in the 22 by 26 instrument menu it moves
        // 5.5 right and 7.5 down.
        icon.applyTransform(juce::AffineTransform::translation((getWidth() - points) / 2.0f, (getHeight() - points) / 2.0f));
    }

private:
    juce::Path icon;
    const float points;
    const bool framed;
};

namespace {

// The "x" that deletes the strip.
class RemoveButton final : public juce::Button
{
public:
    RemoveButton() : juce::Button("remove") {}
    void paintButton(juce::Graphics& g, bool highlighted, bool) override
    {
        // A disabled button is drawn at half strength even under the mouse, so in live mode it
        // does not light up as if it could be clicked.
        auto colour = TavoLookAndFeel::standardGrey();
        if (! isEnabled())
            colour = colour.withMultipliedAlpha(0.5f);
        else if (highlighted)
            colour = colour.brighter(0.3f);
        g.setColour(colour);
        g.setFont(TavoLookAndFeel::font(10.0f, TavoLookAndFeel::Weight::bold));
        g.drawText("x", getLocalBounds(), juce::Justification::centred, false);
    }
};

} // namespace

// The context, the application state, the engine and the channel have to be declared ahead of the
// controls in the class: members are initialised in declaration order, and the controls'
// initialisers already build bindings on the channel and call displayColour(), which reads it.
ChannelStripView::ChannelStripView(StripContext stripContext, std::shared_ptr<AudioChannel> channel, int liveIndex,
                                   Binding<std::optional<Uuid>> selection, Binding<bool> canPaste,
                                   ChannelCommands channelCommands)
    : context(std::move(stripContext)), appState(context.appState), engine(context.audioEngine),
      strip(std::move(channel)), position(liveIndex), selectedChannelId(std::move(selection)),
      canPasteChannel(std::move(canPaste)), commands(std::move(channelCommands)),
      effects(appState, engine, strip, false),
      remove(std::make_unique<RemoveButton>()),
      crashMenuLabel(std::make_unique<MenuLabel>("crash menu", 10.0f, false)),
      sustain("Sust", Binding<bool>::to(strip->sendSustain), displayColour(), [this] { markDirty(); }),
      expression("Exp", Binding<bool>::to(strip->sendExpression), displayColour(), [this] { markDirty(); }),
      rotor("Rotor", Binding<bool>::to(strip->sustainControlsRotor), displayColour(), [this] { markDirty(); }),
      rack(juce::String::fromUTF8(strip->name.get().c_str()) + " FX", displayColour(),
           Binding<std::string>::to(appState.audioEffectSelectorFilter), effects.rackActions()),
      volumeFader(Binding<float>::to(strip->volume), displayColour()),
      levelMeter(context.meterClock, strip),
      gain(Binding<float>::to(strip->gain), displayColour(), [this] { markDirty(); }),
      reverb(Binding<float>::to(strip->reverb), displayColour(), [this] { markDirty(); }),
      mute("mute", StripFlagButton::muteColours()),
      solo("solo", StripFlagButton::soloColours()),
      instrumentMenuLabel(std::make_unique<MenuLabel>("instrument menu", 11.0f, true)),
      split(Binding<std::uint8_t> { [this] { return strip->minNote.get(); }, [this](const std::uint8_t& note) { setLowNote(note); },
                                    [this](std::function<void()> listener) {
                                        // The binding's listener takes no argument, so the new
                                        // note is dropped here and a listener gets it through the
                                        // binding's getter. The setters go through setLowNote and
                                        // setHighNote to keep the two ends in order, which a plain
                                        // binding to the property would not do.
                                        return strip->minNote.subscribe([listener](const auto&) { listener(); });
                                    } },
            Binding<std::uint8_t> { [this] { return strip->maxNote.get(); }, [this](const std::uint8_t& note) { setHighNote(note); },
                                    [this](std::function<void()> listener) {
                                        return strip->maxNote.subscribe([listener](const auto&) { listener(); });
                                    } },
            displayColour(), [this] { markDirty(); }, { 0, 127 }),
      transpose(Binding<std::int8_t>::to(strip->transpose), { -48, 48 }, displayColour(), [this] { markDirty(); })
{
    // The rounded corners leave part of the bounds unpainted, so the parent has to draw behind the
    // strip.
    setOpaque(false);
    addMouseListener(&menuOpener, true); // the context menu opens over every part of the strip

    chip.onBarClicked = [this] { openColorPanelIfNotLive(); };
    name.setFont(TavoLookAndFeel::font(10.0f, TavoLookAndFeel::Weight::bold));
    name.setIndents(3, 3);
    name.setColour(juce::TextEditor::backgroundColourId, TavoLookAndFeel::grey(45));
    name.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    name.setColour(juce::TextEditor::focusedOutlineColourId, TavoLookAndFeel::grey(70));
    name.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    name.setText(juce::String::fromUTF8(strip->name.get().c_str()), juce::dontSendNotification);
    // Every keystroke renames the channel; renaming does not mark the setlist changed.
    name.onTextChange = [this] { strip->name = stdString(name.getText()); };
    name.onReturnKey = [this] { name.unfocusAllComponents(); };
    name.setPopupMenuEnabled(false); // a right click on the name opens the strip's menu, and only that

    remove->onClick = [this] { removeChannelIfNotLive(); };
    crashMenuLabel->onClick = [this] { showMenu(crashMenu(), *crashMenuLabel); };
    // Both flags go through toggleChannelFlag, since a click has a different meaning in MIDI learn
    // mode.
    mute.onClick = [this] { toggleChannelFlag(MidiControlKind::channelMute, true); };
    solo.onClick = [this] { toggleChannelFlag(MidiControlKind::channelSolo, false); };
    instrument.onClick = [this] { instrumentButtonAction(); };
    instrumentMenuLabel->onClick = [this] { showMenu(instrumentMenu(), *instrumentMenuLabel); };

    for (juce::Component* part : std::initializer_list<juce::Component*> {
             &chip, &name, remove.get(), crashMenuLabel.get(), &sustain, &expression, &rotor, &rack, &volumeFader,
             &levelMeter, &gain, &reverb, &mute, &solo, &instrument, instrumentMenuLabel.get(), &split, &transpose })
        addAndMakeVisible(part);

    // These four controls are only moved in resized(), and their widths place their neighbours
    // there, so they need their sizes before the setSize below runs the first layout.
    volumeFader.setSize(CobaltSlider::contentWidth, CobaltSlider::contentHeight);
    // Rounded up, so that a fractional frame width is not cut off at the right edge.
    levelMeter.setSize(static_cast<int>(std::ceil(levelMeter.frameWidth())), 100);
    gain.setSize(CobaltKnob::contentWidth, CobaltKnob::contentHeight);
    reverb.setSize(CobaltKnob::contentWidth, CobaltKnob::contentHeight);

    // Five controls can be MIDI-learned. Each kind is registered once, and learnDecoration() finds
    // only the kinds registered here.
    addLearnDecoration(volumeFader, MidiControlKind::channelVolume);
    addLearnDecoration(gain, MidiControlKind::channelGain);
    addLearnDecoration(reverb, MidiControlKind::channelReverb);
    addLearnDecoration(mute, MidiControlKind::channelMute);
    addLearnDecoration(solo, MidiControlKind::channelSolo);

    // Setting the size runs the first layout. follow() then attaches the listeners, and the
    // refresh loads the values, colours, texts and live state that the controls have not been
    // given yet.
    setSize(stripWidth, preferredHeight);
    follow();
    refreshFromChannel();
}

// The order matters: input stops first, then whatever the strip opened is closed, and the
// subscriptions go last, all while the strip's members still exist.
ChannelStripView::~ChannelStripView()
{
    // Nothing the strip opened may outlive it: the picker closes, the sheets close (their editors keep no
    // reference to the strip), and the colour panel's weak reference to the controller expires with it.
    removeMouseListener(&menuOpener);
    picker.close();
    StripSheet::close(std::move(playbackSheet));
    StripSheet::close(std::move(visualSheet));
    // These listeners capture the strip without a weak pointer, so they are dropped here, before
    // the controls they write to are destroyed.
    follows.clear();
}

// --- following the channel and the application state ---

void ChannelStripView::follow()
{
    // Status, plug-in path and plug-in name each affect several controls at once, so they share
    // the full refresh. The other properties touch one thing and get a narrow listener, which
    // spares the strip a new layout each time a flag or a colour changes.
    auto& c = *strip;
    const auto refresh = [this](auto&) { refreshFromChannel(); };
    follows.push_back(c.name.subscribe([this](const std::string& text) {
        // A keystroke in the field writes the name and comes back here. The field then shows that
        // text already, so it is written only for a rename made elsewhere, and without
        // notification, so that such a rename does not write the name a second time.
        const auto shown = juce::String::fromUTF8(text.c_str());
        if (name.getText() != shown)
            name.setText(shown, juce::dontSendNotification);
        rack.setTitle(shown + " FX");
    }));
    follows.push_back(c.status.subscribe(refresh));
    // The lost-block count and the warning exist only as drawn text and colour, read from the
    // channel in paint(), so a repaint is enough.
    follows.push_back(c.lostBlocks.subscribe([this](auto) { repaint(); }));
    follows.push_back(c.losingBlocks.subscribe([this](bool) { repaint(); }));
    follows.push_back(c.pluginPath.subscribe(refresh));
    follows.push_back(c.pluginName.subscribe(refresh));
    follows.push_back(c.color.subscribe([this](const auto&) { refreshColour(); }));
    follows.push_back(c.mute.subscribe([this](bool on) { mute.setOn(on); }));
    follows.push_back(c.solo.subscribe([this](bool on) { solo.setOn(on); }));
    follows.push_back(c.effectSlots.subscribe([this](const auto& slots) { rack.setSlots(EffectRackMoves::rackSlots(slots)); }));
    follows.push_back(appState.isLiveModeEnabled.subscribe([this](bool) { refreshLive(); }));
    follows.push_back(appState.language.subscribe([this](Language) { refreshTexts(); }));
    follows.push_back(appState.isMidiLearnMode.subscribe([this](bool) { refreshLearn(); }));
    // The pending target may belong to another strip, yet each strip has to look again: the one
    // that was waiting must drop its mark when the target moves on.
    follows.push_back(context.pendingMidiLearnTarget.follow([this] { refreshLearn(); }));
    follows.push_back(selectedChannelId.follow([this] { repaint(); }));
}

// Loads the channel's state into the controls without writing to the channel. The name field is
// left out: the constructor fills it and the name's own listener keeps it current, so a status
// change does not disturb typing.
void ChannelStripView::refreshFromChannel()
{
    mute.setOn(strip->mute);
    solo.setOn(strip->solo);
    rack.setSlots(EffectRackMoves::rackSlots(strip->effectSlots.get()));
    refreshColour();
    refreshTexts();
    refreshLive();
}

// Each control that shows the channel's colour has to be listed here, or it keeps the one it was
// built with. Mute and solo have fixed colours, and the strip's own drawing uses none of the
// channel's, so no repaint of the strip is needed.
void ChannelStripView::refreshColour()
{
    const auto colour = displayColour();
    chip.setColour(colour);
    sustain.setAccent(colour);
    expression.setAccent(colour);
    rotor.setAccent(colour);
    rack.setAccent(colour);
    volumeFader.setFillColour(colour);
    gain.setArcColour(colour);
    reverb.setArcColour(colour);
    split.setAccent(colour);
    transpose.setAccent(colour);
}

// The status line is drawn by the strip and not by a child, so a change of language needs the
// repaint. The instrument button goes through its own refresh because its face depends on the
// language, the status and the plug-in together.
void ChannelStripView::refreshTexts()
{
    const auto language = appState.language.get();
    mute.setCaption(stripText(TextKey::mute, language));
    solo.setCaption(stripText(TextKey::solo, language));
    rack.setLanguage(language);
    refreshInstrument();
    repaint();
}

// Live mode locks what would restructure the strip: renaming, deleting and the crash menu. Faders,
// knobs, mute and solo stay usable.
void ChannelStripView::refreshLive()
{
    const bool live = isLive();
    // Positions 0 to 9 are passed on as a number; from 10 on the text is empty.
    chip.setLive(live, position < 10 ? juce::String(position) : juce::String());
    name.setEnabled(! live);
    name.setReadOnly(live);
    remove->setEnabled(! live);
    crashMenuLabel->setEnabled(! live);
    rack.setLiveMode(live);
    refreshInstrument();
}

// Brings the instrument button and its menu in line with status, path, language and live mode. It
// is reached from both the text and the live refresh, so it must stay harmless when run twice in a
// row.
void ChannelStripView::refreshInstrument()
{
    const bool loaded = isInstrumentLoaded();
    instrument.setFace(InstrumentButton::faceFor(strip->status, loaded, strip->pluginName, appState.language));
    const bool loading = strip->status.get() == AudioChannel::statusLoading;
    // The button is off while loading. In live mode it works only for a loaded instrument, where a
    // click opens the editor; with an empty slot it would open the picker, which live mode
    // forbids. instrumentButtonAction() follows the same rule.
    instrument.setEnabled(! loading && ! (isLive() && ! loaded));
    instrumentMenuLabel->setVisible(loaded);
    instrumentMenuLabel->setEnabled(! isLive());
    // Showing or hiding the menu button changes the width of the instrument button, 96 beside the
    // menu and 120 alone, and resized() reads that visibility. The layout therefore has to run
    // after setVisible.
    resized();
    repaint();
}

void ChannelStripView::refreshLearn()
{
    for (auto& [kind, decoration] : learnDecorations)
        decoration->refresh();
}

// The decoration asks these functions for the state and keeps no copy of it. The channel index is
// read on each call, so a strip that has moved is matched, and learned, at its new place.
// Capturing the strip directly is fine because the strip owns the decorations.
void ChannelStripView::addLearnDecoration(juce::Component& control, MidiControlKind kind)
{
    auto decoration = std::make_unique<MidiLearnableModifier>(
        control, MidiLearnableModifier::Bindings {
                     [this] { return appState.isMidiLearnMode.get(); },
                     [this, kind] {
                         // The strip is the waiting one only if both the kind of control and the
                         // channel match, since each strip has a control of the same kind.
                         const auto pending = context.pendingMidiLearnTarget.get();
                         return pending && pending->kind == kind && pending->channelIndex == channelIndex();
                     },
                     [this, kind] {
                         if (context.onMidiLearnTargetSelected)
                             context.onMidiLearnTargetSelected(MidiControlTarget { kind, channelIndex() });
                     } });
    learnDecorations.emplace_back(kind, std::move(decoration));
}

juce::Button& ChannelStripView::crashMenuButton()
{
    return *crashMenuLabel;
}

juce::Button& ChannelStripView::instrumentMenuButton()
{
    return *instrumentMenuLabel;
}

// Looks through the few registered kinds in turn. A kind without a decoration asserts in debug
// builds and otherwise yields the first one, which exists because the constructor registers five.
MidiLearnableModifier& ChannelStripView::learnDecoration(MidiControlKind kind)
{
    for (auto& [k, decoration] : learnDecorations)
        if (k == kind)
            return *decoration;
    jassertfalse;
    return *learnDecorations.front().second;
}

// Called when the strip's place in the row changes. The chip shows the number in live mode and the
// learn marks compare channel indices, so both are refreshed; an unchanged index costs nothing.
void ChannelStripView::setLiveIndex(int index)
{
    if (position == index)
        return;
    position = index;
    refreshLive();
    refreshLearn();
}

// --- derived state ---

bool ChannelStripView::isCrashed() const
{
    return strip->status.get() == AudioChannel::statusCrashed;
}

bool ChannelStripView::isRunning() const
{
    return strip->status.get() == AudioChannel::statusRunning;
}

bool ChannelStripView::isSelected() const
{
    const auto selected = selectedChannelId.get();
    return selected && *selected == strip->id;
}

bool ChannelStripView::isLive() const
{
    return appState.isLiveModeEnabled;
}

juce::Colour ChannelStripView::displayColour() const
{
    return channelDisplayColour(*strip);
}

// A crashed strip that still has its path counts as loaded, so its instrument menu stays visible.
// A failed load does not count, even with a path, and the button then offers the picker again.
bool ChannelStripView::isInstrumentLoaded() const
{
    return ! strip->pluginPath.get().empty() && strip->status.get() != AudioChannel::statusLoadFailed;
}

bool ChannelStripView::isChannelInEngine() const
{
    return engine.containsChannel(*strip);
}

// The flag counts only while the instrument runs, so one left set after a crash or during a reload
// does not show as dropouts.
bool ChannelStripView::isLosingBlocks() const
{
    return isRunning() && strip->losingBlocks.get();
}

// The order decides what is shown: a crash hides dropouts, and dropouts hide the running text. A
// status with no text of its own here, such as loading, is shown as the channel stores it.
juce::String ChannelStripView::statusText() const
{
    if (isCrashed())
        return stripText(TextKey::crashed, appState.language);
    if (isLosingBlocks())
    {
        // A plug-in answering too late for its blocks: the clicks a player hears come from this strip.
        constexpr std::array<const char*, 5> dropouts { "DROPOUTS", "CORTES", "COUPURES", "INTERRUZIONI", "AUSSETZER" };
        // The word is picked by the numeric value of the language, so the list must keep the order
        // of the Language values and needs an entry for each. Value 0 with 12 lost blocks gives
        // "DROPOUTS 12".
        return juce::String(dropouts[static_cast<std::size_t>(appState.language.get())]) + " " +
               juce::String(static_cast<juce::int64>(strip->lostBlocks.get()));
    }
    if (isRunning())
        return stripText(TextKey::running, appState.language);
    return juce::String::fromUTF8(strip->status.get().c_str());
}

// Tests the same conditions in the same order as statusText(), so that colour and words describe
// the same state; a new status has to be added to both.
juce::Colour ChannelStripView::statusColour() const
{
    if (isCrashed())
        return TavoLookAndFeel::standardRed();
    if (isLosingBlocks())
        return TavoLookAndFeel::standardYellow();
    if (isRunning())
        return TavoLookAndFeel::standardGreen();
    return TavoLookAndFeel::standardGrey();
}

// A crash outranks the selection: a selected strip that has crashed is outlined in red. Both cases
// use the thicker line from outlineWidth().
juce::Colour ChannelStripView::outlineColour() const
{
    if (isCrashed())
        return TavoLookAndFeel::standardRed();
    if (isSelected())
        return TavoLookAndFeel::accent().withAlpha(0.85f);
    return TavoLookAndFeel::grey(50);
}

float ChannelStripView::outlineWidth() const
{
    return isCrashed() || isSelected() ? 1.5f : 1.0f;
}

// --- simple operations ---

void ChannelStripView::selectChannel()
{
    selectedChannelId.set(strip->id);
}

// Called by the handlers for changes that belong to the setlist. The volume fader is built without
// this callback, and renaming leaves the flag alone as well.
void ChannelStripView::markDirty()
{
    appState.isDirty = true;
}

// The low note stops at the high note, so the range never turns over: with a high note of 60,
// asking for 72 gives 60. A value that ends up unchanged is not written.
void ChannelStripView::setLowNote(std::uint8_t note)
{
    const auto low = std::min(note, strip->maxNote.get());
    if (low != strip->minNote.get())
        strip->minNote = low;
}

// The mirror of setLowNote: with a low note of 60, asking for 48 gives 60. The smallest range is
// therefore a single note.
void ChannelStripView::setHighNote(std::uint8_t note)
{
    const auto high = std::max(note, strip->minNote.get());
    if (high != strip->maxNote.get())
        strip->maxNote = high;
}

// Marks the channel as crashed through the engine, so the strip learns of it by the status
// listener, as it does for any other status change.
void ChannelStripView::simulateCrash()
{
    if (! isLive() && isChannelInEngine())
        engine.markChannelCrashed(*strip);
}

void ChannelStripView::removeChannelIfNotLive()
{
    if (! isLive() && commands.onRemoveChannel)
        commands.onRemoveChannel(*strip);
}

void ChannelStripView::reviveIfNotLive()
{
    if (! isLive())
        reloadInstrument();
}

void ChannelStripView::openColorPanelIfNotLive()
{
    if (isLive())
        return;
    // The pick comes back later from a panel shared by all strips, so the callback must cope with
    // a strip that no longer exists.
    juce::Component::SafePointer<ChannelStripView> self(this);
    SharedColourPanel::openFor(colourController, displayColour(), [self](juce::Colour colour) {
        if (self != nullptr)
            self->applyPanelColor(colour);
    });
}

void ChannelStripView::applyPanelColor(juce::Colour colour)
{
    // Writing the property is enough to recolour the strip: its listener runs refreshColour().
    strip->color = SharedColourPanel::storedComponents(colour);
    markDirty();
}

// The two arguments must name the same flag: the kind is what learn mode reports, and the boolean
// chooses what a normal click flips. Live mode is not checked, so both buttons work on stage.
void ChannelStripView::toggleChannelFlag(MidiControlKind kind, bool muteFlag)
{
    // In learn mode a click picks the control as the target and must not change the sound, so it
    // returns before the flag is touched. The setlist is not marked changed either.
    if (appState.isMidiLearnMode)
    {
        if (context.onMidiLearnTargetSelected)
            context.onMidiLearnTargetSelected(MidiControlTarget { kind, channelIndex() });
        return;
    }
    // The button's lit state is not set here; it follows from the channel's listener, so a flag
    // changed from elsewhere looks the same.
    if (muteFlag)
        strip->mute = ! strip->mute.get();
    else
        strip->solo = ! strip->solo.get();
    markDirty();
}

// --- instruments ---

void ChannelStripView::beginLoad()
{
    // Each call is answered by one audioUnitLoadDidFinish() in the engine's finish callback.
    // Callers therefore make their checks first and call this right before the engine, since an
    // early return in between would leave the load open.
    appState.beginAudioUnitLoading(1, std::string(localizedText(TextKey::loadingAudioUnits, appState.language)));
}

void ChannelStripView::instrumentButtonAction()
{
    if (isInstrumentLoaded())
        openInstrumentEditor();
    else if (! isLive())
        setShowPluginSelector(true);
}

// Nothing is loaded at this point. The choice only leads to the playback editor, and the
// instrument is made when that editor's settings are applied.
void ChannelStripView::choosePlayerInstrument()
{
    if (isLive())
        return;
    setShowPluginSelector(false);
    setShowPlaybackEditor(true);
}

void ChannelStripView::chooseVisualInstrument()
{
    if (isLive())
        return;
    setShowPluginSelector(false);
    setShowVisualEditor(true);
}

void ChannelStripView::selectInstrument(const PluginComponent& component)
{
    if (isLive())
        return;
    setShowPluginSelector(false);
    if (! isChannelInEngine())
        return;
    beginLoad();
    // The finish callback holds the application state and not the strip, so a load that ends after
    // the strip was deleted is still counted as finished.
    auto& state = appState;
    // An instrument just picked has no saved state to restore, hence the nullopt;
    // reloadInstrument() passes the kept state in the same place.
    engine.loadInstrument(strip, component, std::nullopt, [&state](bool) { state.audioUnitLoadDidFinish(); });
    markDirty();
}

std::optional<PluginComponent> ChannelStripView::resolveComponent(const std::string& pluginPath) const
{
    return resolvePluginComponent(pluginPath, appState.scannedPlugins.get());
}

// Brings the strip's source back by the kind of its path: no path unloads, a visual one opens its
// editor, a playback file is loaded again, and anything else is looked up among the scanned
// plug-ins. Live mode is not checked here but in reviveIfNotLive().
void ChannelStripView::reloadInstrument()
{
    if (! isChannelInEngine())
        return;
    // A strip whose saved source did not load tries that source again: it never forgets it.
    const auto kept = strip->unloadedSource.get();
    // The kept source counts only while the strip has no path of its own; an instrument loaded
    // since then wins over it.
    const bool reloadsKept = strip->pluginPath.get().empty() && kept.has_value();
    const std::string path = reloadsKept ? kept->pluginPath : strip->pluginPath.get();
    if (path.empty())
    {
        // The plug-in's editor window is closed before the instrument behind it is unloaded.
        engine.closeAudioUnitEditor(AudioEngine::instrumentEditorKey(*strip));
        engine.unloadInstrument(*strip);
        engine.applyMixLevels();
        return;
    }
    if (path == PluginPath::visual)
    {
        // A visual instrument is not reloaded directly: its editor opens, and applying it loads
        // the clips.
        setShowVisualEditor(true);
        return;
    }
    auto& state = appState;
    const auto finished = [&state](bool) { state.audioUnitLoadDidFinish(); };
    if (path == PluginPath::playback)
    {
        // These settings may come from the kept source as well. Without a file there is nothing to
        // load, and the return comes before beginLoad(), so no load is left open.
        const auto settings = playbackSettings();
        if (settings.filePath.empty())
            return;
        beginLoad();
        engine.loadPlaybackInstrument(*strip, settings.filePath, settings.loop, settings.startTime, settings.endTime,
                                      settings.stopMode, finished);
        return;
    }
    // A plug-in that the scan results do not contain leaves the strip as it is, with its path or
    // kept source in place for a later attempt.
    const auto component = resolveComponent(path);
    if (! component)
        return;
    beginLoad();
    if (reloadsKept) // a source that did not load comes back with the state its setlist keeps
        engine.loadInstrument(strip, *component, kept->pluginStateBase64, finished);
    else
        engine.reviveChannel(strip, *component, finished); // with the state it had when it crashed
}

PlaybackEditorState::Settings ChannelStripView::playbackSettings() const
{
    // A file that did not load (moved away, unreadable) is still the strip's: its setlist keeps it, and so do
    // the editor and the revive.
    if (const auto& kept = strip->unloadedSource.get(); kept && kept->pluginPath == PluginPath::playback)
        return { kept->playbackFilePath, kept->playbackLoop, kept->playbackStartTime, kept->playbackEndTime,
                 kept->playbackStopMode };
    // Reached when nothing is kept, or when the kept source is of another kind, for instance a
    // plug-in, whose playback fields say nothing about this strip.
    return { strip->playbackFilePath, strip->playbackLoop, strip->playbackStartTime, strip->playbackEndTime,
             strip->playbackStopMode };
}

// The engine call takes no finish callback here, so beginLoad() is not used: nothing would end the
// load it starts.
void ChannelStripView::loadVisualInstrument(std::vector<VisualClipMapping> mappings)
{
    if (! isChannelInEngine())
        return;
    engine.loadVisualInstrument(strip, std::move(mappings));
    markDirty();
}

// Visual and playback instruments are edited in sheets of the strip, while plug-in editors are
// opened by the engine. This works in live mode too.
void ChannelStripView::openInstrumentEditor()
{
    const std::string path = strip->pluginPath;
    if (path == PluginPath::visual)
        setShowVisualEditor(true);
    else if (path == PluginPath::playback)
        setShowPlaybackEditor(true);
    else
        engine.openInstrumentEditor(strip);
}

void ChannelStripView::changeInstrument()
{
    if (! isLive())
        setShowPluginSelector(true);
}

// Takes the same steps as a reload without a path, editor first, but is the user's own change and
// so also marks the setlist.
void ChannelStripView::removeInstrument()
{
    if (isLive() || ! isChannelInEngine())
        return;
    engine.closeAudioUnitEditor(AudioEngine::instrumentEditorKey(*strip));
    engine.unloadInstrument(*strip);
    engine.applyMixLevels();
    markDirty();
}

// --- popover and sheets ---

InstrumentPicker* ChannelStripView::pluginSelector() const
{
    // Null while the picker is closed or holds other content, so callers have to test the result.
    return dynamic_cast<InstrumentPicker*>(picker.content());
}

void ChannelStripView::setShowPluginSelector(bool show)
{
    if (! show)
    {
        picker.close();
        return;
    }
    // An open picker is left alone, so a second request does not throw away what the user has
    // typed or scrolled to in it.
    if (picker.isOpen())
        return;
    juce::Component::SafePointer<ChannelStripView> self(this);
    InstrumentPicker::Actions actions {
        [self] {
            if (self != nullptr)
                self->choosePlayerInstrument();
        },
        [self] {
            if (self != nullptr)
                self->chooseVisualInstrument();
        },
        [self](const PluginComponent& component) {
            if (self != nullptr)
                self->selectInstrument(component);
        },
    };
    picker.open(instrument, std::make_unique<InstrumentPicker>(appState, std::move(actions)));
}

void ChannelStripView::setShowPlaybackEditor(bool show)
{
    if (! show)
    {
        StripSheet::close(std::move(playbackSheet));
        return;
    }
    // The sheet pointer doubles as the open flag: while it is set, no second editor is made over
    // the first and unsaved edits stay.
    if (playbackSheet == nullptr)
        playbackSheet = StripSheet::present(*this, makePlaybackEditor());
}

void ChannelStripView::setShowVisualEditor(bool show)
{
    if (! show)
    {
        StripSheet::close(std::move(visualSheet));
        return;
    }
    if (visualSheet != nullptr)
        return;
    // The context may have no maker for this editor. The result is then null and no sheet is
    // presented.
    if (auto editor = makeVisualEditor())
        visualSheet = StripSheet::present(*this, std::move(editor));
}

// The editor starts from a copy of the settings and reports back through its callbacks, so the
// channel stays unchanged until applyPlaybackEditor() runs. The player is made through a function,
// so an output device is needed only when the editor asks for the preview.
std::unique_ptr<juce::Component> ChannelStripView::makePlaybackEditor()
{
    auto initial = playbackSettings();
    // The preview shares the engine's device manager. The function captures that reference and
    // nothing of the strip, so it does not depend on the strip's lifetime.
    auto& devices = engine.engine().deviceManager();
    auto makePlayer = [&devices](const std::string& path, std::string& error) {
        return AudioPreviewPlayer::create(devices, juce::File(path), error);
    };
    juce::Component::SafePointer<ChannelStripView> self(this);
    PlaybackEditorView::Callbacks callbacks {
        [self] {
            if (self != nullptr)
                self->setShowPlaybackEditor(false);
        },
        [self](const PlaybackEditorState::Settings& settings) {
            if (self != nullptr)
                self->applyPlaybackEditor(settings);
        },
        context.chooseAudioFile,
    };
    return std::make_unique<PlaybackEditorView>(strip->name.get(), displayColour(), appState.language,
                                                appState.tempoBpm, std::move(initial), engine.mainScheduler(),
                                                std::move(makePlayer), std::move(callbacks));
}

std::unique_ptr<juce::Component> ChannelStripView::makeVisualEditor()
{
    if (! context.makeVisualEditor)
        return nullptr;
    juce::Component::SafePointer<ChannelStripView> self(this);
    // The mappings go into the request and the edited list comes back through the second callback;
    // the first one only closes the sheet.
    VisualEditorRequest request { strip->name, displayColour(), appState.language, strip->visualClipMappings,
                                  [self] {
                                      if (self != nullptr)
                                          self->setShowVisualEditor(false);
                                  },
                                  [self](std::vector<VisualClipMapping> mappings) {
                                      if (self != nullptr)
                                          self->applyVisualEditor(std::move(mappings));
                                  } };
    return context.makeVisualEditor(std::move(request));
}

void ChannelStripView::applyPlaybackEditor(const PlaybackEditorState::Settings& settings)
{
    if (isChannelInEngine())
    {
        beginLoad();
        auto& state = appState;
        engine.loadPlaybackInstrument(*strip, settings.filePath, settings.loop, settings.startTime, settings.endTime,
                                      settings.stopMode, [&state](bool) { state.audioUnitLoadDidFinish(); });
        markDirty();
    }
    // The settings are a reference handed in by the editor on this sheet, so the sheet is closed
    // after their last use. It closes even when the channel is no longer in the engine and nothing
    // was loaded.
    setShowPlaybackEditor(false);
}

void ChannelStripView::applyVisualEditor(std::vector<VisualClipMapping> mappings)
{
    // The load comes before the sheet closes, as in applyPlaybackEditor(). The list is moved
    // through to the engine and is not usable here afterwards.
    loadVisualInstrument(std::move(mappings));
    setShowVisualEditor(false);
}

// --- menus ---

juce::PopupMenu ChannelStripView::contextMenu()
{
    // The menu is built anew for each opening, so language, live mode and the paste state are
    // those of that moment.
    const auto language = appState.language.get();
    const bool live = isLive();
    juce::Component::SafePointer<ChannelStripView> self(this);
    // Each item selects the strip first, then runs the row's command.
    const auto command = [self](std::function<void(AudioChannel&)> ChannelCommands::*member) {
        // The item keeps a pointer to the member and not the command itself, so the command is
        // looked up when the item is chosen. One that is not set does nothing beyond selecting the
        // strip.
        return [self, member] {
            if (self == nullptr)
                return;
            self->selectChannel();
            if (const auto& run = self->commands.*member)
                run(*self->strip);
        };
    };
    juce::PopupMenu menu;
    menu.addItem(StripMenus::item(stripText(TextKey::cutChannel, language), TavoIcons::Icon::scissors, ! live,
                                  command(&ChannelCommands::onCutChannel)));
    menu.addItem(StripMenus::item(stripText(TextKey::copyChannel, language), TavoIcons::Icon::docOnDoc, ! live,
                                  command(&ChannelCommands::onCopyChannel)));
    // Paste needs something to paste as well as live mode being off; the other items depend on
    // live mode alone.
    menu.addItem(StripMenus::item(stripText(TextKey::pasteChannel, language), TavoIcons::Icon::docOnClipboard,
                                  ! live && canPasteChannel.get(), command(&ChannelCommands::onPasteChannel)));
    menu.addSeparator();
    menu.addItem(StripMenus::item(stripText(TextKey::duplicateChannel, language), TavoIcons::Icon::plusSquareOnSquare,
                                  ! live, command(&ChannelCommands::onDuplicateChannel)));
    menu.addSeparator();
    auto remove = StripMenus::item(stripText(TextKey::deleteChannel, language), TavoIcons::Icon::trash, ! live,
                                   command(&ChannelCommands::onRemoveChannel));
    remove.colour = TavoLookAndFeel::standardRed(); // the destructive role
    menu.addItem(std::move(remove));
    return menu;
}

juce::PopupMenu ChannelStripView::crashMenu()
{
    // Both actions test live mode again when they run, because it can be switched on while the
    // menu is open and its items still look enabled.
    return pairMenu(TextKey::simulateCrash, &ChannelStripView::simulateCrash, TextKey::revive,
                    &ChannelStripView::reviveIfNotLive);
}

juce::PopupMenu ChannelStripView::instrumentMenu()
{
    return pairMenu(TextKey::changeInstrument, &ChannelStripView::changeInstrument, TextKey::removeInstrument,
                    &ChannelStripView::removeInstrument);
}

juce::PopupMenu ChannelStripView::pairMenu(TextKey first, void (ChannelStripView::*firstAction)(), TextKey second,
                                           void (ChannelStripView::*secondAction)())
{
    // Plain text items, disabled in live mode; an action chosen after the strip has gone does nothing.
    juce::Component::SafePointer<ChannelStripView> self(this);
    // Turns a member function into a menu action behind the weak pointer, so the two small menus
    // differ only in their texts and functions.
    const auto run = [self](void (ChannelStripView::*action)()) {
        return [self, action] {
            if (self != nullptr)
                (self.getComponent()->*action)();
        };
    };
    juce::PopupMenu menu;
    menu.addItem(StripMenus::item(stripText(first, appState.language), std::nullopt, ! isLive(), run(firstAction)));
    menu.addItem(StripMenus::item(stripText(second, appState.language), std::nullopt, ! isLive(), run(secondAction)));
    return menu;
}

void ChannelStripView::showMenu(juce::PopupMenu menu, juce::Component& anchor)
{
    // The call returns at once and the choice arrives later, which is why the menu actions hold
    // weak pointers to the strip.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&anchor));
}

// --- input ---

bool ChannelStripView::hitTest(int x, int y)
{
    // The rounded rectangle is the strip's hit area, so clicks between the rows reach it.
    return getLocalBounds().toFloat().contains(static_cast<float>(x), static_cast<float>(y));
}

// The constructor registers this for the strip and all its nested children, so the press may come
// from any of them. Event coordinates are relative to the component pressed, so the screen
// position is used to place the menu.
void ChannelStripView::ContextMenuOpener::mouseDown(const juce::MouseEvent& event)
{
    // The menu opens where the strip was clicked.
    if (event.mods.isPopupMenu())
        view.contextMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&view).withTargetScreenArea(
            juce::Rectangle<int>().withPosition(event.getScreenPosition())));
}

void ChannelStripView::mouseUp(const juce::MouseEvent& event)
{
    // A plain click that no control inside took selects the strip.
    if (event.eventComponent == this && ! event.mods.isPopupMenu() && ! event.mouseWasDraggedSinceMouseDown())
        selectChannel();
}

// --- layout and drawing ---

void ChannelStripView::resized()
{
    // Both outlines are made here, once per layout, so a change of selection or a crash only picks
    // the other path when painting.
    thinOutline = StripLayout::roundedOutline(getLocalBounds().toFloat(), 4.0f, 1.0f);
    strongOutline = StripLayout::roundedOutline(getLocalBounds().toFloat(), 4.0f, 1.5f);

    // The rows are placed from the middle, so they stay centred whatever the strip's width. The
    // heights come from rowTop and do not depend on the size.
    const int centreX = getWidth() / 2;
    const auto centred = [centreX](juce::Component& c, int width, int height, int y) {
        c.setBounds(centreX - width / 2, y, width, height);
    };

    centred(chip, StripColourChip::width, StripColourChip::height, rowTop[chipRow]);

    // Name field and "x", 120 wide together.
    const int nameX = centreX - 60;
    // The field is 104 wide and the button 14, with a gap of 2, which adds up to 120.
    name.setBounds(nameX, rowTop[nameRow], 120 - 2 - 14, nameRowHeight);
    // The button is 14 high in a row of 18, so it sits 2 below the row's top.
    remove->setBounds(nameX + 120 - 14, rowTop[nameRow] + (nameRowHeight - 14) / 2, 14, 14);

    // Status text (drawn) and the crash menu at the right of a 120 frame.
    crashMenuLabel->setBounds(nameX + 120 - 14, rowTop[statusRow], 14, statusRowHeight);

    // Sends and effects: three toggles and the badge, spacing 4, centred (wider than their 128 frame).
    const int sendsWidth = 3 * CobaltSendToggle::width + AudioEffectRackButton::width + 3 * 4;
    int x = centreX - sendsWidth / 2;
    for (juce::Component* toggle : { &sustain, &expression, &rotor })
    {
        toggle->setBounds(x, rowTop[sendsRow], CobaltSendToggle::width, CobaltSendToggle::height);
        x += CobaltSendToggle::width + 4;
    }
    // The badge has a height of its own and is centred against the toggles; x already stands past
    // the last toggle and its gap.
    rack.setBounds(x, rowTop[sendsRow] + (CobaltSendToggle::height - AudioEffectRackButton::height) / 2,
                   AudioEffectRackButton::width, AudioEffectRackButton::height);

    // Mixer: fader, meter, knob column, spacing 5, from the leading edge of a 104 frame; centred vertically.
    x = centreX - 104 / 2;
    volumeFader.setTopLeftPosition(x, rowTop[mixerRow] + (mixerRowHeight - volumeFader.getHeight()) / 2);
    x += volumeFader.getWidth() + 5;
    levelMeter.setTopLeftPosition(x, rowTop[mixerRow] + (mixerRowHeight - levelMeter.getHeight()) / 2);
    x += levelMeter.getWidth() + 5;
    gain.setTopLeftPosition(x, rowTop[mixerRow]);
    // The two knobs are stacked from the row's top, 6 apart, while the fader and the meter beside
    // them are centred in the row.
    reverb.setTopLeftPosition(x, rowTop[mixerRow] + CobaltKnob::contentHeight + 6);

    // Mute and solo, 58 × 18 each, spacing 4.
    mute.setBounds(centreX - 58 - 2, rowTop[muteSoloRow], 58, 18);
    // Mute covers 60 to 2 left of the centre and solo 2 to 60 right of it, so the pair fills the
    // 120 frame.
    solo.setBounds(centreX + 2, rowTop[muteSoloRow], 58, 18);

    // Instrument: 96 + 2 + 22 with the menu, 120 alone.
    const bool withMenu = instrumentMenuLabel->isVisible();
    instrument.setBounds(nameX, rowTop[instrumentRow], withMenu ? 96 : 120, instrumentRowHeight);
    // The menu button gets its place even while hidden, so showing it needs no more than the
    // narrower instrument button.
    instrumentMenuLabel->setBounds(nameX + 96 + 2, rowTop[instrumentRow], 22, instrumentRowHeight);

    centred(split, 120, CobaltSplitRangeControl::height, rowTop[splitRow]);
    centred(transpose, 120, CobaltTransposeControl::height, rowTop[transposeRow]);
}

void ChannelStripView::paint(juce::Graphics& g)
{
    g.setColour(TavoLookAndFeel::grey(32));
    StripLayout::fillRoundedBox(g, getLocalBounds(), 4);

    const float nameX = static_cast<float>(getWidth() / 2 - 60);
    g.setColour(statusColour());
    g.setFont(TavoLookAndFeel::font(8.5f, TavoLookAndFeel::Weight::bold));
    // The text stops 16 short of the 120 frame, leaving the crash menu's 14 and a gap of 2. Longer
    // status texts end in an ellipsis and do not run under the button.
    g.drawText(statusText(), juce::Rectangle<float>(nameX, static_cast<float>(rowTop[statusRow]), 120.0f - 16.0f, statusRowHeight),
               juce::Justification::centredLeft, true);

    g.setColour(TavoLookAndFeel::grey(45));
    // The divider rows are 1 high, and their tops come from the same table as the controls, so the
    // lines move along when a row above changes its height.
    for (const int y : { rowTop[firstDivider], rowTop[secondDivider] })
        g.fillRect(juce::Rectangle<float>(static_cast<float>(padding), static_cast<float>(y),
                                          static_cast<float>(columnWidth), 1.0f));
}

// Drawn after the children, so that no control covers the selection or crash outline.
void ChannelStripView::paintOverChildren(juce::Graphics& g)
{
    g.setColour(outlineColour());
    // The paths are ready-made line shapes of 1.0 and 1.5 and are filled, not stroked. Those are
    // the only widths outlineWidth() returns, so anything above 1.0 means the strong one.
    g.fillPath(outlineWidth() > 1.0f ? strongOutline : thinOutline);
}

} // namespace tavo
