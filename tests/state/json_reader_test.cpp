// The save reader's rules, its refusals, and the driver's field setter.
#include <gtest/gtest.h>

#include <cmath>

#include "state/record_json.h"
#include "tests/state/helpers.h"

namespace {

// Feeds short JSON texts to parseRecordJson and setRecordField and compares the resulting records
// with expected ones. The accepting tests mostly go through parse, which starts from a
// default-constructed record, so a field left out of the text shows its default. The refusal tests
// start from a filled record and compare it with a copy taken before the call, so a partial write
// would show. The set tests work the same way, but their values must also fit the rest of the
// record, for instance an equipment index needs an item behind it.
game::基础 parse(const std::string& json) {
    game::基础 r;
    std::string error;
    EXPECT_TRUE(game::parseRecordJson(json, r, &error)) << error << "\n" << json;
    return r;
}

TEST(JsonReader, MissingKeysKeepTheConstructionDefaults) {
    game::基础 r = parse(R"({"金币":5})");
    game::基础 fresh;
    fresh.金币 = 5;
    EXPECT_EQ(r, fresh);
    // Both records above come from the same constructor, so their equality says nothing about what
    // the defaults are; the lengths and fill values are pinned here. Ten gift flags is the
    // constructor's length, and the eleven of a loaded record come later, from validateRecord.
    EXPECT_EQ(r.已装备, std::vector<int>(5, -1));
    EXPECT_EQ(r.奇物, std::vector<int>(6, 0));
    EXPECT_EQ(r.灵魂加成数组, std::vector<int>(7, 0));
    EXPECT_EQ(r.礼包, std::vector<bool>(10, false));
    EXPECT_FALSE(r.绑定账号.has_value());
    EXPECT_EQ(r.存档时间, plat::DateTime{});

    // An array element starts from its own type's defaults: a hero given only a name still has
    // seven upgrade counts, and its 技能一 is 0, not the -1 that validateRecord writes for a bad
    // index.
    game::基础 h = parse(R"({"角色":[{"名字":"甲"}]})");
    ASSERT_EQ(h.角色.size(), 1u);
    EXPECT_EQ(h.角色[0].升级次数, std::vector<int>(7, 0));
    EXPECT_EQ(h.角色[0].技能一, 0);
}

TEST(JsonReader, UnknownKeysAreSkippedWhateverTheyHold) {
    // The skipped object holds the string "}]", so a skip that counted brackets without regard to
    // strings would stop too early and misread 金币 after it. Unknown keys also stand last in the
    // record and between the known keys of a hero.
    game::基础 r = parse(R"({"旧字段":{"a":[1,{"b":null,"c":"}]"}],"d":-1.5e3},"金币":2.5,"另一个":[[],{}],)"
                         R"("角色":[{"名字":"甲","未知":true,"攻击力":3}],"末尾":"x"})");
    EXPECT_EQ(r.金币, 2.5);
    ASSERT_EQ(r.角色.size(), 1u);
    EXPECT_EQ(r.角色[0].攻击力, 3.0);
}

TEST(JsonReader, IntegersAreTakenForDoublesAndArraysTakeTheirLength) {
    // An array replaces the default instead of being laid over it: two values for 奇物 leave two,
    // not six, and an empty 已装备 leaves none. Short arrays are padded only by validateRecord, so
    // code that indexes them must not run straight after the parse.
    game::基础 r = parse(
        R"({"金币":1000,"兽肉":-7,"混沌之气":1E+20,"魂晶":2.5e-3,"奇物":[1,2],"已装备":[],)"
        R"("礼包":[true,false,true,true,true,true,true,true,true,true,true,true,true],"灵魂加成数组":[1,2,3,4,5]})");
    EXPECT_EQ(r.金币, 1000.0);
    EXPECT_EQ(r.兽肉, -7.0);
    EXPECT_EQ(r.混沌之气, 1e20);
    EXPECT_EQ(r.魂晶, 0.0025);
    EXPECT_EQ(r.奇物, (std::vector<int>{1, 2}));
    EXPECT_TRUE(r.已装备.empty());
    EXPECT_EQ(r.礼包.size(), 13u);
    EXPECT_EQ(r.灵魂加成数组.size(), 5u);
}

TEST(JsonReader, ValuesOfEveryKind) {
    game::基础 r = parse(
        R"( { "存档时间" : "1/2/2026 3:04:05" , "广告时间":"2026-01-02T00:00:00","绑定账号":"a\u0041\"\\\/",)"
        R"("BOSS图像":null,"钻石":-2147483648,"技能丹":2147483647,"过关提示关闭":true,"金币":"Infinity",)"
        R"("兽肉":1e400,"魂晶":-1e-400,"游戏礼包":{"甲":{"是否领取":true},"乙":{},"甲":{"广告领取":true}}} )");
    // The slash form is month first, so 1/2/2026 is 2 January, and one-digit fields are accepted.
    // The form with T gives the same day at midnight.
    EXPECT_EQ(r.存档时间, *plat::DateTime::fromFields(2026, 1, 2, 3, 4, 5));
    EXPECT_EQ(r.广告时间, *plat::DateTime::fromFields(2026, 1, 2));
    EXPECT_EQ(r.绑定账号, std::optional<std::string>("aA\"\\/"));
    EXPECT_FALSE(r.BOSS图像.has_value());
    // Written as a subtraction because 2147483648 does not fit an int, so the literal -2147483648
    // would have a wider type.
    EXPECT_EQ(r.钻石, -2147483647 - 1);
    EXPECT_EQ(r.技能丹, 2147483647);
    EXPECT_TRUE(r.过关提示关闭);
    // Infinity arrives as a quoted string, the form formatDouble writes. The sign is tested apart
    // because isinf holds for both infinities.
    EXPECT_TRUE(std::isinf(r.金币) && r.金币 > 0);
    EXPECT_TRUE(std::isinf(r.兽肉) && r.兽肉 > 0);  // beyond the double range
    // Too small for a double, -1e-400 becomes zero instead of an error. The comparison does not
    // tell -0.0 from 0.0.
    EXPECT_EQ(r.魂晶, 0.0);
    // A repeated key keeps its first place and takes the last value.
    ASSERT_EQ(r.游戏礼包.size(), 2u);
    EXPECT_EQ(r.游戏礼包.begin()->first, "甲");
    // The second 甲 gives only 广告领取, so the false in 是否领取 shows that a repeat starts from defaults
    // and is not merged into the earlier value, which had it true.
    EXPECT_EQ(r.游戏礼包.begin()->second, (game::礼包{false, true}));
}

TEST(JsonReader, NullListsKeepTheirDefaults) {
    // Null stands for "keep the default" only where a whole list or map is expected; the refusals
    // below include null for a number and null as a list element.
    game::基础 r = parse(R"({"已装备":null,"角色":null,"游戏礼包":null})");
    EXPECT_EQ(r.已装备, std::vector<int>(5, -1));
    EXPECT_TRUE(r.角色.empty());
}

TEST(JsonReader, BadTextIsAnErrorAndLeavesTheRecordAlone) {
    // Some cases break only after a good field, such as a complete object followed by x, so a
    // reader that stored fields as it went would fail the comparison below. 2147483648 is one past
    // the largest int. A value under an unknown key can be refused too, as the deeply nested last
    // case shows.
    const char* cases[] = {
        "",
        " ",
        "null",
        "[]",
        "{",
        R"({"金币":1)",
        R"({"金币":1,})",
        R"({"金币":1}x)",
        R"({"金币":1}{})",
        R"({"金币" 1})",
        R"({金币:1})",
        R"({"金币":"abc"})",
        R"({"金币":01})",
        R"({"金币":1.})",
        R"({"金币":-})",
        R"({"金币":NaN})",
        R"({"金币":null})",
        R"({"钻石":1.5})",
        R"({"钻石":2147483648})",
        R"({"钻石":true})",
        R"({"过关提示关闭":1})",
        R"({"存档时间":"13/40/2026 00:00:00"})",
        R"({"存档时间":12})",
        R"({"绑定账号":5})",
        R"({"绑定账号":"abc)",
        R"({"绑定账号":"a\x"})",
        R"({"绑定账号":"\u12"})",
        R"({"奇物":[1,2,]})",
        R"({"奇物":[1 2]})",
        R"({"奇物":{}})",
        R"({"礼包":[true,1]})",
        R"({"角色":[null]})",
        R"({"角色":[{"名字":"甲","攻击力":"x"}]})",
        R"({"游戏礼包":{"甲":5}})",
        R"({"旧":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})",
    };
    for (const char* text : cases) {
        // A filled record, built anew for each text, makes a reset to defaults visible as well as
        // a partial read.
        game::基础 r = statetest::fullRecord(2, 2);
        const game::基础 before = r;
        std::string error;
        EXPECT_FALSE(game::parseRecordJson(text, r, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(r, before) << text;
    }
}

TEST(JsonReader, ErrorsNameTheField) {
    game::基础 r;
    std::string error;
    EXPECT_FALSE(game::parseRecordJson(R"({"角色":[{},{"攻击力":"x"}]})", r, &error));
    // A search from the end limited to position 0 matches only a prefix. The path counts from
    // zero, so the second hero is 角色[1]; the wording after the colon is left open.
    EXPECT_EQ(error.rfind("角色[1].攻击力: ", 0), 0u) << error;
}

TEST(JsonReader, WriterOutputReadsBackEqual) {
    // Equality needs doubles that survive fifteen digits: a field holding 0.1 + 0.2 would be
    // written as 0.3 and come back different.
    game::基础 r = statetest::fullRecord(20, 30);
    game::基础 back;
    std::string error;
    ASSERT_TRUE(game::parseRecordJson(game::recordJson(r), back, &error)) << error;
    EXPECT_EQ(back, r);
}

// The writers put a byte that is not UTF-8 out as U+FFFD, so two pack names that differ only in such
// bytes would merge at the next save: they are one pack from the first read on, and the text written
// reads back to the same record.
TEST(JsonReader, PackNamesThatDifferOnlyInBytesThatAreNotUtf8AreOnePack) {
    // The bytes FF and FE each read as U+FFFD, which the third name spells out as EF BF BD, so all
    // three keys are the same name.
    game::基础 r = parse(
        "{\"游戏礼包\":{\"礼\xFF\":{\"是否领取\":true},\"礼\xFE\":{\"广告领取\":true},"
        "\"礼\xEF\xBF\xBD\":{}}}");
    ASSERT_EQ(r.游戏礼包.size(), 1u);
    EXPECT_EQ(r.游戏礼包.begin()->first, "礼\xEF\xBF\xBD");
    EXPECT_EQ(r.游戏礼包.begin()->second, (game::礼包{false, false}));  // the last value, as for any repeat
    for (const std::string& written : {game::saveJson(r), game::recordJson(r)}) {
        game::基础 back;
        std::string error;
        ASSERT_TRUE(game::parseRecordJson(written, back, &error)) << error;
        EXPECT_EQ(back, r);
    }
}

// ---- the driver's set ----

TEST(SetRecordField, SetsOneFieldOrRefusesWithTheRecordUnchanged) {
    struct Case {
        const char* key;
        const char* value;
        bool ok;
        const char* errorPart;  // for refusals
    };
    // A value is refused either because it cannot be read as the field's type or because the
    // record no longer holds together with it. Indexes such as 当前升级 9 are refused here, while
    // validateRecord turns bad ones into 0 or -1 when called directly.
    const Case cases[] = {
        {"金币", "12345", true, ""},
        {"金币", " 1.5E+30 ", true, ""},
        {"钻石", "7", true, ""},
        {"存档时间", R"("12/18/2026 00:30:07")", true, ""},
        {"绑定账号", "null", true, ""},
        {"礼包", "[true]", true, ""},  // padded as after a load
        {"武器", R"([{"装备名称":"剑"}])", true, ""},
        {"角色", R"([{"名字":"主角","当前升级":9}])", false, "当前升级"},
        {"角色", "[]", false, "main hero"},
        {"已装备", "[0,-1,-1,-1,-1]", false, "已装备[0]"},  // no weapon to point at
        {"金币", R"("many")", false, "金币"},
        {"钻石", "1.5", false, "钻石"},
        {"钻石", "7 8", false, "钻石"},
        {"钻石", "", false, "钻石"},
        {"不存在", "1", false, "unknown field"},
    };
    for (const auto& c : cases) {
        // The second argument 0 leaves the record without weapons, which the 已装备 case relies on.
        game::基础 r = statetest::fullRecord(2, 0);
        const game::基础 before = r;
        std::string error;
        bool ok = game::setRecordField(r, c.key, c.value, &error);
        EXPECT_EQ(ok, c.ok) << c.key << " = " << c.value << ": " << error;
        if (!c.ok) {
            EXPECT_EQ(r, before) << c.key;
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
}

TEST(SetRecordField, ChangesOnlyThatField) {
    game::基础 r = statetest::fullRecord(2, 0);
    game::基础 expected = r;
    std::string error;
    ASSERT_TRUE(game::setRecordField(r, "礼包", "[true]", &error)) << error;
    // One flag was given, so the padding adds ten false ones; flags the record had before do not
    // survive.
    expected.礼包 = std::vector<bool>(11, false);
    expected.礼包[0] = true;
    EXPECT_EQ(r, expected);

    // The weapon has to be set first: index 0 in 已装备 is refused while 武器 is empty. The single
    // index is then padded to five slots with -1.
    ASSERT_TRUE(game::setRecordField(r, "武器", R"([{"装备名称":"剑"}])", &error));
    ASSERT_TRUE(game::setRecordField(r, "已装备", "[0]", &error)) << error;
    EXPECT_EQ(r.已装备, (std::vector<int>{0, -1, -1, -1, -1}));
    ASSERT_EQ(r.武器.size(), 1u);
    EXPECT_EQ(r.武器[0].装备名称, std::optional<std::string>("剑"));
}

}  // namespace
