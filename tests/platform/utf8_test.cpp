#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

TEST(Utf8, ValidTextAndEveryKindOfMalformedSequence) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},
        {"abc中文😀", true},
        {"\xEF\xBF\xBD", true},       // a replacement character written as one
        {"\xC0\xAF", false},          // overlong '/'
        {"\xE0\x80\xAF", false},      // overlong in three bytes
        {"\xED\xA0\x80", false},      // a lone surrogate
        {"\xE4\xB8", false},          // cut short
        {"\xF5\x80\x80\x80", false},  // past U+10FFFF
        {"\x80", false},              // a stray continuation byte
        {"a\xFF", false},
        {"\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", true},  // the smallest of each length
        {"\xF4\x8F\xBF\xBF", true},                      // U+10FFFF
        {"\xC1\xBF", false},                             // overlong in two bytes
        {"\xF0\x8F\xBF\xBF", false},                     // overlong in four bytes
        {"\xED\xBF\xBF", false},                         // a low surrogate
        {"\xED\xA0\xBD\xED\xB8\x80", false},             // an emoji's surrogate pair, each encoded
        {"\xF4\x90\x80\x80", false},                     // U+110000
        {"\xF0\x9F\x98", false},                         // an emoji cut short
        {"\xE4\xB8\xAD\xB8", false},                     // one continuation byte too many
    };
    for (const Case& c : cases) {
        const std::string_view text = c.text;
        EXPECT_EQ(plat::utf8::valid(text), c.valid) << text;
        EXPECT_EQ(plat::utf8::decodeAll(text).has_value(), c.valid) << text;
        // Fed a byte at a time, as a request arrives, the checker reaches the same answer.
        plat::utf8::Checker checker;
        bool fed = true;
        for (size_t i = 0; fed && i < text.size(); ++i)
            fed = checker.feed(static_cast<unsigned char>(text[i]));
        EXPECT_EQ(fed && !checker.inside(), c.valid) << text;
        // A valid text's wellFormed form is itself; an invalid one's is valid.
        const std::string repaired = plat::utf8::wellFormed(text);
        EXPECT_TRUE(plat::utf8::valid(repaired)) << text;
        if (c.valid) {
            EXPECT_EQ(repaired, text);
        }
    }
}

TEST(Utf8, DamagedTextReadsOneReplacementPerBadByteAndGoesOn) {
    const std::string_view damaged =
        "a\xE4\xB8"
        "b\xF0\x9F\x98\x80";
    std::u32string read;
    for (size_t i = 0; i < damaged.size();) read.push_back(char32_t(plat::utf8::decode(damaged, i)));
    EXPECT_EQ(read, U"a\uFFFD\uFFFDb\U0001F600");
    EXPECT_EQ(plat::utf8::wellFormed(damaged), "a\uFFFD\uFFFDb\U0001F600");
    EXPECT_EQ(plat::utf8::characters(damaged), 4u);  // a, the lead byte, b, the emoji
    EXPECT_EQ(plat::utf8::bytesOfFirst("中文ab", 2), 6u);
    EXPECT_EQ(plat::utf8::bytesOfFirst(damaged, 4), 4u);
    EXPECT_EQ(plat::utf8::bytesOfFirst("ab", 3), std::string_view::npos);
}

TEST(Utf8, EncodingRoundTripsAndHasNoFormForSurrogates) {
    struct Case {
        uint32_t cp;
        std::string_view bytes;
    } cases[] = {
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        std::string out;
        plat::utf8::append(out, c.cp);
        EXPECT_EQ(out, c.bytes) << std::hex << c.cp;
        size_t i = 0;
        const bool encodable = c.bytes != "\xEF\xBF\xBD";
        EXPECT_EQ(plat::utf8::decode(out, i), encodable ? c.cp : plat::utf8::kReplacement);
        EXPECT_EQ(i, out.size());
    }
}

TEST(Utf8, LengthsAndCutsCountUtf16UnitsAndNeverSplitAPair) {
    EXPECT_EQ(plat::utf8::utf16Units("中文名字"), 4u);
    EXPECT_EQ(plat::utf8::utf16Units("a😀"), 3u);
    // The same table the browser client's limit is tested with.
    std::ifstream in(std::string(IDLE_SOURCE_DIR) + "/web/tests/text_limits.json");
    const auto cases = nlohmann::json::parse(in);
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        const std::string text = c["text"], kept = c["kept"];
        EXPECT_EQ(std::string(plat::utf8::cutToUtf16(text, c["limit"].get<size_t>())), kept) << text;
    }
}

}  // namespace
