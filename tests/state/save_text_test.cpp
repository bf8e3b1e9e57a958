// A save carried as text: the bytes come back whole through copying's spaces and line breaks, and a
// text cut short, changed or from elsewhere is refused before anything reads it. Two records are told
// apart by what the player would lose.
#include "state/save_text.h"

#include <gtest/gtest.h>

#include "state/save_compare.h"
#include "tests/state/helpers.h"

namespace {

using game::导出文本问题;

// A full record with a Chinese name, long enough for the tests below to cut and change its text at
// fixed places.
std::string aSave() {
    game::基础 r = statetest::fullRecord(3, 2);
    r.角色[0].名字 = "云游道人";
    return game::encodeSave(r);
}

TEST(SaveText, BytesComeBackWholeForEveryLengthAndThroughCopyingsLineBreaks) {
    // Every remainder of three, so each padding form is read back.
    for (std::string bytes : {std::string("{"), std::string("{}"), std::string("{}x"), aSave()}) {
        const std::string text = game::编码导出文本(bytes);
        ASSERT_TRUE(text.starts_with(game::k导出前缀));
        EXPECT_EQ(game::解码导出文本(text), bytes);
        std::string wrapped;
        // Puts a line break before characters 59, 119 and so on, so the breaks fall inside the
        // data of the long save.
        for (size_t i = 0; i < text.size(); ++i) wrapped += (i % 60 == 59 ? "\r\n" : "") + text.substr(i, 1);
        EXPECT_EQ(game::解码导出文本("  " + wrapped + "\n"), bytes);
    }
    // Covers byte values 0 to 254, so neither a zero byte nor one above 127, negative where char
    // is signed, may upset the coding.
    for (unsigned char c = 0; c < 255; ++c) {
        const std::string bytes(3, char(c));
        EXPECT_EQ(game::解码导出文本(game::编码导出文本(bytes)), bytes) << int(c);
    }
}

TEST(SaveText, CutChangedOrForeignTextsAreRefusedWithWhatWasWrong) {
    const std::string text = game::编码导出文本(aSave());
    // The last colon separates the data from the checksum, so the search runs from the end.
    const size_t colon = text.rfind(':');
    std::string flipped = text;
    // Swaps in another letter of the alphabet, so the text stays well formed and only the checksum
    // can tell.
    flipped[text.size() / 2] = flipped[text.size() / 2] == 'A' ? 'B' : 'A';
    std::string sumChanged = text;
    sumChanged.back() = sumChanged.back() == '0' ? '1' : '0';
    // 空 stands for nothing but white space, 不是 for a text without the whole prefix, 不全 for one
    // that has it but fails a later check. Losing four characters removes a whole group of three
    // bytes, so the remaining groups still line up.
    const struct {
        const char* name;
        std::string text;
        导出文本问题 why;
    } cases[] = {
        {"nothing pasted", "", 导出文本问题::空},
        {"only spaces", " \n\t ", 导出文本问题::空},
        {"another game's text", "{\"金币\":1}", 导出文本问题::不是},
        {"the tag cut off", text.substr(3), 导出文本问题::不是},
        {"the end cut off", text.substr(0, text.size() - 1), 导出文本问题::不全},
        {"the checksum cut off", text.substr(0, colon), 导出文本问题::不全},
        {"cut in the middle of the data", text.substr(0, colon / 2) + text.substr(colon), 导出文本问题::不全},
        {"four data characters lost", text.substr(0, 40) + text.substr(44), 导出文本问题::不全},
        {"one character changed", flipped, 导出文本问题::不全},
        {"the checksum changed", sumChanged, 导出文本问题::不全},
        {"a character not of the alphabet", text.substr(0, 20) + "*" + text.substr(21), 导出文本问题::不全},
        {"padding inside the data", text.substr(0, 22) + "==" + text.substr(24), 导出文本问题::不全},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as 无, so a refusal that does not set the reason fails below.
        导出文本问题 why = 导出文本问题::无;
        EXPECT_EQ(game::解码导出文本(c.text, &why), std::nullopt);
        EXPECT_EQ(why, c.why);
        EXPECT_FALSE(game::导出文本提示(why).empty());
    }
}

TEST(SaveCompare, TheIncomingRecordIsBehindInStageRoundOrTime) {
    game::基础 local = statetest::fullRecord(1, 0);
    local.通关最大关卡数 = 50;
    local.周目 = 2;
    local.存档时间 = *plat::DateTime::fromFields(2026, 12, 25, 12, 0, 0);
    // Copies local and replaces just the three compared fields, so a reported difference can come
    // only from them.
    auto with = [&](int stage, int round, int minute) {
        game::基础 r = local;
        r.通关最大关卡数 = stage;
        r.周目 = round;
        r.存档时间 = *plat::DateTime::fromFields(2026, 12, 25, 12, minute, 0);
        return r;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(game::落后之处(with(50, 2, 0), local), V{}) << "the same";
    EXPECT_EQ(game::落后之处(with(80, 3, 5), local), V{}) << "ahead in everything";
    EXPECT_EQ(game::落后之处(with(49, 2, 0), local), V{"最高关卡更低"});
    EXPECT_EQ(game::落后之处(with(90, 1, 0), local), V{"周目更低"}) << "a higher stage of an earlier round";
    // Here local is the incoming record, one minute older with equal stage and round, so time
    // alone is named.
    EXPECT_EQ(game::落后之处(local, with(50, 2, 1)), V{"保存时间更早"});
    // All three are reported together, in the fixed order stage, round, time.
    EXPECT_EQ(game::落后之处(with(10, 1, 0), with(50, 2, 1)),
              (V{"最高关卡更低", "周目更低", "保存时间更早"}));
}

}  // namespace
