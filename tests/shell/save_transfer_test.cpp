// The save carried out as text and back: exported from one game and imported into a fresh data
// directory it is the same record and the same save file; a text cut, changed or holding no save is
// refused with its tip, and a cancelled comparison changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/storage.h"
#include "shell_fixture.h"
#include "state/record_json.h"
#include "state/save_codec.h"
#include "state/save_generations.h"
#include "state/save_text.h"
#include "state/savs.h"
#include "tests/app/game_process.h"

namespace {

using nlohmann::json;

const std::string kPanel = "背景/导出导入/";
const std::string kCard = kPanel + "面板/";
const std::string kCompare = kPanel + "存档对比/面板/";

json withoutPresence(json r) {
    r.erase("存档时间");
    return r;
}

// A record of some progress, whose heroes sit out so that nothing changes it while the test looks.
void makeProgress(const std::function<void(const std::string&, const json&)>& set, json heroes) {
    for (auto& h : heroes) h["是否上阵"] = false;
    heroes[0]["名字"] = "云游道人";
    set("角色", heroes);
    set("新手教程", 9);
    set("通关最大关卡数", 37);
    set("关卡", 36);
    set("周目", 2);
    set("金币", 123456789.0);
}

class RealGame {
  public:
    explicit RealGame(const std::string& dir) : game_(apptest::headlessArgs(dir)) { step(1); }
    json ok(const json& req) {
        json reply = game_.request(req);
        EXPECT_EQ(reply["ok"], true) << req.dump().substr(0, 300) << " → " << reply.dump().substr(0, 300);
        return reply;
    }
    void step(int n) { ok({{"op", "step"}, {"n", n}}); }
    void click(const std::string& path) {
        ok({{"op", "click"}, {"path", path}});
        step(1);
    }
    std::string text(const std::string& path) { return ok({{"op", "text"}, {"path", path}})["text"]; }
    void set(const std::string& field, const json& value) {
        ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    json record() { return json::parse(std::string(ok({{"op", "record"}})["record"])); }
    void openPanel() {
        if (ok({{"op", "find"}, {"name", "离线奖励"}})["paths"].size()) click("背景/离线奖励/面板/关闭按钮");
        click("背景/载入设置面板");
        click("背景/设置/面板/打开导出导入");
    }
    void quit() {
        ok({{"op", "quit"}});
        EXPECT_EQ(game_.wait(), 0) << game_.errorText();
    }

  private:
    apptest::GameProcess game_;
};

TEST(SaveTransfer, ExportedThenImportedIntoAFreshDataDirectoryIsTheSameRecord) {
    if (!std::filesystem::exists(IDLE_GAME_BIN)) GTEST_SKIP() << "idle-game is not built";
    apptest::TempDir first, second;
    std::string exported;
    json original;
    {
        RealGame a(first.path);
        makeProgress([&](const std::string& f, const json& v) { a.set(f, v); }, a.record()["角色"]);
        a.step(1);
        a.openPanel();
        exported = a.text(kCard + "导出文本");
        original = a.record();
        a.quit();
    }
    auto bytes = game::解码导出文本(exported);
    ASSERT_TRUE(bytes) << exported.substr(0, 80);
    // The text holds the save file's bytes of the record the game had then.
    std::string why;
    auto decoded = game::decodeSave(*bytes, &why);
    ASSERT_TRUE(decoded) << why;
    EXPECT_EQ(json::parse(game::saveJson(*decoded)), original);

    RealGame b(second.path);
    b.set("新手教程", 9);
    b.step(1);
    b.openPanel();
    b.ok({{"op", "input"}, {"path", kCard + "导入文本"}, {"text", exported}});
    b.click(kCard + "导入");
    EXPECT_EQ(b.text(kCompare + "最高关卡/左"), "1");
    EXPECT_EQ(b.text(kCompare + "最高关卡/右"), "37");
    EXPECT_EQ(b.text(kCompare + "周目/右"), "2");
    EXPECT_EQ(b.text(kCompare + "英雄/右"), "1名");
    b.click(kCompare + "确定替换");
    b.step(2);
    EXPECT_EQ(apptest::readFile(second.file("Save.data")), *bytes)
        << "the save file holds the exported bytes";
    EXPECT_EQ(withoutPresence(b.record()), withoutPresence(original));
    EXPECT_EQ(b.text("文本提示文本"), "存档已导入。原来的进度已留作存档备份，可在存档备份中恢复。");
    // The new game it replaced is among the earlier saves.
    bool newGameKept = false;
    for (const auto& g : game::SaveGenerations(second.path, 8, 30).list()) {
        auto kept = game::SaveGenerations(second.path, 8, 30).read(g);
        auto r = kept ? game::decodeSave(*kept, &why) : nullptr;
        if (r && r->通关最大关卡数 == 1) newGameKept = true;
    }
    EXPECT_TRUE(newGameKept);
    b.quit();
}

class Import : public shelltest::SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        makeProgress([&](const std::string& f, const json& v) { set(f, v); }, record()["角色"]);
        step();
        if (shown("背景/离线奖励")) click("背景/离线奖励/面板/关闭按钮");
        click("背景/载入设置面板");
        click("背景/设置/面板/打开导出导入");
        ASSERT_TRUE(shown("背景/导出导入"));
    }
    // What must stay as it is: the save file, the record and the earlier saves.
    struct Snapshot {
        std::string save;
        json record;
        size_t generations;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        // No autosave falls inside the look: the next is a whole interval away.
        if (game::savs::instance) game::savs::instance->存档速度 = 0;
        return {engine_->storage().read("Save.data").value_or(""), withoutPresence(record()),
                game::SaveGenerations(engine_->storage()).list().size()};
    }
    void importText(const std::string& t) {
        ok({{"op", "input"}, {"path", kCard + "导入文本"}, {"text", t}});
        click(kCard + "导入");
    }
    std::string noHero() {
        game::基础 r = *game::全局数据::数据;
        r.角色.clear();
        return game::encodeSave(r);
    }
    std::string otherSave() {
        game::基础 r = *game::全局数据::数据;
        r.通关最大关卡数 = 5;
        r.金币 = 10;
        return game::encodeSave(r);
    }
};

TEST_F(Import, ACutChangedOrEmptyTextIsRefusedWithItsTipAndChangesNothing) {
    const std::string good = game::编码导出文本(otherSave());
    std::string changed = good;
    changed[good.size() / 2] = changed[good.size() / 2] == 'A' ? 'B' : 'A';
    const std::string badSum =
        "存档文本不完整或已被改动，校验未通过，存档未作任何更改。请重新完整复制后再试。";
    const struct {
        const char* name;
        std::string text;
        std::string tip;
    } cases[] = {
        {"cut short while copying", good.substr(0, good.size() * 2 / 3), badSum},
        {"one character changed", changed, badSum},
        {"not a save text", "你好", "这不是本游戏导出的存档文本，存档未作任何更改。"},
        {"nothing pasted", "", "请先粘贴导出的存档文本。"},
        {"whole, but its record has no main hero", game::编码导出文本(noHero()),
         "这段文字里没有能读取的存档，存档未作任何更改。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before = snapshot();
        importText(c.text);
        EXPECT_EQ(text(kCard + "提示"), c.tip);
        EXPECT_EQ(tip(), c.tip);
        EXPECT_EQ(found("存档对比"), 0) << "no comparison for a refused text";
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(Import, CancellingTheComparisonChangesNothingAndItWarnsOfASaveBehind) {
    const Snapshot before = snapshot();
    importText(game::编码导出文本(otherSave()));
    ASSERT_TRUE(shown(kCompare));
    EXPECT_EQ(text(kCompare + "最高关卡/左"), "37");
    EXPECT_EQ(text(kCompare + "最高关卡/右"), "5");
    EXPECT_EQ(text(kCompare + "金币/右"), "10");
    EXPECT_EQ(text(kCompare + "警告"),
              "注意：导入的存档落后于本机存档（最高关卡更低），导入将覆盖本机的进度。");
    click(kCompare + "取消");
    EXPECT_EQ(found("存档对比"), 0);
    EXPECT_EQ(text(kCard + "提示"), "已取消导入，存档未作任何更改。");
    EXPECT_EQ(snapshot(), before);
    // The export field cannot be edited into something else.
    const std::string shown = text(kCard + "导出文本");
    ok({{"op", "input"}, {"path", kCard + "导出文本"}, {"text", "别的"}});
    step();
    EXPECT_EQ(text(kCard + "导出文本"), shown);
}

}  // namespace
