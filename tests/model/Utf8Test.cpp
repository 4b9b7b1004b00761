/*
 * Checks that text repair replaces invalid UTF-8 with U+FFFD, leaves valid text alone, and agrees
 * with the validity check.
 */
#include "model/Utf8.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

TEST(Utf8, InvalidBytesBecomeReplacementCharactersAndValidTextStaysAsItIs)
{
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case
    {
        std::string text;
        std::string valid;
    };
    // A truncated sequence gives one replacement, while the overlong, surrogate and out-of-range
    // ones give one per byte. The explicit length 10 keeps the text after the embedded null.
    for (const auto& c : {
             Case { "Intro \xC3\xA9 \xF0\x9F\x8E\xB9", "Intro \xC3\xA9 \xF0\x9F\x8E\xB9" },
             Case { "a\xFF" "b", "a" + replacement + "b" },
             Case { "\xC3", replacement },                               // truncated
             Case { "\xC0\xAF", replacement + replacement },             // overlong
             Case { "\xED\xA0\x80", replacement + replacement + replacement }, // a surrogate
             Case { "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement }, // past U+10FFFF
             Case { std::string("nul\0inside", 10), std::string("nul\0inside", 10) },
         })
    {
        EXPECT_EQ(validUtf8(c.text), c.valid);
        EXPECT_TRUE(isValidUtf8(validUtf8(c.text)));
        EXPECT_EQ(isValidUtf8(c.text), c.text == c.valid);
    }
}

} // namespace
} // namespace tavo
