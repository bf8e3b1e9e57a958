// Encoding and decoding (with the load checks) of a full record: 20 heroes with every field in use and a
// full bag of 30 items with attribute and skill lines. Goals: encode < 100 us, decode < 200 us.
#include <benchmark/benchmark.h>

#include <string>

#include "state/record.h"
#include "state/save_codec.h"

namespace {

// Late-game magnitudes, so that doubles take the full 15-digit path rather than the whole-number one.
game::基础 fullRecord() {
    // A fixed date instead of the clock, so that the start time in the record does not differ
    // between runs.
    game::基础 r = game::新建记录(*plat::DateTime::fromFields(2026, 12, 18, 0, 30, 7));
    r.礼包.assign(11, true);
    r.一点九版本更新 = true;
    r.金币 = 1.23456789012345e+27;
    r.清源之气 = 98765.4321;
    r.兽肉 = 3.3333333333333e+12;
    r.魂晶 = 7.77e+9;
    r.BOSS最大血量 = 4.56789012345678e+31;
    r.BOSS当前血量 = 1.2345e+31;
    r.BOSS易伤 = 1.9e+18;
    r.凡品混沌之气 = 1.1e+20;
    r.灵品混沌之气 = 2.2e+18;
    r.圣品混沌之气 = 3.3e+16;
    r.仙品混沌之气 = 4.4e+14;
    r.神品混沌之气 = 5.5e+12;
    r.混沌之气 = 6.6e+10;
    // The four packs hold the four combinations of the two flags.
    r.游戏礼包["新手礼包"] = {true, false};
    r.游戏礼包["每日礼包"] = {true, true};
    r.游戏礼包["每周礼包"] = {false, true};
    r.游戏礼包["至尊礼包"] = {false, false};
    r.绑定账号 = "player_0001";
    // Drops the roster the new record came with, so that exactly the twenty heroes below are
    // encoded.
    r.角色.clear();
    for (int i = 0; i < 20; ++i) {
        game::角色 h = game::新建主角();
        h.名字 = i == 0 ? "主角" : "修仙者" + std::to_string(i);
        h.ID = 1000 + i;
        h.当前升级 = i % 7;
        h.升级次数 = {1200 + i, 300, 250, 200, 150, 100, 50};
        h.等级 = 180 + i;
        h.攻击力 = 3.14159265358979e+22 * (i + 1);
        h.基础攻击速度 = 4;
        h.攻击速度 = 0.37 + 0.01 * i;
        h.攻击速度成长 = 0.1;
        h.攻击速度经验 = 1234567 + i;
        h.攻击力等级 = 8000 + i;
        h.攻击速度等级 = 36;
        h.成长值 = 12.75 + 0.3 * i;
        // The offsets 0, 11 and 23 differ modulo 37, so no hero carries the same skill twice: hero
        // 19 gets 19, 30 and 5.
        h.技能一 = i % 37;
        h.技能二 = (i + 11) % 37;
        h.技能三 = (i + 23) % 37;
        h.技能一等级 = h.技能二等级 = h.技能三等级 = 10 + i % 5;
        h.技能一更换次数 = 3;
        // With the lock on every fourth hero, both flags occur together, singly and not at all.
        h.是否上阵 = i < 12;
        h.是否锁定 = i % 4 == 0;
        r.角色.push_back(h);
    }
    for (int i = 0; i < 30; ++i) {
        game::装备 e;
        e.装备名称 = "太古神兵" + std::to_string(i);
        e.装备图标 = "zhuangbei/icon_" + std::to_string(i % 12);
        e.装备等级 = 150 + i;
        e.装备品质 = i % 4;
        e.是否装备 = i < 5;
        e.装备强化等级 = 20 + i % 10;
        for (int k = 0; k < 5; ++k) e.装备属性.push_back({k + 1, 0.125 * (k + 1) + 1.7e-3 * i});
        // Skill numbers run on from item to item and wrap at 37: item 12 gets 36, 0 and 1.
        for (int k = 0; k < 3; ++k) e.装备技能属性.push_back({(i * 3 + k) % 37, 1 + k});
        // Six items go to each of the five bags; items 0 to 4, the ones marked as worn, are the
        // first pushed into bags 0 to 4.
        r.装备栏(i % 5).push_back(e);
    }
    // Position 0 in each bag agrees with the worn flag set on items 0 to 4 above; change the two
    // together.
    for (int s = 0; s < 5; ++s) r.已装备[s] = 0;
    return r;
}

// The record is built once, outside the timed loop; the output string is made and freed inside it,
// so its allocation counts towards the time.
void BM_EncodeSave(benchmark::State& state) {
    const game::基础 r = fullRecord();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = game::encodeSave(r);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["file_bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_EncodeSave)->Unit(benchmark::kMicrosecond);

// Encodes once before timing, then decodes the same bytes in each iteration, so both benchmarks
// report the same record.
void BM_DecodeSaveWithValidation(benchmark::State& state) {
    const std::string bytes = game::encodeSave(fullRecord());
    for (auto _ : state) {
        std::string error;
        auto r = game::decodeSave(bytes, &error);
        if (!r) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.counters["file_bytes"] = double(bytes.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeSaveWithValidation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
