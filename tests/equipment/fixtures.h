#pragma once
// Shared set-up for the equipment tests: small item builders, a live record in a known state, and the
// whole main scene on a temporary data directory played through the headless driver.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "state/record.h"
#include "state/record_json.h"
#include "state/registries.h"
#include "tests/common/driver_scene.h"

namespace equiptest {

using nlohmann::json;

// An item of a slot with the given lines (type, value) and upkeep state.
inline game::装备 item(const char* name, int level, int quality, int enhance,
                       std::vector<game::装备属性> lines, int skill = -1, int skillLevel = 1) {
    game::装备 e;
    e.装备名称 = name;
    e.装备图标 = "wuqi/Sword_1";
    e.装备等级 = level;
    e.装备品质 = quality;
    e.装备强化等级 = enhance;
    e.装备属性 = std::move(lines);
    if (skill >= 0) e.装备技能属性.push_back({skill, skillLevel});
    return e;
}

// Tests that act on the live record start from a new game's record and a fresh set of registries.
class RecordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game::重置注册表();
        game::全局技能::技能初始化();
        game::全局数据::数据 = std::make_shared<game::基础>(game::新建记录(plat::DateTime{}));
    }
    game::基础& r() { return *game::全局数据::数据; }
};

// The main scene with the equipment screen and its pop-ups in reach.
class SceneTest : public drivertest::SceneFixture {
  protected:
    SceneTest() : SceneFixture("idle-equip") {}

    std::string tip() { return text("文本提示文本"); }

    // The screen, opened from the main screen's equipment tab. The tab opens from best stage 10; the
    // stage the test set is back once the screen is open.
    static constexpr const char* kScreen = "背景/zhuangbei";
    void openScreen() {
        const json best = record()["通关最大关卡数"];
        if (best.get<int>() < 10) set("通关最大关卡数", 10);
        toggle("背景/底部按钮/装备按钮");
        set("通关最大关卡数", best);
        step();
    }
    static std::string tab(const std::string& key) {
        return std::string(kScreen) + "/标签/" + key + "是否选中";
    }
    static std::string chestButton(int type) {
        return std::string(kScreen) + "/宝箱阴影/装备获取界面/宝箱" + std::to_string(type) + "/选择得宝箱" +
               std::to_string(type);
    }
    static std::string cell(int i) {
        return std::string(kScreen) + "/装备阴影/格子/内容/zhuangbei" + std::to_string(i);
    }
    static constexpr const char* kPopup = "背景/zhuangbeixianshi";
    static constexpr const char* kDetail = "背景/zhuangbeishuxingxianshi";
    static std::string detail(const std::string& name) { return std::string(kDetail) + "/面板/" + name; }
};

// An item as the save text writes it, for the driver's "set".
inline json itemJson(const game::装备& e) {
    game::基础 holder;
    holder.武器.push_back(e);
    return json::parse(game::recordJson(holder))["武器"][0];
}

}  // namespace equiptest
