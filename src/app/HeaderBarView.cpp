/*
 * Lays out and draws the bar at the top of the window and turns clicks on its buttons into calls
 * on the content view model. A change in a property it follows leads to refresh(), which reads the
 * texts and looks again, then lays out the row and repaints it. Widths come from the texts, so the
 * row is filled from both ends towards the middle, and layOutTitle() fits the song title into what
 * is left. paint() draws the stored strings in the stored rectangles, so texts must be set before
 * the layout runs, and the layout must run before painting.
 */
#include "app/HeaderBarView.h"

#include "app/ContentViewModel.h"
#include "controls/TavoLookAndFeel.h"
#include "model/AppState.h"
#include "visuals/LocalizedString.h"

#include <cmath>

namespace tavo {

namespace {

using Weight = TavoLookAndFeel::Weight;

// The length is passed in bytes, not characters, so a multi-byte letter counts with its full size.
juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// Rounded up to a whole pixel, so a box of this width holds the text: 41.2 gives 42. The callers
// rely on this when they cast the result to int.
float textWidth(const juce::Font& font, const juce::String& text)
{
    return std::ceil(font.getStringWidthFloat(text));
}

// The same fonts serve measuring in the layout and drawing in paint(). A size changed here moves
// both; a font changed in one place only would cut the text or leave a gap.
juce::Font midiInFont() { return TavoLookAndFeel::font(8.0f); }
juce::Font portFont() { return TavoLookAndFeel::font(10.0f, Weight::bold); }
juce::Font titleFont() { return TavoLookAndFeel::font(15.0f, Weight::bold); }
juce::Font languageLabelFont() { return TavoLookAndFeel::font(10.0f); }
constexpr const char* midiInText = "MIDI IN";
constexpr int indicatorSpacing = 4;
constexpr int dividerHeight = 24;
constexpr const char* audioOutText = "AUDIO OUT";

// An open output gives the empty string, which resized() and paint() take as the sign to leave the
// indicator out. There is no default case, so a status added later would also come out empty until
// it has its own case.
juce::String outputStatusText(AudioOutputStatus status)
{
    switch (status)
    {
    case AudioOutputStatus::none: return "Not open";
    case AudioOutputStatus::stopped: return "Stopped";
    case AudioOutputStatus::open: break;
    }
    return {};
}

// "MIDI IN" and its port, or "AUDIO OUT" and its state: a small label, then the value in bold.
int indicatorWidth(const char* label, const juce::String& value)
{
    // Must add up the same parts that paintIndicator() takes off: label, gap, value.
    return static_cast<int>(textWidth(midiInFont(), label) + indicatorSpacing + textWidth(portFont(), value));
}

void paintIndicator(juce::Graphics& g, juce::Rectangle<int> area, const char* label, const juce::String& value,
                    juce::Colour valueColour)
{
    // Used up from the left: the label's width goes first, then the gap, and the value gets the
    // rest.
    auto indicator = area.toFloat();
    g.setColour(TavoLookAndFeel::grey(180));
    g.setFont(midiInFont());
    g.drawText(label, indicator.removeFromLeft(textWidth(midiInFont(), label)), juce::Justification::centredLeft,
               false);
    indicator.removeFromLeft(static_cast<float>(indicatorSpacing));
    g.setColour(valueColour);
    g.setFont(portFont());
    g.drawText(value, indicator, juce::Justification::centredLeft, false);
}

} // namespace

// A button drawn by its label alone: a text on a rounded background; a click anywhere on it acts.
class HeaderBarView::Pill final : public juce::Button
{
public:
    // refresh() fills this by position in braces, so the order of the fields matters. The margins
    // count on each side of the text.
    struct Look
    {
        juce::String text;
        juce::Font font;
        juce::Colour textColour;
        juce::Colour background;
        float cornerRadius;
        int horizontalMargin;
        int verticalMargin;
    };

    explicit Pill(const juce::String& name) : juce::Button(name) { setWantsKeyboardFocus(false); }

    // Changes what is measured and drawn but not the bounds, so the owner has to lay the row out
    // again afterwards. It must run once before the button is measured or painted, as the radius
    // and margins have no default; the refresh() in the bar's constructor sees to that.
    void setLook(Look newLook)
    {
        look = std::move(newLook);
        setButtonText(look.text);
        repaint();
    }
    const Look& currentLook() const { return look; }

    // Text 33 wide with a margin of 10 gives 33 + 2 * 10 = 53.
    int preferredWidth() const
    {
        return static_cast<int>(textWidth(look.font, look.text)) + 2 * look.horizontalMargin;
    }
    int preferredHeight() const
    {
        return static_cast<int>(std::ceil(look.font.getHeight())) + 2 * look.verticalMargin;
    }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto area = getLocalBounds().toFloat();
        auto background = look.background;
        // Tested before the highlight, because a pressed button is normally under the mouse as
        // well and should look pressed.
        if (down)
            background = background.darker(0.15f);
        else if (highlighted)
            background = background.brighter(0.08f);
        g.setColour(background);
        g.fillRoundedRectangle(area, look.cornerRadius);
        g.setColour(look.textColour);
        g.setFont(look.font);
        g.drawText(look.text, area, juce::Justification::centred, false);
    }

private:
    Look look;
};

// The MIDI Learn button: a "MIDI" badge and the caption, highlighted while learn mode is on.
class HeaderBarView::LearnButton final : public juce::Button
{
public:
    LearnButton() : juce::Button("MIDI Learn") { setWantsKeyboardFocus(false); }

    // The caption decides preferredWidth(), so a new one needs a new layout, which refresh() runs
    // after this call.
    void update(bool learnMode, juce::String newCaption)
    {
        learning = learnMode;
        caption = std::move(newCaption);
        setButtonText(caption);
        repaint();
    }
    bool isHighlightedForLearning() const { return learning; }

    static juce::Font badgeFont() { return TavoLookAndFeel::font(8.0f, Weight::black); }
    static juce::Font captionFont() { return TavoLookAndFeel::font(9.0f, Weight::bold); }

    // The "MIDI" text with 4 pixels on either side and 2 above and below, centred in the button's
    // height. Only the vertical position depends on the button's bounds, so preferredWidth() can
    // use the width before the button is placed.
    juce::Rectangle<float> badgeArea() const
    {
        const float w = textWidth(badgeFont(), "MIDI") + 8.0f;
        const float h = badgeFont().getHeight() + 4.0f;
        return { 7.0f, (static_cast<float>(getHeight()) - h) / 2.0f, w, h };
    }

    // Left inset, badge, gap, caption, right inset, the same numbers paintButton() uses. A badge
    // of 26 and a caption of 50 give 7 + 26 + 5 + 50 + 7 = 95.
    int preferredWidth() const
    {
        return static_cast<int>(7.0f + badgeArea().getWidth() + 5.0f + textWidth(captionFont(), caption) + 7.0f);
    }
    // The taller of badge and caption, with 4 pixels above and below. With font heights of 8 and 9
    // the badge is 12 high and decides: 12 + 8 = 20.
    int preferredHeight() const
    {
        const float content = std::max(badgeFont().getHeight() + 4.0f, captionFont().getHeight());
        return static_cast<int>(std::ceil(content + 8.0f));
    }

    // The pressed state is ignored, so a held button looks the same as one under the mouse. While
    // learning, the background is partly transparent and the bar's grey shows through.
    void paintButton(juce::Graphics& g, bool highlighted, bool) override
    {
        const auto area = getLocalBounds().toFloat();
        auto background = learning ? TavoLookAndFeel::accent().withAlpha(0.75f) : TavoLookAndFeel::grey(45);
        if (highlighted)
            background = background.brighter(0.08f);
        g.setColour(background);
        g.fillRoundedRectangle(area, 3.0f);

        const auto badge = badgeArea();
        g.setColour(learning ? TavoLookAndFeel::secondary() : TavoLookAndFeel::grey(34));
        g.fillRoundedRectangle(badge, 2.0f);
        g.setColour(learning ? juce::Colours::black : TavoLookAndFeel::secondary());
        g.setFont(badgeFont());
        g.drawText("MIDI", badge, juce::Justification::centred, false);

        g.setColour(learning ? juce::Colours::white : TavoLookAndFeel::grey(210));
        g.setFont(captionFont());
        g.drawText(caption, area.withTrimmedLeft(badge.getRight() + 5.0f).withTrimmedRight(7.0f),
                   juce::Justification::centredLeft, false);
    }

private:
    bool learning = false;
    juce::String caption;
};

HeaderBarView::HeaderBarView(ContentViewModel& viewModel)
    : model(viewModel),
      logo(viewModel.appState.language.get()),
      learn(std::make_unique<LearnButton>()),
      panic(std::make_unique<Pill>("PANIC")),
      live(std::make_unique<Pill>("Live"))
{
    auto& state = model.appState;
    addAndMakeVisible(logo);
    addAndMakeVisible(*learn);
    addAndMakeVisible(*panic);
    addAndMakeVisible(*live);
    learn->onClick = [this] { model.toggleMidiLearnMode(); };
    panic->onClick = [this] { model.panicButtonAction(); };
    live->onClick = [this] { model.liveToggleAction(); };
    // Each button sits at the index of its language's enum value. The array has five slots and
    // resized() dereferences them all, so this loop has to fill every one.
    for (const auto language : allLanguages)
    {
        auto& button = languages[static_cast<std::size_t>(language)];
        button = std::make_unique<Pill>(juce::String(std::string(toText(language))));
        button->onClick = [this, language] { model.setLanguage(language); };
        addAndMakeVisible(*button);
    }

    // In learn mode a click on PANIC chooses it for MIDI Learn instead of silencing anything.
    panicDecoration = std::make_unique<MidiLearnableModifier>(
        *panic, MidiLearnableModifier::Bindings { [&state] { return state.isMidiLearnMode.get(); },
                                                  [this] { return model.isPanicLearnTargetPending(); },
                                                  [this] { model.selectPanicLearnTarget(); } });
    panicDecoration->refreshOnChangesOf(state.isMidiLearnMode);
    panicDecoration->refreshOnChangesOf(model.pendingMidiLearnTarget);

    // The new value is ignored, because refresh() reads the whole state again. That lets one
    // generic lambda serve properties of different types. The subscriptions are the last member
    // declared, so they are destroyed before the controls that refresh() uses.
    const auto follow = [this](auto& property) {
        subscriptions.push_back(property.subscribe([this](const auto&) { refresh(); }));
    };
    follow(state.language);
    follow(state.activeMidiPortName);
    follow(state.audioOutputStatus);
    follow(state.isMidiLearnMode);
    follow(state.isLiveModeEnabled);
    follow(state.songs);
    follow(state.selectedSongIndex);
    follow(model.pendingMidiLearnTarget);

    // Before setSize(), whose resized() measures the buttons and needs their looks. The layout
    // that refresh() runs here still has no size; setSize() then repeats it at the real one.
    refresh();
    setSize(1024, height);
}

HeaderBarView::~HeaderBarView()
{
    panicDecoration.reset(); // it listens to the PANIC button
}

juce::Button& HeaderBarView::learnButton() { return *learn; }
juce::Button& HeaderBarView::panicButton() { return *panic; }
juce::Button& HeaderBarView::liveToggle() { return *live; }
juce::Button& HeaderBarView::languageButton(Language language) { return *languages[static_cast<std::size_t>(language)]; }

// Drops one character more at each step and measures again until the text fits. "ABCDEFGH" is
// tried as "ABCD…FGH", then "ABC…FGH", then "ABC…GH". If nothing else fits, the ellipsis alone
// comes back, even when it is wider than the width asked for.
juce::String HeaderBarView::middleTruncated(const juce::String& text, const juce::Font& font, float width)
{
    if (font.getStringWidthFloat(text) <= width)
        return text;
    const juce::String ellipsis = juce::String::charToString(0x2026);
    // Keep as many characters as fit, taken alternately from the end and the start.
    int keep = text.length();
    while (keep > 0)
    {
        --keep;
        // With an odd count the start gets the extra character: 5 kept means 3 from the start and
        // 2 from the end.
        const int head = (keep + 1) / 2;
        const int tail = keep - head;
        const auto candidate = text.substring(0, head) + ellipsis + text.substring(text.length() - tail);
        if (font.getStringWidthFloat(candidate) <= width)
            return candidate;
    }
    return ellipsis;
}

// Sets all texts and looks first and lays out last, since the new texts change the widths.
void HeaderBarView::refresh()
{
    const auto& state = model.appState;
    const auto language = state.language.get();
    const bool learning = state.isMidiLearnMode.get();
    const bool liveMode = state.isLiveModeEnabled.get();

    portText = fromUtf8(state.activeMidiPortName.get());
    outputText = outputStatusText(state.audioOutputStatus.get());
    languageLabelText = localizedString(TextKey::languageLabel, language);
    learn->update(learning, fromUtf8(model.midiLearnButtonTitle()));
    panic->setLook({ localizedString(TextKey::panic, language), TavoLookAndFeel::font(11.0f, Weight::bold),
                     juce::Colours::white, TavoLookAndFeel::standardRed(), 3.0f, 10, 4 });
    // Names the mode that is on now, not the one a click leads to.
    live->setLook({ liveMode ? "LIVE" : "EDIT", TavoLookAndFeel::font(10.0f, Weight::bold), juce::Colours::white,
                    liveMode ? TavoLookAndFeel::rgb(180, 40, 40) : TavoLookAndFeel::grey(45), 3.0f, 10, 4 });
    for (const auto each : allLanguages)
    {
        const bool current = each == language;
        languages[static_cast<std::size_t>(each)]->setLook(
            { juce::String(std::string(toText(each))), TavoLookAndFeel::font(10.0f, Weight::bold),
              current ? juce::Colours::white : TavoLookAndFeel::grey(180),
              current ? TavoLookAndFeel::accent() : TavoLookAndFeel::grey(45), 2.0f, 6, 3 });
    }
    // Called directly, because the bar's own bounds have not changed and JUCE would not call it by
    // itself.
    resized();
    repaint();
}

void HeaderBarView::resized()
{
    const int centreY = getHeight() / 2;
    // Centres a control on the row's middle line and returns its right edge, from which the left
    // side goes on. At a height of 62 the middle is 31, so a control 42 high runs from 10 to 52.
    const auto place = [centreY](juce::Component& c, int x, int w, int h) {
        c.setBounds(x, centreY - h / 2, w, h);
        return x + w;
    };

    // Left: logo, divider, MIDI input indicator, learn button.
    int x = spacing;
    x = place(logo, x, TavoLogo::width, TavoLogo::height) + spacing;
    leftDivider = { x, centreY - dividerHeight / 2, 1, dividerHeight };
    x = leftDivider.getRight() + spacing;
    const int indicatorHeight = static_cast<int>(std::ceil(portFont().getHeight()));
    midiIndicator = { x, centreY - indicatorHeight / 2, indicatorWidth(midiInText, midiPortText()), indicatorHeight };
    x = midiIndicator.getRight() + spacing;
    // Cleared first, so that audioOutputBounds() does not keep the old place once the output is
    // open again.
    audioIndicator = {};
    if (outputText.isNotEmpty())
    {
        audioIndicator = { x, midiIndicator.getY(), indicatorWidth(audioOutText, outputText), indicatorHeight };
        x = audioIndicator.getRight() + spacing;
    }
    x = place(*learn, x, learn->preferredWidth(), learn->preferredHeight()) + spacing;
    titleSpaceLeft = x;

    // Right, from the right edge: language picker, divider, live toggle, PANIC.
    int right = getWidth() - spacing;
    // Runs backwards from the right edge, so the first language ends up leftmost. The gap taken
    // off after the last step separates the buttons from the label.
    for (auto it = languages.rbegin(); it != languages.rend(); ++it)
    {
        auto& button = **it;
        right -= button.preferredWidth();
        place(button, right, button.preferredWidth(), button.preferredHeight());
        right -= indicatorSpacing;
    }
    const int labelWidth = static_cast<int>(textWidth(languageLabelFont(), languageLabelText));
    const int labelHeight = static_cast<int>(std::ceil(languageLabelFont().getHeight()));
    right -= labelWidth;
    languageLabelArea = { right, centreY - labelHeight / 2, labelWidth, labelHeight };
    // The extra 1 is the divider's own width, which leaves the full spacing between it and the
    // label.
    right -= spacing + 1;
    rightDivider = { right, centreY - dividerHeight / 2, 1, dividerHeight };
    right -= spacing + live->preferredWidth();
    place(*live, right, live->preferredWidth(), live->preferredHeight());
    right -= spacing + panic->preferredWidth();
    place(*panic, right, panic->preferredWidth(), panic->preferredHeight());
    titleSpaceRight = right - spacing;

    layOutTitle();
}

// Uses the edges that resized() has just stored, so it must run at its end. Edges at 400 and 800
// leave 400 - 48 = 352 for the title; at 400 and 900 the 452 left are cut to the maximum of 360.
void HeaderBarView::layOutTitle()
{
    // Two flexible spacers of at least 12 around the title, with the row's spacing on each side of them.
    const int available = std::max(0, titleSpaceRight - titleSpaceLeft - 2 * spacing - 2 * spacing);
    const auto font = titleFont();
    const auto full = fromUtf8(model.selectedSongTitle());
    const float room = static_cast<float>(std::min(available, titleMaximumWidth));
    shownTitle = middleTruncated(full, font, room);
    // The limit matters when only the ellipsis is left and is itself wider than the room;
    // otherwise the text already fits.
    const int width = std::min(static_cast<int>(textWidth(font, shownTitle)), static_cast<int>(room));
    const int h = static_cast<int>(std::ceil(font.getHeight()));
    // The middle of the free space, not of the window: with edges at 400 and 800 a title 200 wide
    // runs from 500 to 700.
    const int centreX = (titleSpaceLeft + titleSpaceRight) / 2;
    titleArea = { centreX - width / 2, getHeight() / 2 - h / 2, width, h };
}

// Runs before the child components paint, so the logo and the buttons appear on top of this
// background.
void HeaderBarView::paint(juce::Graphics& g)
{
    g.fillAll(TavoLookAndFeel::grey(20));

    g.setColour(TavoLookAndFeel::grey(45));
    g.fillRect(leftDivider);
    g.fillRect(rightDivider);

    paintIndicator(g, midiIndicator, midiInText, midiPortText(), TavoLookAndFeel::secondary());
    // The same test as in resized(), which gives the indicator an area only when there is text.
    if (outputText.isNotEmpty())
        paintIndicator(g, audioIndicator, audioOutText, outputText, TavoLookAndFeel::standardRed());

    g.setColour(juce::Colours::white);
    g.setFont(titleFont());
    g.drawText(shownTitle, titleArea, juce::Justification::centred, false);

    g.setColour(TavoLookAndFeel::grey(200));
    g.setFont(languageLabelFont());
    g.drawText(languageLabelText, languageLabelArea,
               juce::Justification::centredLeft, false);
}

} // namespace tavo
