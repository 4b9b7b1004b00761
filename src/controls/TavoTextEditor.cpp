#include "controls/TavoTextEditor.h"

#include "model/Utf8.h"

#include <cstring>
#include <string>

namespace tavo {

void TavoTextEditor::insertTextAtCaret(const juce::String& text)
{
    // Its bytes up to the terminator, read as bytes: walked as UTF-8, a broken sequence at the end would run on
    // past it.
    const char* bytes = text.toRawUTF8();
    const std::string clean = validUtf8(std::string_view(bytes, std::strlen(bytes)));
    juce::TextEditor::insertTextAtCaret(juce::String::fromUTF8(clean.data(), static_cast<int>(clean.size())));
}

} // namespace tavo
