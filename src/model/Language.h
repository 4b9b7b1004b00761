#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tavo {

// The languages of the interface texts. The values are the column positions of the text table.
enum class Language
{
    english,
    spanish,
    french,
    italian,
    german,
};

inline constexpr std::array<Language, 5> allLanguages { Language::english, Language::spanish, Language::french,
                                                        Language::italian, Language::german };

// The two-letter code: "EN", "ES", "FR", "IT", "DE".
constexpr std::string_view toText(Language language)
{
    switch (language)
    {
        case Language::english: return "EN";
        case Language::spanish: return "ES";
        case Language::french:  return "FR";
        case Language::italian: return "IT";
        case Language::german:  return "DE";
    }
    return "EN";
}

// Only the exact upper-case codes name a language.
constexpr std::optional<Language> languageFromText(std::string_view text)
{
    for (const auto language : allLanguages)
        if (toText(language) == text)
            return language;
    return std::nullopt;
}

} // namespace tavo
