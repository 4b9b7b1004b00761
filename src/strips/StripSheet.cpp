#include "strips/StripSheet.h"

namespace tavo {

namespace {
juce::Component& hostFor(juce::Component& anchor)
{
    auto* top = anchor.getTopLevelComponent();
    if (auto* window = dynamic_cast<juce::ResizableWindow*>(top); window != nullptr && window->getContentComponent())
        return *window->getContentComponent();
    return *top;
}
} // namespace

std::unique_ptr<StripSheet> StripSheet::present(juce::Component& anchor, std::unique_ptr<juce::Component> content)
{
    std::unique_ptr<StripSheet> sheet(new StripSheet(std::move(content)));
    auto& host = hostFor(anchor);
    host.addAndMakeVisible(*sheet);
    sheet->setBounds(host.getLocalBounds());
    sheet->toFront(true);
    sheet->enterModalState(true);
    return sheet;
}

void StripSheet::close(std::unique_ptr<StripSheet> sheet)
{
    if (sheet == nullptr)
        return;
    sheet->exitModalState(0);
    sheet->editor->setVisible(false); // an editor stops what it plays when it is hidden
    sheet->setVisible(false);
    if (auto* parent = sheet->getParentComponent())
        parent->removeChildComponent(sheet.get());
    std::shared_ptr<StripSheet> later(sheet.release());
    juce::MessageManager::callAsync([later] {});
}

StripSheet::StripSheet(std::unique_ptr<juce::Component> content) : editor(std::move(content))
{
    setWantsKeyboardFocus(true);
    addAndMakeVisible(*editor);
    addMouseListener(this, true); // the editor's clicks too (mouseUp)
}

StripSheet::~StripSheet()
{
    if (isCurrentlyModal(false))
        exitModalState(0);
}

void StripSheet::mouseEnter(const juce::MouseEvent& e)
{
    // A click on a button leaves the keyboard with the sheet, as in a dialog: a button that took it would be pressed
    // again by Return, and JUCE hands the keyboard back to it whenever this window gets it back (after a file panel
    // the button opened, say). Set as the pointer comes over the button, before any click on it.
    if (auto* button = dynamic_cast<juce::Button*>(e.eventComponent); button != nullptr && isParentOf(button))
        button->setMouseClickGrabsKeyboardFocus(false);
}

void StripSheet::mouseUp(const juce::MouseEvent&)
{
    // A clicked button takes the keyboard, and Return would then press it again: the sheet takes it back once
    // the click is through (taken during the press, the button would lose the press).
    auto* focused = getCurrentlyFocusedComponent();
    if (dynamic_cast<juce::Button*>(focused) != nullptr && isParentOf(focused))
        grabKeyboardFocus();
}

void StripSheet::focusOfChildComponentChanged(FocusChangeType cause)
{
    // A window opened from a button (a file panel) takes the keyboard, and as this window gets it back, JUCE hands it
    // to where it was when it left: a button that had it (reached with Tab, say) would be pressed again by Return.
    // The sheet takes it, as after a click. Tab still reaches the buttons.
    if (cause != focusChangedDirectly)
        return;
    auto* focused = getCurrentlyFocusedComponent();
    if (dynamic_cast<juce::Button*>(focused) != nullptr && isParentOf(focused))
        grabKeyboardFocus();
}

bool StripSheet::keyPressed(const juce::KeyPress& key)
{
    // Keys that came up through the editor have been offered to it already.
    if (editor->hasKeyboardFocus(true))
        return false;
    return editor->keyPressed(key);
}

void StripSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.45f));
}

void StripSheet::resized()
{
    editor->setCentrePosition(getLocalBounds().getCentre());
}

void StripSheet::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds(parent->getLocalBounds());
}

} // namespace tavo
