#pragma once

#include "controls/TavoTextEditor.h"
#include "model/Observable.h"
#include "panels/PanelButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tavo {

class ContentViewModel;

// The sidebar's add-song row: a field bound to the application state's new-song name and the "+" button that
// adds the song. Return in the field adds nothing: only the button adds. Both are disabled in live mode; the
// text typed before stays in the field.
// Thread: message thread only.
class AddSongRow final : public juce::Component
{
public:
    explicit AddSongRow(ContentViewModel& model);

    juce::TextEditor& nameField() { return field; }
    juce::Button& addButton() { return add; }
    int preferredHeight() const;

    void resized() override;

private:
    void refresh();

    ContentViewModel& model;
    TavoTextEditor field;
    PanelButton add;
    std::vector<Subscription> follows;
};

} // namespace tavo
