/*
 * Checks the text table in two ways: every cell against a tab-separated fixture, and a few keys by
 * name against texts written here. It also checks that language codes are matched exactly and
 * survive a round trip through toText and languageFromText.
 */
#include "model/LocalizedText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tavo {
namespace {

// Empty cells in the middle are kept, but an empty last cell yields no field, so such a row fails
// the check for seven fields.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

// Every cell of the table, key names and positions included, against the fixture of all cells.
TEST(LocalizedText, EveryCellMatchesTheFixtureOfAllCells)
{
    std::ifstream in(TAVO_FIXTURES_DIR "/texts/all_cells.tsv", std::ios::binary);
    ASSERT_TRUE(in) << "missing fixture";
    std::string line;
    std::getline(in, line);
    ASSERT_EQ(splitTabs(line), (std::vector<std::string> { "index", "key", "en", "es", "fr", "it", "de" }));

    std::size_t rows = 0;
    while (std::getline(in, line))
    {
        const auto fields = splitTabs(line);
        ASSERT_EQ(fields.size(), 7u) << line;
        const auto position = static_cast<std::size_t>(std::stoul(fields[0]));
        // The index column must count up from 0 without gaps, which ties each row to the enum
        // value cast from its position below.
        ASSERT_EQ(position, rows);
        ASSERT_LT(position, textKeyCount);
        const auto key = static_cast<TextKey>(position);
        EXPECT_EQ(textKeyName(key), fields[1]);
        // Index and key come first, so language n is in field 2 + n. This relies on allLanguages
        // having the order of the header: en, es, fr, it, de.
        for (std::size_t column = 0; column < allLanguages.size(); ++column)
            EXPECT_EQ(localizedText(key, allLanguages[column]), fields[2 + column])
                << fields[1] << " in " << toText(allLanguages[column]);
        ++rows;
    }
    // Without this count, a fixture that had been cut short would still pass.
    EXPECT_EQ(rows, textKeyCount);
}

TEST(LocalizedText, KeysNamedInCodeGiveTheirTexts)
{
    EXPECT_EQ(localizedText(TextKey::quitApp, Language::german), "TAVO beenden");
    EXPECT_EQ(localizedText(TextKey::noSongs, Language::spanish), "No hay canciones. \u00a1A\u00f1ade una abajo!");
    EXPECT_EQ(localizedText(TextKey::crashed, Language::french), "PLANT\u00c9");
    for (const auto language : allLanguages)
    {
        EXPECT_EQ(localizedText(TextKey::appTitle, language), "TAVO");
        EXPECT_EQ(localizedText(TextKey::slogan, language), "MUSIC ON STAGE");
    }
}

TEST(Language, CodesAreExactAndUpperCase)
{
    const std::vector<std::pair<std::string, std::optional<Language>>> cases {
        { "EN", Language::english }, { "ES", Language::spanish }, { "FR", Language::french },
        { "IT", Language::italian }, { "DE", Language::german },  { "en", std::nullopt },
        { "es", std::nullopt },      { "De", std::nullopt },      { "", std::nullopt },
        { "ENG", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(languageFromText(text), expected) << text;
    // Each language must be recovered from its own code.
    for (const auto language : allLanguages)
        EXPECT_EQ(languageFromText(toText(language)), language);
}

} // namespace
} // namespace tavo
