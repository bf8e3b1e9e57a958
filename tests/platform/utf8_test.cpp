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
    };
    for (const Case& c : cases) EXPECT_EQ(plat::utf8::valid(c.text), c.valid) << c.text;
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
