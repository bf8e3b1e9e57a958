/*
 * Builds deterministic records and picks apart save text for the state tests. Every value in a
 * built record comes from fixed literals or a loop index, so two calls with equal counts fill in
 * the same heroes and items. The text helpers work on raw characters and offsets instead of
 * parsing, which keeps key order and byte positions visible to a test.
 */
#include "tests/state/helpers.h"

namespace statetest {

game::基础 fullRecord(int heroes, int items) {
    game::基础 r = game::新建记录(*plat::DateTime::fromFields(2026, 5, 6, 7, 8, 9));
    r.礼包.assign(11, false);
    r.礼包[3] = true;
    r.一点九版本更新 = true;
    r.金币 = 123456789012.5;
    r.混沌之气 = 1.25E+30;
    r.BOSS易伤 = 0.75;
    r.游戏礼包["新手礼包"] = {true, false};
    r.游戏礼包["每日礼包"] = {false, true};
    r.绑定账号 = "player_01";
    // Drops whatever heroes the new record came with, so the list ends up exactly `heroes` long.
    r.角色.clear();
    for (int i = 0; i < heroes; ++i) {
        game::角色 h = game::新建主角();
        h.名字 = i == 0 ? "主角" : "英雄" + std::to_string(i);
        h.ID = i;
        h.当前升级 = i % 7;
        h.升级次数 = {i, 1, 2, 3, 4, 5, 6};
        h.等级 = 10 + i;
        h.攻击力 = 1.5e6 * (i + 1) + 0.25;
        h.攻击速度 = (40 - i % 10) / 10.0;  // values with at most 15 digits read back exactly
        h.攻击速度经验 = 1000 * i;
        h.攻击力等级 = 37 * i;
        h.攻击速度等级 = i;
        h.成长值 = 1 + 0.5 * i;
        h.技能一 = i % 37;
        h.技能二 = (i * 3) % 37;
        h.技能三 = i % 2 ? -1 : 20;
        h.技能一等级 = i;
        h.技能二更换次数 = 2;
        h.是否上阵 = i < 10;
        h.是否锁定 = i % 3 == 0;
        r.角色.push_back(h);
    }
    for (int i = 0; i < items; ++i) {
        game::装备 e;
        e.装备名称 = "装备" + std::to_string(i);
        e.装备图标 = "zhuangbei/icon_" + std::to_string(i);
        e.装备等级 = 50 + i;
        e.装备品质 = i % 4;
        e.装备强化等级 = i % 9;
        // One division of a whole number gives the double nearest the two-decimal value: item 2
        // with k = 1 gets 210 / 100.0 = 2.1.
        for (int k = 0; k < 4; ++k) e.装备属性.push_back({k + 1, (5 * (k + 1) + 100 * i) / 100.0});
        for (int k = 0; k < 2; ++k) e.装备技能属性.push_back({(i + k) % 37, k + 1});
        r.装备栏(i % 5).push_back(e);
    }
    // Items were dealt round the slots, so 3 items equip index 0 in slots 0 to 2 and leave -1 in
    // slots 3 and 4.
    for (int s = 0; s < 5; ++s) r.已装备[s] = r.装备栏(s).empty() ? -1 : 0;
    return r;
}

std::vector<std::string> topLevelKeys(const std::string& s) {
    std::vector<std::string> keys;
    int depth = 0;
    bool expectKey = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            size_t j = i + 1;
            std::string text;
            while (j < s.size() && s[j] != '"') {
                // Copies the backslash along with the character it escapes, so an escaped quote
                // does not end the string; keys keep their escapes.
                if (s[j] == '\\') text.push_back(s[j++]);
                text.push_back(s[j++]);
            }
            if (depth == 1 && expectKey) keys.push_back(text);
            // The next string at this depth is a value, until a comma expects a key again.
            expectKey = false;
            i = j;
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = c == '{' && depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

std::string flipBitAfter(const std::string& saveBytes, const std::string& plainNeedle) {
    const std::string plain = game::scramble(saveBytes, kFixtureKey);
    const size_t at = plain.find(plainNeedle);
    // A missing needle fails the test but does not stop here, hence the second check; the bytes
    // then return unchanged.
    EXPECT_NE(at, std::string::npos) << plainNeedle;
    std::string out = saveBytes;
    if (at != std::string::npos) out[at + plainNeedle.size()] ^= 1;
    return out;
}

}  // namespace statetest
