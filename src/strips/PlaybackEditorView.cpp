/*
 * Lays out, paints and wires the playback editor sheet around a PlaybackEditorState. Control
 * clicks write to that state or call its methods; its changed signal then runs refresh(), which
 * brings toggles, captions, enablement and layout back in line. resized() places the child
 * controls while paint() draws captions, times and errors between them, and both cut the same rows
 * from the same constants, so a row must change in both. File choice, cancel and apply leave
 * through the callbacks. The audio file is read once, when the view first gets a parent, and the
 * preview stops when the view is hidden, detached or destroyed.
 */
#include "strips/PlaybackEditorView.h"

#include "controls/TavoIcons.h"
#include "controls/TavoLookAndFeel.h"
#include "strips/StripLayout.h"
#include "strips/PlaybackWaveformView.h"
#include "strips/StripText.h"

namespace tavo {

namespace {

// Shared by resized() and paint(). With an 18 px margin the rows start at y 18 (header), 68 (stop
// row), 125 (file), 167 (waveform) and 317 (times); the footer starts at 345, or at 372 when an
// error line of 13 + 14 px comes before it.
constexpr int padding = 18;
constexpr int spacing = 14;
constexpr int headerHeight = 36;
// 13 px of caption, a 6 px gap and 24 px for the two segments.
constexpr int stopRowHeight = 43;
constexpr int fileRowHeight = 28;
constexpr int waveformHeight = 136;
constexpr int timesHeight = 14;
constexpr int errorHeight = 13;
constexpr int footerHeight = 26;

using Weight = TavoLookAndFeel::Weight;

// The editor's push buttons: bordered (grey) or prominent (filled with the accent), with an optional symbol.
class SheetButton final : public juce::Button
{
public:
    SheetButton(const juce::String& name, juce::Colour accent, bool prominent)
        : juce::Button(name), accent(accent), prominent(prominent)
    {
    }

    // The explicit repaint covers a change of symbol alone, since setButtonText repaints only when
    // the text differs.
    void setFace(const juce::String& text, std::optional<TavoIcons::Icon> symbol)
    {
        setButtonText(text);
        icon = symbol;
        repaint();
    }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override
    {
        // The half-pixel inset keeps the antialiased edge inside the component.
        const auto bounds = getLocalBounds().toFloat().reduced(0.5f);
        g.setColour(StripLayout::buttonFill(prominent ? accent : TavoLookAndFeel::grey(58), highlighted, down, isEnabled()));
        g.fillRoundedRectangle(bounds, 5.0f);
        // White text would fade on a bright accent, so a prominent button whose accent has a
        // perceived brightness above 0.6 gets black text. Grey buttons keep white whatever the
        // accent is.
        const auto textColour = (prominent && accent.getPerceivedBrightness() > 0.6f ? juce::Colours::black
                                                                                     : juce::Colours::white)
                                    .withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f);
        const auto font = TavoLookAndFeel::font(11.0f, Weight::bold);
        const float textWidth = font.getStringWidthFloat(getButtonText());
        // 11 px of symbol and a 5 px gap. Symbol and text are centred as one block with 2 px to
        // spare: a 40 px text gives a face of 58 px with a symbol, 42 px without.
        const float iconWidth = icon ? 11.0f + 5.0f : 0.0f;
        auto face = bounds.withSizeKeepingCentre(textWidth + iconWidth + 2.0f, bounds.getHeight());
        if (icon)
        {
            TavoIcons::draw(g, *icon, face.removeFromLeft(11.0f), 10.0f, textColour, Weight::bold);
            face.removeFromLeft(5.0f);
        }
        g.setColour(textColour);
        g.setFont(font);
        g.drawText(getButtonText(), face, juce::Justification::centredLeft, false);
    }

private:
    const juce::Colour accent;
    const bool prominent;
    std::optional<TavoIcons::Icon> icon;
};

// One option of the stop-behaviour picker.
class Segment final : public juce::Button
{
public:
    Segment(const juce::String& name, bool leftEnd) : juce::Button(name), leftEnd(leftEnd)
    {
        setClickingTogglesState(true);
        // JUCE switches off the other buttons of the same group under the same parent, so the two
        // segments exclude each other, and clicking the lit one leaves it lit.
        setRadioGroupId(1, juce::dontSendNotification);
    }

    void paintButton(juce::Graphics& g, bool highlighted, bool) override
    {
        const auto bounds = getLocalBounds().toFloat();
        juce::Path face;
        // Only the outer corners are rounded: the left segment curves its two left corners and the
        // other its two right ones, so they meet in a straight edge.
        face.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 5.0f, 5.0f,
                                 leftEnd, ! leftEnd, leftEnd, ! leftEnd);
        g.setColour(getToggleState() ? TavoLookAndFeel::grey(92) : (highlighted ? TavoLookAndFeel::grey(50)
                                                                                 : TavoLookAndFeel::grey(40)));
        g.fillPath(face);
        g.setColour(juce::Colours::white);
        g.setFont(TavoLookAndFeel::font(11.0f, Weight::semibold));
        g.drawText(getButtonText(), bounds, juce::Justification::centred, true);
    }

private:
    const bool leftEnd;
};

// The loop switch: a caption beside a sliding knob on a track.
class SwitchButton final : public juce::Button
{
public:
    explicit SwitchButton(juce::Colour accent) : juce::Button("loop"), accent(accent)
    {
        setClickingTogglesState(true);
    }

    void paintButton(juce::Graphics& g, bool, bool) override
    {
        auto bounds = getLocalBounds().toFloat();
        // The caption gets what remains left of the 32 px track.
        const auto track = bounds.removeFromRight(32.0f).withSizeKeepingCentre(32.0f, 18.0f);
        g.setColour(getToggleState() ? accent : TavoLookAndFeel::grey(70));
        g.fillRoundedRectangle(track, 9.0f);
        g.setColour(juce::Colours::white);
        // The 14 px knob keeps 2 px from either end: off it starts at 2, on at 32 - 16 = 16, which
        // again leaves 2 px at the right.
        const float knobX = getToggleState() ? track.getRight() - 16.0f : track.getX() + 2.0f;
        g.fillEllipse(knobX, track.getY() + 2.0f, 14.0f, 14.0f);
        g.setFont(TavoLookAndFeel::font(11.0f, Weight::semibold));
        g.drawText(getButtonText(), bounds.withTrimmedRight(6.0f), juce::Justification::centredRight, false);
    }

private:
    const juce::Colour accent;
};

} // namespace

PlaybackEditorView::PlaybackEditorView(std::string name, juce::Colour accentColour, Language lang, std::uint32_t tempo,
                                       PlaybackEditorState::Settings initial, MainScheduler& scheduler,
                                       PlaybackEditorState::PlayerFactory makePlayer, Callbacks editorCallbacks)
    : channelName(std::move(name)), accent(accentColour), language(lang), tempoBpm(tempo),
      callbacks(std::move(editorCallbacks)), editor(std::move(initial), scheduler, std::move(makePlayer))
{
    wave = std::make_unique<PlaybackWaveformView>(editor, tempoBpm, accent, text(TextKey::playbackEntry),
                                                  text(TextKey::playbackExit));
    wave->onRangeChanged = [this](bool startMoved) { editor.rangeChanged(startMoved); };

    loop = std::make_unique<SwitchButton>(accent);
    loop->setButtonText(text(TextKey::playbackLoop));
    // JUCE flips the toggle before it calls onClick, so the state read here is already the new
    // one.
    loop->onClick = [this] { editor.loop = loop->getToggleState(); };

    stopOnKey = std::make_unique<Segment>("toggle", true);
    stopOnKey->setButtonText(text(TextKey::playbackStopOnKey));
    // The string is the stored setting itself, and refresh() compares against these same values,
    // so it must not be translated or renamed on its own.
    stopOnKey->onClick = [this] { editor.stopMode = std::string("toggle"); };
    playToExit = std::make_unique<Segment>("rangeEnd", false);
    playToExit->setButtonText(text(TextKey::playbackStopAtExit));
    playToExit->onClick = [this] { editor.stopMode = std::string("rangeEnd"); };

    auto select = std::make_unique<SheetButton>("select", accent, false);
    select->setFace(text(TextKey::playbackSelectFile), std::nullopt);
    selectFile = std::move(select);
    selectFile->onClick = [this] { chooseFile(); };

    // Gets no face here: refresh() sets it to play or stop at the end of the constructor.
    playStop = std::make_unique<SheetButton>("play", accent, true);
    playStop->onClick = [this] { editor.togglePreview(); };
    auto cancelButton = std::make_unique<SheetButton>("cancel", accent, false);
    cancelButton->setFace(text(TextKey::playbackCancel), std::nullopt);
    cancel = std::move(cancelButton);
    cancel->onClick = [this] {
        if (callbacks.onCancel)
            callbacks.onCancel();
    };
    auto applyButton = std::make_unique<SheetButton>("apply", accent, true);
    applyButton->setFace(text(TextKey::playbackApply), std::nullopt);
    apply = std::move(applyButton);
    apply->onClick = [this] { applyEditor(); };

    for (juce::Component* part : std::initializer_list<juce::Component*> {
             wave.get(), loop.get(), stopOnKey.get(), playToExit.get(), selectFile.get(), playStop.get(), cancel.get(),
             apply.get() })
        addAndMakeVisible(part);

    // Subscribed only once every control exists, because refresh() dereferences them all.
    stateFollow = editor.changed.subscribe([this] { refresh(); });
    // setSize calls resized() at once, which also needs every child to be made.
    setSize(sheetWidth, sheetHeight);
    // The state took its initial values in its own constructor, before the subscription, so the
    // first sync has to be made by hand.
    refresh();
}

PlaybackEditorView::~PlaybackEditorView()
{
    // Dropped first: stopPreview() writes observable properties, and their signal would otherwise
    // run refresh() on a view that is being torn down.
    stateFollow.reset();
    editor.stopPreview();
}

juce::String PlaybackEditorView::text(TextKey key) const
{
    return stripText(key, language);
}

juce::String PlaybackEditorView::fileNameText() const
{
    const auto& path = editor.filePath.get();
    if (path.empty())
        return text(TextKey::playbackNoFileSelected);
    // Paths are held as UTF-8, so they are converted explicitly to keep non-ASCII names intact.
    return juce::File(juce::String::fromUTF8(path.c_str())).getFileName();
}

juce::String PlaybackEditorView::errorText() const
{
    const auto error = editor.errorMessage.get();
    return error ? text(*error) : juce::String();
}

juce::String PlaybackEditorView::tempoText() const
{
    return text(TextKey::playbackTempo) + ": " + juce::String(static_cast<juce::uint64>(tempoBpm)) + " BPM";
}

void PlaybackEditorView::chooseFile()
{
    if (! callbacks.chooseFile)
        return;
    const auto chosen = callbacks.chooseFile();
    // No value or an empty path leaves the current file and range untouched.
    if (chosen && ! chosen->empty())
        editor.chooseFile(*chosen);
}

void PlaybackEditorView::applyEditor()
{
    // editor.apply() stops the preview even when no onApply is set, and gives nothing without a
    // file, in which case the callback is not called.
    if (const auto settings = editor.apply(); settings && callbacks.onApply)
        callbacks.onApply(*settings);
}

// Handles plain Escape and Return, and passes other keys on by returning false. Return counts as
// handled even while Apply is disabled, so it does not travel on to a parent.
bool PlaybackEditorView::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
        cancel->onClick();
    else if (key == juce::KeyPress::returnKey)
    {
        if (apply->isEnabled())
            applyEditor();
    }
    else
        return false;
    return true;
}

// Runs on every signal of the state, which includes each playhead step of a preview, so it should
// stay cheap and must not write to the state. Toggles are set without notification so that the
// click handlers do not write back.
void PlaybackEditorView::refresh()
{
    loop->setToggleState(editor.loop, juce::dontSendNotification);
    // Any mode other than "rangeEnd", even an unknown one, shows as the first segment, so one of
    // the two is lit at all times.
    stopOnKey->setToggleState(editor.stopMode.get() != "rangeEnd", juce::dontSendNotification);
    playToExit->setToggleState(editor.stopMode.get() == "rangeEnd", juce::dontSendNotification);
    auto& play = static_cast<SheetButton&>(*playStop);
    if (editor.isPreviewing)
        play.setFace(text(TextKey::playbackStop), TavoIcons::Icon::stopFill);
    else
        play.setFace(text(TextKey::playbackPlay), TavoIcons::Icon::playFill);
    // Play needs a readable duration but Apply does not: with a missing file and a stored range of
    // 1 to 3 s, Play is disabled and Apply stays enabled.
    playStop->setEnabled(editor.canPreview());
    apply->setEnabled(editor.canApply());
    // Called directly because the view's size has not changed, yet an error that appears or goes
    // moves the footer by 27 px.
    resized();
    repaint();
}

void PlaybackEditorView::visibilityChanged()
{
    if (! isVisible())
        editor.stopPreview();
}

void PlaybackEditorView::parentHierarchyChanged()
{
    // The file is read when the editor is first presented; taken off the screen, its preview stops.
    if (getParentComponent() == nullptr)
    {
        editor.stopPreview();
        return;
    }
    // This callback also comes when an ancestor moves to another parent; the flag keeps such a
    // move from reading the file again and refitting a range already edited.
    if (! loaded)
    {
        loaded = true;
        editor.loadFile();
    }
}

void PlaybackEditorView::resized()
{
    auto area = getLocalBounds().reduced(padding);
    auto header = area.removeFromTop(headerHeight);
    loop->setBounds(header.removeFromRight(80).withSizeKeepingCentre(80, 24));
    area.removeFromTop(spacing);

    auto stopRow = area.removeFromTop(stopRowHeight);
    // Leaves room for the caption that paint() draws there, so the segments get the remaining 24
    // px.
    stopRow.removeFromTop(13 + 6);
    auto picker = stopRow.removeFromLeft(260);
    stopOnKey->setBounds(picker.removeFromLeft(130));
    playToExit->setBounds(picker);
    area.removeFromTop(spacing);

    auto fileRow = area.removeFromTop(fileRowHeight);
    selectFile->setBounds(fileRow.removeFromRight(76));
    area.removeFromTop(spacing);

    wave->setBounds(area.removeFromTop(waveformHeight));
    area.removeFromTop(spacing + timesHeight + spacing);
    // paint() makes the same gap when the error's text is not empty, so every error key needs a
    // text for the drawn row and the buttons to agree.
    if (editor.errorMessage.get())
        area.removeFromTop(errorHeight + spacing);

    auto footer = area.removeFromTop(footerHeight);
    playStop->setBounds(footer.removeFromLeft(90));
    // Cut from the right edge inwards, so Apply is outermost with Cancel 8 px to its left.
    apply->setBounds(footer.removeFromRight(80));
    footer.removeFromRight(8);
    cancel->setBounds(footer.removeFromRight(80));
}

void PlaybackEditorView::paint(juce::Graphics& g)
{
    g.fillAll(TavoLookAndFeel::grey(30));
    auto area = getLocalBounds().reduced(padding).toFloat();

    // Header: symbol, title and channel name; the tempo text left of the loop switch.
    auto header = area.removeFromTop(static_cast<float>(headerHeight));
    TavoIcons::draw(g, TavoIcons::Icon::waveform, header.removeFromLeft(22.0f), 18.0f, accent, Weight::bold);
    header.removeFromLeft(10.0f);
    const auto titleFont = TavoLookAndFeel::font(16.0f, Weight::bold);
    const auto nameFont = TavoLookAndFeel::font(10.0f, Weight::semibold);
    // Title and channel name are centred in the header as one block, 2 px apart.
    auto titles = header.withSizeKeepingCentre(header.getWidth(), titleFont.getHeight() + 2.0f + nameFont.getHeight());
    g.setColour(juce::Colours::white);
    g.setFont(titleFont);
    g.drawText(text(TextKey::playbackTitle), titles.removeFromTop(titleFont.getHeight()), juce::Justification::centredLeft, true);
    titles.removeFromTop(2.0f);
    g.setColour(TavoLookAndFeel::grey(170));
    g.setFont(nameFont);
    // The 260 px keep a long channel name from running under the tempo box and the loop switch.
    g.drawText(juce::String::fromUTF8(channelName.c_str()), titles.withTrimmedRight(260.0f), juce::Justification::centredLeft, true);

    const auto tempoFont = TavoLookAndFeel::font(11.0f, Weight::bold);
    const auto tempo = tempoText();
    const float tempoWidth = tempoFont.getStringWidthFloat(tempo) + 16.0f;
    // Placed from the loop switch's bounds, so resized() must have run. The box ends 10 px before
    // the switch and has 8 px on each side of its text.
    const auto tempoBox = juce::Rectangle<float>(static_cast<float>(loop->getX()) - 10.0f - tempoWidth,
                                                 header.getCentreY() - 12.0f, tempoWidth, 24.0f);
    g.setColour(TavoLookAndFeel::grey(24));
    g.fillRoundedRectangle(tempoBox, 4.0f);
    g.setColour(accent);
    g.setFont(tempoFont);
    g.drawText(tempo, tempoBox, juce::Justification::centred, false);
    area.removeFromTop(static_cast<float>(spacing));

    // Stop behaviour caption.
    auto stopRow = area.removeFromTop(static_cast<float>(stopRowHeight));
    g.setColour(TavoLookAndFeel::grey(185));
    g.setFont(TavoLookAndFeel::font(10.0f, Weight::bold));
    g.drawText(text(TextKey::playbackStopBehavior), stopRow.removeFromTop(13.0f), juce::Justification::centredLeft, true);
    area.removeFromTop(static_cast<float>(spacing));

    // The file's name (middle-truncated), or the placeholder.
    auto fileRow = area.removeFromTop(static_cast<float>(fileRowHeight)).withTrimmedRight(76.0f + 8.0f);
    g.setColour(TavoLookAndFeel::grey(24));
    g.fillRoundedRectangle(fileRow, 4.0f);
    g.setColour(editor.filePath.get().empty() ? TavoLookAndFeel::standardGrey() : juce::Colours::white);
    const auto fileFont = TavoLookAndFeel::font(11.0f, Weight::semibold);
    g.setFont(fileFont);
    auto fileName = fileNameText();
    // Matches the 10 px inset on each side with which the name is drawn below.
    const float room = fileRow.getWidth() - 20.0f;
    while (fileName.length() > 5 && fileFont.getStringWidthFloat(fileName) > room)
    {
        // Each pass swaps three middle characters for one ellipsis. With 20 characters, 8 to 10 go
        // and 18 remain; the next pass removes 7 to 9, which takes in the ellipsis now at 8, so
        // just one is ever left. It stops at five characters or fewer, even if they are still too
        // wide.
        const int middle = fileName.length() / 2;
        fileName = fileName.substring(0, middle - 2) + juce::String::fromUTF8("\u2026") + fileName.substring(middle + 1);
    }
    g.drawText(fileName, fileRow.reduced(10.0f, 0.0f), juce::Justification::centredLeft, false);
    area.removeFromTop(static_cast<float>(spacing));

    // Waveform frame.
    const auto waveArea = wave->getBounds().toFloat();
    g.setColour(TavoLookAndFeel::grey(18));
    g.fillRoundedRectangle(waveArea, 5.0f);
    area.removeFromTop(static_cast<float>(waveformHeight + spacing));

    // Entry and exit times.
    auto times = area.removeFromTop(static_cast<float>(timesHeight));
    const auto labelFont = TavoLookAndFeel::font(10.0f, Weight::bold);
    const auto timeFont = TavoLookAndFeel::monoFont(10.0f, Weight::semibold);
    // Both pairs are laid left to right at their measured widths, so the exit label shifts with
    // the length of the entry time.
    for (const auto& [key, seconds] : { std::pair { TextKey::playbackEntry, editor.startTime.get() },
                                        std::pair { TextKey::playbackExit, editor.endTime.get() } })
    {
        const auto label = text(key);
        const auto value = juce::String(PlaybackEditorState::formatTime(seconds));
        g.setColour(TavoLookAndFeel::grey(185));
        g.setFont(labelFont);
        g.drawText(label, times.removeFromLeft(labelFont.getStringWidthFloat(label) + 1.0f), juce::Justification::centredLeft, false);
        times.removeFromLeft(6.0f);
        g.setColour(juce::Colours::white);
        g.setFont(timeFont);
        g.drawText(value, times.removeFromLeft(timeFont.getStringWidthFloat(value) + 1.0f), juce::Justification::centredLeft, false);
        times.removeFromLeft(16.0f);
    }
    area.removeFromTop(static_cast<float>(spacing));

    if (const auto error = errorText(); error.isNotEmpty())
    {
        g.setColour(TavoLookAndFeel::rgb(255, 110, 110));
        g.setFont(TavoLookAndFeel::font(10.0f, Weight::semibold));
        g.drawText(error, area.removeFromTop(static_cast<float>(errorHeight)), juce::Justification::centredLeft, true);
        area.removeFromTop(static_cast<float>(spacing));
    }

    // Range text beside PLAY/STOP.
    const auto footer = area.removeFromTop(static_cast<float>(footerHeight));
    // Gives for example "0:01.00 - 1:15.50" for a range of 1 to 75.5 s.
    const auto range = juce::String(PlaybackEditorState::formatTime(editor.startTime)) + " - "
                       + juce::String(PlaybackEditorState::formatTime(editor.endTime));
    g.setColour(TavoLookAndFeel::grey(190));
    g.setFont(timeFont);
    // Starts 8 px after the 90 px play button.
    g.drawText(range, footer.withTrimmedLeft(90.0f + 8.0f).withWidth(200.0f), juce::Justification::centredLeft, false);
}

void PlaybackEditorView::paintOverChildren(juce::Graphics& g)
{
    // Drawn after the children so that the waveform cannot cover it; the half-pixel inset puts the
    // 1 px line on whole pixels.
    g.setColour(TavoLookAndFeel::grey(62));
    g.drawRoundedRectangle(wave->getBounds().toFloat().reduced(0.5f), 5.0f, 1.0f);
}

} // namespace tavo
