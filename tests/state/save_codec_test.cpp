// Un-escaping, scrambling and the whole encoder and decoder of the save file.
#include <gtest/gtest.h>

#include <random>

#include "state/json_text.h"
#include "state/record_json.h"
#include "state/save_codec.h"
#include "tests/state/helpers.h"

namespace {

using statetest::kFixtureKey;

TEST(Unescape, TurnsBackOnlyRealEscapesOfPrintableCharacters) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"("\u4e3b\u89D2")", R"("主角")"},
        {R"("\U4E3B")", R"("主")"},  // either case, as the old files have it
        {R"("\u00e9~\u0041")", R"("é~A")"},
        {R"("\\u4e3b")", R"("\\u4e3b")"},  // an escaped backslash, then plain text
        {R"("\\\u4e3b")", R"("\\主")"},    // three: a backslash, then an escape
        {R"("\\\\u4e3b")", R"("\\\\u4e3b")"},
        {R"("\u0001\u001f\u0000")", R"("\u0001\u001f\u0000")"},  // control characters stay escaped
        {R"("\u0022\u005c\u005C")", R"("\u0022\u005c\u005C")"},  // so do the quote and the backslash
        {R"("\u0020\u007f")", "\" \x7f\""},
        {R"("\ud83d\ude00")", R"("😀")"},
        {R"("\uD83D\uDE00x")", R"("😀x")"},
        {R"("\ud83d")", R"("\ud83d")"},  // lone surrogates cannot be UTF-8
        {R"("\ude00\ud83d")", R"("\ude00\ud83d")"},
        {R"("\ud83d\u0041")", R"("\ud83dA")"},
        {R"("\u12")", R"("\u12")"},
        {R"("\u12g4")", R"("\u12g4")"},
        {R"("\"\n\\")", R"("\"\n\\")"},
        {R"(\)", R"(\)"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(game::unescapeUnicode(c.in), c.out) << c.in;
}

TEST(Scramble, TwiceGivesTheTextBackAndStaysValidUtf8) {
    const std::string texts[] = {
        "", "{}", R"({"名字":"主角😀é","x":"\u0001"})", std::string("a\0b", 3), "𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇",
    };
    for (const auto& t : texts) {
        std::string once = game::scramble(t, kFixtureKey);
        EXPECT_EQ(once.size(), t.size());
        EXPECT_EQ(game::scramble(once, kFixtureKey), t);
        for (size_t i = 0; i < once.size();) EXPECT_NE(plat::utf8::decode(once, i), 0xFFFDu) << t;
    }
}

TEST(Scramble, WorksOnUtf16UnitsWithTheKeyRepeating) {
    // "{" ^ 'k', then the two surrogates of U+1F600 take key units 1 and 2, and the next unit key 3.
    std::string out = game::scramble("{😀a", kFixtureKey);
    std::string expected;
    expected.push_back(char('{' ^ 'k'));
    uint32_t hi = 0xD83D ^ u'7', lo = 0xDE00 ^ u'Q';
    plat::utf8::append(expected, 0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00));
    expected.push_back(char('a' ^ 'x'));
    EXPECT_EQ(out, expected);
    // Unit 7 wraps to key unit 0.
    EXPECT_EQ(game::scramble("aaaaaaaa", kFixtureKey)[7], char('a' ^ 'k'));
    // Chinese keeps its three bytes and changes only in its low seven bits.
    EXPECT_EQ(game::scramble("主", kFixtureKey), [] {
        std::string s;
        plat::utf8::append(s, 0x4E3B ^ u'k');
        return s;
    }());
}

// The scrambling step by its definition: to UTF-16, exclusive or unit by unit, back to UTF-8.
std::string scrambleReference(const std::string& s, const game::SaveKey& key) {
    std::u16string units;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = plat::utf8::decode(s, i);
        if (cp >= 0x10000) {
            units.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(char16_t(cp));
        }
    }
    for (size_t i = 0; i < units.size(); ++i) units[i] ^= key[i % key.size()];
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        plat::utf8::append(out, u);
    }
    return out;
}

TEST(Scramble, MatchesTheUtf16DefinitionOnMixedText) {
    std::mt19937 rng(5);
    const uint32_t pool[] = {'a',    '{',    '"',    0x7F,    0xE9,    0x7FF,   0x800,
                             0x4E3B, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    for (int round = 0; round < 200; ++round) {
        std::string s;
        int n = int(rng() % 200);
        for (int i = 0; i < n; ++i) {
            // Long ASCII runs and single characters of every UTF-8 length.
            if (rng() % 4 == 0)
                s.append(rng() % 80, char('0' + rng() % 40));
            else
                plat::utf8::append(s, pool[rng() % std::size(pool)]);
        }
        ASSERT_EQ(game::scramble(s, kFixtureKey), scrambleReference(s, kFixtureKey)) << round;
    }
    // Bytes that are not UTF-8 read as U+FFFD, as the definition's decoding does.
    const std::string bad =
        "ab\xff\xe4\xb8"
        "c";
    EXPECT_EQ(game::scramble(bad, kFixtureKey), scrambleReference(bad, kFixtureKey));
}

TEST(SaveCodec, ChineseIsWrittenAsCharacters) {
    game::基础 r = game::新建记录(plat::DateTime{});
    std::string text = game::scramble(game::encodeSave(r, kFixtureKey), kFixtureKey);
    EXPECT_NE(text.find(R"("名字":"主角")"), std::string::npos);
    EXPECT_NE(text.find(R"("BOSS图像":"guaiwu/creature_1")"), std::string::npos);
    EXPECT_EQ(text.find("\\u"), std::string::npos);
    EXPECT_EQ(text, game::unescapeUnicode(game::recordJson(r)));
}

const std::string kTrickyNames[] = {
    "\\u0041",
    "\\U4e3b",
    "\\\\u0041",
    "a\\",
    "\\",
    "\"quoted\"",
    "\\\"",
    std::string("ctrl\x01\x02\x1f\x7f", 8),
    std::string("nul\0end", 7),
    "line\nfeed\r\ttab\f\b",
    "😀主角𠀀",
    "\\ud83d",
    "\\ud83d\\ude00",
    "é ~ /\x7f",
    "bad \xff\xc0\x80 \xed\xa0\x80 utf-8 \xe4\xb8",
    "",
};

TEST(SaveCodec, SaveTextIsTheWriterTextUnescaped) {
    game::基础 r = statetest::fullRecord(2, 2);
    for (const auto& n : kTrickyNames) {
        game::角色 h = game::新建主角();
        h.名字 = n;
        r.角色.push_back(h);
        r.武器[0].装备名称 = n;
        EXPECT_EQ(game::saveJson(r), game::unescapeUnicode(game::recordJson(r))) << n;
    }
}

// The save is scrambled as it is written, field names copied in scrambled ahead: the bytes must be those
// of scrambling the whole text afterwards, whatever key unit each name starts at. A key beyond ASCII
// takes the general path.
TEST(SaveCodec, EncodingEqualsTheSaveTextScrambled) {
    const game::SaveKey wide{u'é', u'7', u'Q', u'x', u'2', u'm', u'P'};
    game::基础 r = statetest::fullRecord(3, 4);
    r.游戏礼包["新手礼包"] = {true, false};
    r.游戏礼包["😀"] = {false, true};
    std::string reused = "left over from an earlier save";
    for (const auto& n : kTrickyNames) {
        // Each name shifts every later field name to another key unit.
        game::角色 h = game::新建主角();
        h.名字 = n;
        r.角色.push_back(h);
        r.武器[0].装备名称 = n;
        for (const game::SaveKey& key : {kFixtureKey, wide}) {
            const std::string expected = game::scramble(game::saveJson(r), key);
            if (key == kFixtureKey) {
                ASSERT_EQ(expected, scrambleReference(game::saveJson(r), key)) << n;
            }
            EXPECT_EQ(game::encodeSave(r, key), expected) << n;
            game::encodeSave(r, key, reused);
            EXPECT_EQ(reused, expected) << n;
        }
    }
}

TEST(SaveCodec, TrickyNamesComeBackUnchanged) {
    game::基础 r = game::新建记录(plat::DateTime{});
    for (const auto& n : kTrickyNames) {
        game::角色 h = game::新建主角();
        h.名字 = n;
        r.角色.push_back(h);
    }
    r.绑定账号 = kTrickyNames[0];
    std::string error;
    auto back = game::decodeSave(game::encodeSave(r, kFixtureKey), &error, kFixtureKey);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->角色.size(), r.角色.size());
    for (size_t i = 1; i < r.角色.size(); ++i) {
        std::string expected = *r.角色[i].名字;
        if (expected.rfind("bad ", 0) == 0)
            expected = "bad \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD\uFFFD utf-8 \uFFFD\uFFFD";
        EXPECT_EQ(back->角色[i].名字, expected) << i;
    }
    EXPECT_EQ(back->绑定账号, r.绑定账号);
}

TEST(SaveCodec, FullRecordRoundTrips) {
    game::基础 r = statetest::fullRecord(20, 30);
    std::string error;
    auto back = game::decodeSave(game::encodeSave(r, kFixtureKey), &error, kFixtureKey);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, r);
}

TEST(SaveCodec, CorruptOrTruncatedFilesAreRefusedNeverACrash) {
    const std::string good = game::encodeSave(statetest::fullRecord(3, 4), kFixtureKey);
    std::string error;
    // Every cut-off prefix of a good file.
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(game::decodeSave(good.substr(0, n), &error, kFixtureKey)) << n;
        EXPECT_FALSE(error.empty());
    }
    // Random damage: it loads or it is refused, and it never takes the process down.
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::string bad = good;
        for (int k = 0; k < 1 + round % 5; ++k) bad[rng() % bad.size()] = char(rng());
        (void)game::decodeSave(bad, &error, kFixtureKey);
    }
    const std::string refused[] = {"{}", "{\"角色\":[]}", "not json", std::string(1, '{')};
    for (const auto& text : refused)
        EXPECT_FALSE(game::decodeSave(game::scramble(text, kFixtureKey), &error, kFixtureKey)) << text;
    // The wrong key turns the text to noise.
    game::SaveKey other{u'a', u'b', u'c', u'd', u'e', u'f', u'g'};
    EXPECT_FALSE(game::decodeSave(good, &error, other));
}

TEST(SaveCodec, AByteOrderMarkIsIgnored) {
    std::string error;
    std::string bytes = "\xEF\xBB\xBF" + game::encodeSave(statetest::fullRecord(1, 0), kFixtureKey);
    EXPECT_TRUE(game::decodeSave(bytes, &error, kFixtureKey)) << error;
}

}  // namespace
