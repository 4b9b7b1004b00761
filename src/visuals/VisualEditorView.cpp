/*
 * Shows the clip editor sheet: a scrolling list of mapping rows, a preview of the selected clip,
 * and the Add, Cancel and Apply buttons. Edits go into the working copy in editor and then through
 * changed(), which brings the rows, the preview, the sheet's size and the layout in line with it.
 * Apply hands the result to onApply and Cancel calls onCancel; either may delete the sheet. The
 * note picker lives in a call-out box that can outlive the sheet, so its callbacks reach the sheet
 * through a SafePointer.
 */
#include "visuals/VisualEditorView.h"

#include "visuals/LocalizedString.h"
#include "visuals/VideoFileChooser.h"
#include "controls/NoteName.h"
#include "controls/TavoLookAndFeel.h"

#include <filesystem>
#include <system_error>

namespace tavo {

namespace {

const juce::Colour sheetBackground = TavoLookAndFeel::grey(20);
const juce::Colour emptyBackground = TavoLookAndFeel::grey(22);
using Weight = TavoLookAndFeel::Weight;
constexpr int padding = 18;
constexpr int sectionSpacing = 14;
constexpr int headerHeight = 36;
constexpr int footerHeight = 28;
constexpr int listWidth = 460;
constexpr int listHeight = 330;
constexpr int emptyHeight = 180;
constexpr int previewWidth = 300;
constexpr int rowSpacing = 8;
constexpr int previewSpacing = 8;
constexpr int previewLabelHeight = 14;
constexpr int captionHeight = 20;
constexpr int pickerStartNote = 24;
constexpr int pickerKeyCount = 72;
constexpr int pickerWidth = 620;
constexpr int pickerHeight = 105;
constexpr int pickerPadding = 10;

void tint(juce::TextButton& button, juce::Colour colour)
{
    button.setColour(juce::TextButton::buttonColourId, colour);
    button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
}

// Whether the clip opens and gives its first picture, as a clip player needs it to; when not, the decoder says why
// in one line.
bool isPlayableClip(const std::string& path)
{
    ClipDecoder::Options options;
    options.active = false;
    options.maxWidth = 64; // only the opening matters, not the picture
    options.maxHeight = 64;
    ClipDecoder decoder(path, options);
    return decoder.waitUntilOpened();
}

bool isMissing(const std::string& path)
{
    std::error_code error;
    // An empty path is a mapping that has no file yet, not a missing one. With the error code, a
    // lookup that fails is not thrown as an exception.
    return ! path.empty() && ! std::filesystem::exists(std::filesystem::path(path), error);
}

} // namespace

// The note popover's content: the picker keyboard on the sheet's grey. Tells the editor when it goes, however
// it was dismissed.
class VisualEditorView::NotePopover final : public juce::Component
{
public:
    NotePopover(std::unique_ptr<VisualNotePickerKeyboard> keyboard, std::function<void()> onGone)
        : keyboard(std::move(keyboard)), onGone(std::move(onGone))
    {
        // this-> picks the member: the parameter of the same name has been moved from and is null.
        addAndMakeVisible(*this->keyboard);
        // Comes after the keyboard is in place, as setSize() calls resized(), which uses it. The
        // size is 640 by 125.
        setSize(pickerWidth + 2 * pickerPadding, pickerHeight + 2 * pickerPadding);
    }

    ~NotePopover() override
    {
        if (onGone)
            onGone();
    }

    VisualNotePickerKeyboard& picker() { return *keyboard; }

    void paint(juce::Graphics& g) override { g.fillAll(sheetBackground); }
    void resized() override { keyboard->setBounds(getLocalBounds().reduced(pickerPadding)); }

private:
    std::unique_ptr<VisualNotePickerKeyboard> keyboard;
    std::function<void()> onGone;
};

// The member chooseVideoFile starts as the free function of the same name; inside the class the
// plain name means the member, hence the tavo:: in front of the function.
VisualEditorView::VisualEditorView(std::string name, juce::Colour accentColour, Language textLanguage,
                                   std::vector<VisualClipMapping> mappings, std::function<void()> cancelAction,
                                   std::function<void(std::vector<VisualClipMapping>)> applyAction,
                                   TavoVisualClipPlayer::Context playerContext)
    : channelName(std::move(name)),
      accent(accentColour),
      language(textLanguage),
      onCancel(std::move(cancelAction)),
      onApply(std::move(applyAction)),
      chooseVideoFile(&tavo::chooseVideoFile),
      editor(std::move(mappings)),
      previewContext(std::move(playerContext)),
      listContent(std::make_unique<juce::Component>())
{
    addClip.setButtonText(localizedString(TextKey::visualAddClip, language));
    tint(addClip, accent);
    addClip.onClick = [this] {
        editor.addClip();
        changed();
    };
    addAndMakeVisible(addClip);

    cancel.setButtonText(localizedString(TextKey::playbackCancel, language));
    cancel.onClick = [this] {
        if (onCancel)
            onCancel(); // the host may close the sheet: nothing may follow
    };
    addAndMakeVisible(cancel);

    apply.setButtonText(localizedString(TextKey::playbackApply, language));
    tint(apply, accent);
    apply.onClick = [this] {
        if (onApply)
            onApply(editor.applied()); // the host may close the sheet: nothing may follow
    };
    addAndMakeVisible(apply);

    // The false leaves the ownership of listContent with this view.
    listViewport.setViewedComponent(listContent.get(), false);
    listViewport.setScrollBarsShown(true, false);
    addChildComponent(listViewport);

    changed();
}

VisualEditorView::~VisualEditorView()
{
    // dismiss() is asynchronous, so the popover goes after this view; its callbacks then find an
    // empty SafePointer and do nothing.
    closeNotePicker();
    previewVideo.reset();
    listViewport.setViewedComponent(nullptr, false);
}

VisualNotePickerKeyboard* VisualEditorView::notePicker() const
{
    return popoverKeyboard.getComponent();
}

// The callbacks hold their own copy of id and are stored in the row, which this view owns, so the
// captured this exists as long as the row does.
VisualEditorRow::Actions VisualEditorView::actionsFor(const Uuid& id)
{
    VisualEditorRow::Actions actions;
    actions.select = [this, id] {
        editor.select(id);
        changed();
    };
    actions.openNotePicker = [this, id] { openNotePicker(id); };
    actions.stepNote = [this, id](int value) {
        editor.stepNote(id, value);
        changed();
    };
    actions.setTriggerMode = [this, id](VisualTriggerMode mode) {
        editor.setTriggerMode(id, mode);
        changed();
    };
    actions.remove = [this, id] {
        editor.deleteMapping(id);
        changed();
    };
    actions.chooseVideo = [this, id] {
        if (! chooseVideoFile)
            return;
        const juce::Component::SafePointer<VisualEditorView> stillHere(this);
        const auto chosen = chooseVideoFile(); // modal: the sheet may be gone afterwards
        // stillHere is a local and is tested first: with the sheet gone, its rows, this callback
        // and the captured id are gone too. A cancelled panel leaves an earlier error standing.
        if (stillHere == nullptr || ! chosen.has_value())
            return;
        // A file that cannot be played would only ever show black: it is refused, and the sheet says why.
        error = isPlayableClip(*chosen) ? std::nullopt : std::optional(TextKey::visualClipUnplayable);
        // A refused file leaves the mapping with the file it had; a playable one has just cleared
        // the earlier error.
        if (! error)
            editor.chooseVideo(id, chosen);
        changed();
    };
    return actions;
}

// The rows and the preview must exist before they are laid out, so they are synchronised first.
// The sheet is 458 high with rows (18 + 36 + 14 + 330 + 14 + 28 + 18) and 308 without.
void VisualEditorView::changed()
{
    syncRows();
    syncPreview();
    const int bodyHeight = editor.mappings().empty() ? emptyHeight : listHeight;
    setSize(sheetWidth, padding + headerHeight + sectionSpacing + bodyHeight + sectionSpacing + footerHeight + padding);
    // setSize() calls resized() only when the size changes. Adding a second clip leaves the height
    // at 458, and the new row would get no bounds without this call.
    resized();
    repaint();
}

// Brings the row components into the order of the mappings and reuses those that exist: a row
// whose control is just reporting an edit has to outlive the call.
void VisualEditorView::syncRows()
{
    const auto& mappings = editor.mappings();
    std::erase_if(rows, [&mappings](const auto& row) {
        return std::none_of(mappings.begin(), mappings.end(), [&row](const auto& m) { return m.id == row->mappingId; });
    });
    std::vector<std::unique_ptr<VisualEditorRow>> ordered;
    for (const auto& mapping : mappings)
    {
        auto existing = std::find_if(rows.begin(), rows.end(), [&mapping](const auto& row) {
            // Rows already moved to ordered leave null entries behind in rows.
            return row != nullptr && row->mappingId == mapping.id;
        });
        std::unique_ptr<VisualEditorRow> row;
        if (existing != rows.end())
            row = std::move(*existing);
        else
        {
            row = std::make_unique<VisualEditorRow>(mapping.id, accent, language, actionsFor(mapping.id));
            listContent->addAndMakeVisible(*row);
        }
        row->show(mapping, editor.selectedMappingId() == mapping.id, isMissing(mapping.filePath));
        ordered.push_back(std::move(row));
    }
    rows = std::move(ordered);
    listViewport.setVisible(! rows.empty());
}

void VisualEditorView::syncPreview()
{
    const auto path = editor.selectedVideoPath();
    // Editing the note or the mode keeps the same file, and the running preview with it.
    if (path.has_value() && previewVideo != nullptr && previewVideo->filePath == *path)
        return;
    // The old preview goes before the new one is made; the new one gets its bounds from the
    // resized() in changed().
    previewVideo.reset();
    if (path.has_value())
    {
        previewVideo = std::make_unique<TavoVisualBackgroundVideoView>(*path, previewContext,
                                                                       StageSurface::RenderPath::software);
        addAndMakeVisible(*previewVideo);
    }
}

void VisualEditorView::openNotePicker(const Uuid& id)
{
    // Selects the row first, so that selectedMapping() below gives this row's mapping.
    editor.openNotePicker(id);
    changed();
    const auto* mapping = editor.selectedMapping();
    const auto found = std::find_if(rows.begin(), rows.end(), [&id](const auto& row) { return row->mappingId == id; });
    // selectedMapping() falls back to the first row for an unknown id, so it is found that tells
    // whether the row exists.
    if (mapping == nullptr || found == rows.end())
        return;
    // A picker open on another row is sent away first. Its onGone comes later and names its own
    // row, so it does not clear the new row's picker.
    closeNotePicker();

    const juce::Component::SafePointer<VisualEditorView> editorStillHere(this);
    auto keyboard = std::make_unique<VisualNotePickerKeyboard>(
        mapping->note, accent,
        [editorStillHere, id](std::uint8_t note) {
            if (auto* view = editorStillHere.getComponent())
            {
                // pickNote() already clears the picker id, so the onGone that follows the closing
                // finds nothing left to dismiss.
                view->editor.pickNote(id, note);
                view->changed();
                view->closeNotePicker();
            }
        },
        static_cast<std::uint8_t>(pickerStartNote), static_cast<std::uint8_t>(pickerKeyCount));
    auto content = std::make_unique<NotePopover>(std::move(keyboard), [editorStillHere, id] {
        if (auto* view = editorStillHere.getComponent())
        {
            view->editor.dismissNotePicker(id);
            view->changed();
        }
    });
    // Taken now, as content is empty after the move below.
    popoverKeyboard = &content->picker();
    auto& badge = (*found)->noteBadge();
    // The box owns the content and deletes itself when dismissed. With no parent component it
    // takes the area to point at in screen coordinates.
    popover = &juce::CallOutBox::launchAsynchronously(std::move(content), badge.getScreenBounds(), nullptr);
}

void VisualEditorView::closeNotePicker()
{
    if (auto* box = popover.getComponent())
        box->dismiss();
    popover = nullptr;
    popoverKeyboard = nullptr;
}

// Either key may delete this view through the host, so nothing but the constant result follows the
// call.
bool VisualEditorView::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
        cancel.onClick();
    else if (key == juce::KeyPress::returnKey)
    {
        if (apply.isEnabled())
            apply.onClick();
    }
    else
        return false;
    return true;
}

juce::Rectangle<int> VisualEditorView::bodyArea() const
{
    const int bodyHeight = editor.mappings().empty() ? emptyHeight : listHeight;
    return { padding, padding + headerHeight + sectionSpacing, sheetWidth - 2 * padding, bodyHeight };
}

juce::Rectangle<int> VisualEditorView::previewBoxArea() const
{
    const auto body = bodyArea();
    const int x = body.getX() + listWidth + sectionSpacing;
    const int y = body.getY() + previewLabelHeight + previewSpacing;
    // A 16:9 box: a width of 300 gives 168.75, rounded to 169. It starts at x 492 and y 90.
    return { x, y, previewWidth, juce::roundToInt(previewWidth * 9.0 / 16.0) };
}

void VisualEditorView::resized()
{
    addClip.setBounds(getWidth() - padding - 100, padding + (headerHeight - 28) / 2, 100, 28);
    const auto body = bodyArea();
    const int footerY = body.getBottom() + sectionSpacing;
    apply.setBounds(getWidth() - padding - 90, footerY, 90, footerHeight);
    cancel.setBounds(apply.getX() - 8 - 90, footerY, 90, footerHeight);

    listViewport.setBounds(body.getX(), body.getY(), listWidth, listHeight);
    const int rowWidth = listViewport.getMaximumVisibleWidth() - 2;
    int y = 0;
    for (auto& row : rows)
    {
        row->setBounds(0, y, rowWidth, VisualEditorRow::height);
        y += VisualEditorRow::height + rowSpacing;
    }
    // The spacing after the last row is taken off again: with three rows y ends at 270 and the
    // content is 262 high. Without rows the difference is -8, hence the max.
    listContent->setSize(rowWidth, std::max(0, y - rowSpacing));
    if (previewVideo != nullptr)
        previewVideo->setBounds(previewBoxArea());
}

void VisualEditorView::paint(juce::Graphics& g)
{
    g.fillAll(sheetBackground);

    g.setColour(juce::Colours::white);
    g.setFont(TavoLookAndFeel::font(16.0f, Weight::bold));
    g.drawText(localizedString(TextKey::visualTitle, language), padding, padding, 400, 20, juce::Justification::centredLeft, false);
    g.setColour(juce::Colours::grey);
    g.setFont(TavoLookAndFeel::font(11.0f, Weight::semibold));
    g.drawText(juce::String::fromUTF8(channelName.c_str()), padding, padding + 23, 400, 14,
               juce::Justification::centredLeft, true);

    const auto body = bodyArea();
    // Drawn before the return for an empty list, so the message shows in both layouts. Its area
    // ends 8 short of Cancel.
    if (const auto text = errorText(); text.isNotEmpty())
    {
        g.setColour(TavoLookAndFeel::rgb(255, 110, 110));
        g.setFont(TavoLookAndFeel::font(10.0f, Weight::semibold));
        g.drawText(text, juce::Rectangle<int>(padding, body.getBottom() + sectionSpacing, cancel.getX() - 8 - padding, footerHeight),
                   juce::Justification::centredLeft, true);
    }
    if (editor.mappings().empty())
    {
        g.setColour(emptyBackground);
        g.fillRoundedRectangle(body.toFloat(), 6.0f);
        g.setColour(juce::Colours::grey);
        g.setFont(TavoLookAndFeel::font(12.0f, Weight::semibold));
        g.drawText(localizedString(TextKey::visualNoClips, language), body, juce::Justification::centred, false);
        return;
    }

    const int panelX = body.getX() + listWidth + sectionSpacing;
    g.setColour(juce::Colours::grey);
    g.setFont(TavoLookAndFeel::font(11.0f, Weight::bold));
    g.drawText(localizedString(TextKey::visualPreview, language), panelX, body.getY(), previewWidth, previewLabelHeight,
               juce::Justification::centredLeft, false);

    const auto box = previewBoxArea();
    g.setColour(juce::Colours::black);
    g.fillRect(box);
    if (previewVideo == nullptr)
    {
        g.setColour(juce::Colours::white.withAlpha(0.35f));
        g.setFont(TavoLookAndFeel::font(12.0f, Weight::semibold));
        g.drawText(localizedString(TextKey::playbackNoFileSelected, language), box, juce::Justification::centred, false);
    }

    if (const auto* mapping = editor.selectedMapping())
    {
        const juce::Rectangle<int> caption { panelX, box.getBottom() + previewSpacing, previewWidth, captionHeight };
        g.setColour(juce::Colours::white);
        g.setFont(TavoLookAndFeel::font(14.0f, Weight::black));
        g.drawText(noteName(mapping->note), caption, juce::Justification::centredLeft, false);
        g.setColour(accent);
        g.setFont(TavoLookAndFeel::font(11.0f, Weight::bold));
        const auto mode = mapping->triggerMode == VisualTriggerMode::hold ? TextKey::visualHoldMode
                                                                          : TextKey::visualToggleMode;
        g.drawText(localizedString(mode, language), caption, juce::Justification::centredRight, false);
    }
}

juce::String VisualEditorView::errorText() const
{
    return error ? localizedString(*error, language) : juce::String();
}

// Runs after the children are painted; corners drawn in paint() would be covered by the preview.
void VisualEditorView::paintOverChildren(juce::Graphics& g)
{
    if (editor.mappings().empty())
        return;
    // The preview's corners are rounded off in the sheet's colour.
    const auto box = previewBoxArea().toFloat();
    juce::Path corners;
    corners.addRectangle(box);
    // With even-odd filling, the area that lies in both the rectangle and the rounded rectangle
    // counts as outside, so only the four corner pieces are painted.
    corners.setUsingNonZeroWinding(false);
    corners.addRoundedRectangle(box, 6.0f);
    g.setColour(sheetBackground);
    g.fillPath(corners);
}

} // namespace tavo
