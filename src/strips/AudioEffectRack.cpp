/*
 * Shows a strip's effect chain as a header, a scrolling list of rows and a search list, in a panel
 * of fixed width whose height follows its content. A change of slots or live mode is stored first,
 * then the rows are rebuilt and the panel is laid out again, because a row fixes its position and
 * enabled buttons when it is built. Clicks leave through the actions, and the rack does not alter
 * its own list: it waits for setSlots. layOut picks the height, resized places the children and
 * paint fills the gaps between them, so the three must use the same measures.
 */
#include "strips/AudioEffectRack.h"

#include "controls/TavoIconButton.h"
#include "controls/TavoIcons.h"
#include "controls/TavoLookAndFeel.h"
#include "strips/StripText.h"

#include <cmath>

namespace tavo {

namespace {

constexpr int padding = 12;
constexpr int spacing = 10;
constexpr int headerHeight = 16;
constexpr int slotListWidth = 300;
constexpr int maxSlotListHeight = 150;
constexpr int rowSpacing = 6;
constexpr int rowHeight = 39;
constexpr int noSlotsHeight = 34;

ComponentSearchList::Style rackStyle(juce::Colour accent)
{
    ComponentSearchList::Style style;
    style.list.headingPoints = 9.5f;
    style.list.namePoints = 10.5f;
    style.list.manufacturerPoints = 8.5f;
    style.list.rowVerticalPadding = 6.0f;
    style.list.accent = accent;
    style.list.manufacturerColour = TavoLookAndFeel::standardGrey();
    style.maxListHeight = 220.0f;
    style.fieldSpacing = 8.0f;
    style.empty.titlePoints = 10.5f;
    style.empty.titleColour = TavoLookAndFeel::standardGrey();
    style.empty.minHeight = 80.0f;
    return style;
}

std::unique_ptr<TavoIconButton> iconButton(const char* name, TavoIcons::Icon icon, float points, juce::Colour colour)
{
    TavoIconButton::Style style;
    style.points = points;
    style.weight = TavoLookAndFeel::Weight::bold;
    style.iconColour = colour;
    auto button = std::make_unique<TavoIconButton>(name, icon, style);
    button->setWantsKeyboardFocus(false);
    return button;
}

} // namespace

AudioEffectRack::AudioEffectRack(juce::String rackTitle, juce::Colour accentColour, Binding<std::string> filterText,
                                 Actions rackActions)
    : title(std::move(rackTitle)), accent(accentColour), actions(std::move(rackActions)),
      searchList(std::move(filterText), {}, rackStyle(accentColour))
{
    // False leaves the ownership with the rack: slotColumn is a member, and the viewport must not
    // delete it.
    slotScroller.setViewedComponent(&slotColumn, false);
    slotScroller.setScrollBarsShown(true, false);
    slotScroller.setScrollBarThickness(8);
    slotScroller.setWantsKeyboardFocus(false); // the search field is the rack's one keyboard control
    addAndMakeVisible(slotScroller);
    addAndMakeVisible(searchList);
    searchList.onChoose = [this](const PluginComponent& component) {
        // Live mode is checked here as well as through setRowsEnabled, so a choice that still
        // arrives adds nothing. An action left empty is skipped.
        if (! isLive && actions.addEffect)
            actions.addEffect(component);
    };
    // A longer or shorter result list changes the height of the whole panel, not just that of the
    // search list.
    searchList.onHeightChanged = [this] { layOut(); };
    // Called with the language already held, to give the search list its placeholder and empty
    // text before the first layout.
    setLanguage(language);
    layOut();
}

void AudioEffectRack::setSlots(std::vector<AudioPluginSlot> newSlots)
{
    // The slots must be in place before the rows are built: each row reads the slot count to
    // decide whether it can move down.
    slots = std::move(newSlots);
    rebuildRows();
    layOut();
}

void AudioEffectRack::setComponents(std::vector<PluginComponent> components)
{
    searchList.setComponents(std::move(components));
}

void AudioEffectRack::setLiveMode(bool live)
{
    // Without a change the rows are kept, which spares destroying and building them again.
    if (isLive == live)
        return;
    // Set before rebuildRows, because the new rows read isLive for their enabled buttons and the
    // colour of the trash icon.
    isLive = live;
    searchList.setRowsEnabled(! live);
    rebuildRows();
    layOut();
}

void AudioEffectRack::setLanguage(Language newLanguage)
{
    language = newLanguage;
    searchList.setPlaceholder(stripText(TextKey::audioEffectSearchPlaceholder, language));
    searchList.setEmptyTexts(stripText(TextKey::noAudioEffects, language), {});
    repaint();
}

void AudioEffectRack::setTitle(const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

void AudioEffectRack::setAccent(juce::Colour colour)
{
    accent = colour;
    repaint();
}

void AudioEffectRack::rebuildRows()
{
    // Destroying a row also takes it out of slotColumn, since a JUCE component leaves its parent
    // when it is deleted. The new rows have no bounds until resized runs, so callers follow this
    // with layOut.
    rows.clear();
    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        rows.push_back(std::make_unique<SlotRow>(*this, i, slots[i]));
        slotColumn.addAndMakeVisible(*rows.back());
    }
}

// The visible height of the list, not that of its content. Each row takes 39 plus a gap of 6,
// without a gap after the last: three rows need 3 * 45 - 6 = 129 and fit, while four need 174 and
// are held at 150, where the list scrolls. An empty list keeps 34 for its message.
int AudioEffectRack::slotListHeight() const
{
    if (slots.empty())
        return noSlotsHeight;
    const int content = static_cast<int>(rows.size()) * (rowHeight + rowSpacing) - rowSpacing;
    return std::min(content, maxSlotListHeight);
}

void AudioEffectRack::layOut()
{
    // From the top: header, slot list, a divider one pixel high with spacing on both sides, and
    // the search list. With no slots that is 105 plus the height of the search list.
    const int height = padding + headerHeight + spacing + slotListHeight() + spacing + 1 + spacing
                       + searchList.preferredHeight() + padding;
    setSize(width, height);
    // setSize calls resized only when the size really changes. Going from four slots to five
    // leaves the list at 150 and the panel as high as before, yet the new rows still need their
    // bounds, hence the direct call.
    resized();
}

void AudioEffectRack::resized()
{
    auto area = getLocalBounds().reduced(padding);
    area.removeFromTop(headerHeight + spacing);
    slotScroller.setBounds(area.removeFromTop(slotListHeight()).withWidth(slotListWidth));
    // When the rows are higher than the visible list, the column gives up 10 of its 300: 8 for the
    // scroll bar and 2 as a gap beside it.
    const int columnWidth = slotListWidth - (static_cast<int>(rows.size()) * (rowHeight + rowSpacing) - rowSpacing > maxSlotListHeight ? 10 : 0);
    // With no rows the formula gives -6, so the height is held at 0 or more.
    slotColumn.setSize(columnWidth, std::max(0, static_cast<int>(rows.size()) * (rowHeight + rowSpacing) - rowSpacing));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds(0, static_cast<int>(i) * (rowHeight + rowSpacing), columnWidth, rowHeight);
    // Skips the strip in which paint draws the divider, one spacing below the list.
    area.removeFromTop(spacing + 1 + spacing);
    searchList.setBounds(area.removeFromTop(searchList.preferredHeight()));
}

void AudioEffectRack::paint(juce::Graphics& g)
{
    g.fillAll(TavoLookAndFeel::grey(22));
    // The same slice that resized skips at the top. The icon is cut from the left and the count
    // from the right, so the title gets what remains and is shortened with an ellipsis when it is
    // too long.
    auto header = getLocalBounds().reduced(padding).removeFromTop(headerHeight).toFloat();
    TavoIcons::draw(g, TavoIcons::Icon::powerplug, header.removeFromLeft(14.0f), 12.0f, accent,
                    TavoLookAndFeel::Weight::bold);
    header.removeFromLeft(6.0f);
    const auto countText = juce::String(static_cast<int>(slots.size())) + " FX";
    const auto countFont = TavoLookAndFeel::font(9.0f, TavoLookAndFeel::Weight::bold);
    g.setColour(TavoLookAndFeel::grey(165));
    g.setFont(countFont);
    g.drawText(countText, header.removeFromRight(countFont.getStringWidthFloat(countText) + 2.0f),
               juce::Justification::centredRight, false);
    g.setColour(juce::Colours::white);
    g.setFont(TavoLookAndFeel::font(12.0f, TavoLookAndFeel::Weight::bold));
    g.drawText(title, header, juce::Justification::centredLeft, true);

    // The message and the divider are placed from the viewport's bounds, so they follow the list's
    // height without working it out again.
    const auto list = slotScroller.getBounds().toFloat();
    if (slots.empty())
    {
        g.setColour(TavoLookAndFeel::grey(140));
        g.setFont(TavoLookAndFeel::font(10.0f, TavoLookAndFeel::Weight::semibold));
        g.drawText(stripText(TextKey::noAudioEffects, language), list, juce::Justification::centred, true);
    }
    g.setColour(TavoLookAndFeel::grey(56));
    g.fillRect(juce::Rectangle<float>(static_cast<float>(padding), list.getBottom() + spacing,
                                      static_cast<float>(getWidth() - 2 * padding), 1.0f));
}

// --- slot rows ---

AudioEffectRack::SlotRow::SlotRow(AudioEffectRack& rack, std::size_t position, AudioPluginSlot slot)
    : shown(std::move(slot)), title(shown)
{
    // Both values are read once, here. A row does not follow later changes of the rack; it is
    // replaced instead.
    const bool live = rack.isLive;
    const auto count = rack.slots.size();
    up = iconButton("up", TavoIcons::Icon::chevronUp, 8.0f, juce::Colours::white);
    down = iconButton("down", TavoIcons::Icon::chevronDown, 8.0f, juce::Colours::white);
    remove = iconButton("remove", TavoIcons::Icon::trash, 9.0f,
                        live ? TavoLookAndFeel::standardGrey() : TavoLookAndFeel::rgb(230, 95, 85));
    up->setEnabled(! live && position > 0);
    // Written as position + 1 < count to stay clear of unsigned subtraction. In a chain of three,
    // position 1 can move down (2 < 3) and position 2 cannot (3 < 3).
    down->setEnabled(! live && position + 1 < count);
    remove->setEnabled(! live);

    // The actions run on the rack's own copies; the rack may rebuild this row meanwhile, so nothing here is used
    // after an action.
    const auto id = shown.id;
    // A reference to the rack's member, valid for as long as a row lives because the rack owns its
    // rows. The id and the position are captured by value, so they don't depend on the row.
    auto& acts = rack.actions;
    title.onClick = [&acts, id] {
        if (acts.openSlot)
            acts.openSlot(id);
    };
    // Moves go by position, whereas opening and removing go by id. The position is right only for
    // the list this row was built from, which is why new slots mean new rows.
    up->onClick = [&acts, position] {
        if (acts.moveUp)
            acts.moveUp(position);
    };
    down->onClick = [&acts, position] {
        if (acts.moveDown)
            acts.moveDown(position);
    };
    remove->onClick = [&acts, id] {
        if (acts.removeSlot)
            acts.removeSlot(id);
    };
    // The casts give the list one element type, as title is a Title and the others are
    // juce::Button pointers.
    for (juce::Component* c : { static_cast<juce::Component*>(&title), static_cast<juce::Component*>(up.get()),
                                static_cast<juce::Component*>(down.get()), static_cast<juce::Component*>(remove.get()) })
        addAndMakeVisible(c);
}

void AudioEffectRack::SlotRow::resized()
{
    // The buttons are cut from the right at fixed widths and the title button takes the rest: in a
    // row 300 wide, 188 remain for it. The 12 left out on the left match the place where paint
    // draws the handle.
    auto area = getLocalBounds().reduced(8, 7);
    area.removeFromLeft(12 + 7); // the handle
    remove->setBounds(area.removeFromRight(20).withSizeKeepingCentre(20, 18));
    area.removeFromRight(7);
    down->setBounds(area.removeFromRight(18).withSizeKeepingCentre(18, 18));
    area.removeFromRight(7);
    up->setBounds(area.removeFromRight(18).withSizeKeepingCentre(18, 18));
    area.removeFromRight(7);
    title.setBounds(area);
}

void AudioEffectRack::SlotRow::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(TavoLookAndFeel::grey(31));
    g.fillRoundedRectangle(bounds, 5.0f);
    g.setColour(TavoLookAndFeel::grey(58));
    g.drawRoundedRectangle(bounds.reduced(0.5f), 5.0f, 1.0f);
    TavoIcons::draw(g, TavoIcons::Icon::lineThreeHorizontal, juce::Rectangle<float>(8.0f, 0.0f, 12.0f, bounds.getHeight()),
                    9.0f, TavoLookAndFeel::grey(118), TavoLookAndFeel::Weight::semibold);
}

// Reads the slot already stored in the row: shown is declared before title, so it is initialised
// first. Keep that order. A slot without a manufacturer gets a general label, so the second line
// is not blank.
AudioEffectRack::SlotRow::Title::Title(const AudioPluginSlot& slot)
    : juce::Button("open"), name(juce::String::fromUTF8(slot.pluginName.c_str())),
      manufacturer(slot.manufacturerName.empty() ? juce::String("Audio Unit")
                                                 : juce::String::fromUTF8(slot.manufacturerName.c_str()))
{
    setWantsKeyboardFocus(false);
}

void AudioEffectRack::SlotRow::Title::paintButton(juce::Graphics& g, bool highlighted, bool)
{
    const auto nameFont = TavoLookAndFeel::font(10.5f, TavoLookAndFeel::Weight::semibold);
    const auto manufacturerFont = TavoLookAndFeel::font(8.5f);
    auto text = getLocalBounds().toFloat();
    // The two lines and the 1 between them are centred as one block, whatever heights the fonts
    // report.
    text = text.withSizeKeepingCentre(text.getWidth(), nameFont.getHeight() + 1.0f + manufacturerFont.getHeight());
    g.setColour(highlighted ? juce::Colours::white : juce::Colours::white.withAlpha(0.95f));
    g.setFont(nameFont);
    g.drawText(name, text.removeFromTop(nameFont.getHeight()), juce::Justification::centredLeft, true);
    text.removeFromTop(1.0f);
    g.setColour(TavoLookAndFeel::grey(155));
    g.setFont(manufacturerFont);
    g.drawText(manufacturer, text, juce::Justification::centredLeft, true);
}

} // namespace tavo
