// The settings panel on the real main scene: each control changes its setting at once, the players and
// the frame rate follow, and everything is as it was after a restart.
#include "shell/settings.h"

#include <filesystem>
#include <fstream>

#include "battle/number_format.h"
#include "platform/audio.h"
#include "platform/storage.h"
#include "shell/display_settings.h"
#include "shell_fixture.h"
#include "state/game_config.h"
#include "state/save_codec.h"
#include "state/save_generations.h"

namespace shelltest {
namespace {

constexpr const char* kCard = "背景/设置/面板/";

class Settings : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        skipTutorial();
        if (shown("背景/离线奖励")) click("背景/离线奖励/面板/关闭按钮");
    }
    void openPanel() {
        click("背景/载入设置面板");
        ASSERT_TRUE(shown("背景/设置"));
    }
    void closePanel() {
        click(std::string(kCard) + "关闭按钮");
        EXPECT_EQ(found("设置"), 0);
    }
    plat::Toggle& toggleAt(const std::string& row, const std::string& name) {
        return *node(kCard + row + "/" + name)->toggle();
    }
    void flip(const std::string& row, const std::string& name, bool on) {
        toggle(kCard + row + "/" + name, on);
    }
};

TEST_F(Settings, AFreshGameShowsSoundOnAtHalfVolumeAndEverySwitchOff) {
    openPanel();
    EXPECT_TRUE(toggleAt("背景音乐选中框行", "背景音乐选中框").isOn());
    EXPECT_TRUE(toggleAt("背景音效选中框行", "背景音效选中框").isOn());
    for (const char* t : {"低损耗模式选中框", "过关提示选中框", "自动升级选中框", "自动使用疾风丹选中框"})
        EXPECT_FALSE(toggleAt(std::string(t) + "行", t).isOn()) << t;
    EXPECT_FLOAT_EQ(node(std::string(kCard) + "背景音乐选中框行/背景音乐滑动条")->slider()->value(), 0.5f);
    EXPECT_EQ(node(std::string(kCard) + "背景音乐选中框行/图片")->image()->sprite(), "UI/setting_icon_sound");
    EXPECT_EQ(node(std::string(kCard) + "背景音效选中框行/图片")->image()->sprite(), "UI/setting_icon_bgm");
    // Showing the stored state writes nothing: the automation keys are still missing.
    EXPECT_FALSE(engine_->settings().has("自动升级攻速"));
    EXPECT_FALSE(engine_->settings().has("自动使用疾风丹"));
}

TEST_F(Settings, EachControlChangesItsSettingAtOnce) {
    openPanel();
    plat::Audio& audio = engine_->audio();
    flip("背景音乐选中框行", "背景音乐选中框", false);
    EXPECT_FALSE(r().背景音乐是否开启);
    EXPECT_TRUE(audio.music().mute);
    EXPECT_EQ(node(std::string(kCard) + "背景音乐选中框行/图片")->image()->sprite(),
              "UI/setting_icon_sound_mute");
    flip("背景音效选中框行", "背景音效选中框", false);
    EXPECT_FALSE(r().背景音效是否开启);
    EXPECT_TRUE(audio.effects().mute);
    EXPECT_EQ(node(std::string(kCard) + "背景音效选中框行/图片")->image()->sprite(),
              "UI/setting_icon_bgm_mute");
    flip("背景音效选中框行", "背景音效选中框", true);
    EXPECT_FALSE(audio.effects().mute);

    slider(std::string(kCard) + "背景音乐选中框行/背景音乐滑动条", 0.25);
    EXPECT_DOUBLE_EQ(r().背景音乐大小, 0.25);
    EXPECT_FLOAT_EQ(audio.music().volume, 0.25f);
    slider(std::string(kCard) + "背景音效选中框行/背景音效滑动条", 0.75);
    EXPECT_DOUBLE_EQ(r().背景音效大小, 0.75);
    EXPECT_FLOAT_EQ(audio.effects().volume, 0.75f);

    flip("过关提示选中框行", "过关提示选中框", true);
    EXPECT_TRUE(r().过关提示关闭);
    flip("自动升级选中框行", "自动升级选中框", true);
    EXPECT_EQ(engine_->settings().get("自动升级攻速", -1), 1);
    flip("自动使用疾风丹选中框行", "自动使用疾风丹选中框", true);
    EXPECT_EQ(engine_->settings().get("自动使用疾风丹", -1), 1);
    flip("自动使用疾风丹选中框行", "自动使用疾风丹选中框", false);
    EXPECT_EQ(engine_->settings().get("自动使用疾风丹", -1), 0);
}

TEST_F(Settings, LowPowerModeThinsTheFramesAndFollowsTheRecord) {
    EXPECT_EQ(engine_->loop().targetFps(), game::k正常帧率);
    openPanel();
    flip("低损耗模式选中框行", "低损耗模式选中框", true);
    EXPECT_TRUE(r().低损耗模式);
    EXPECT_EQ(engine_->loop().targetFps(), game::k低损耗帧率);
    // Fixed steps keep their pace; frames thin out to a quarter.
    const int64_t steps0 = engine_->loop().steps(), frames0 = engine_->loop().frames();
    ok({{"op", "advance"}, {"seconds", 2}});
    EXPECT_EQ(engine_->loop().steps() - steps0, 100);
    EXPECT_EQ(engine_->loop().frames() - frames0, 2 * game::k低损耗帧率);
    flip("低损耗模式选中框行", "低损耗模式选中框", false);
    EXPECT_EQ(engine_->loop().targetFps(), game::k正常帧率);
    closePanel();
    // A record replaced from outside the panel (a cloud download) brings its own switch.
    set("低损耗模式", true);
    step();
    EXPECT_EQ(engine_->loop().targetFps(), game::k低损耗帧率);
}

TEST_F(Settings, TheNumberNotationChangesTheBattleScreensNumbersAndLivesOutsideTheSave) {
    // Figures that stand still: nobody on the battle line hits the boss.
    for (auto& h : r().角色) h.是否上阵 = false;
    r().金币 = 123456789;
    r().钻石 = 12345;
    r().BOSS当前血量 = 5e7;
    r().BOSS最大血量 = 1.23e8;
    const std::vector<std::string> paths = {"背景/zhandou/jinbibiaoqian", "背景/zhandou/钻石显示文本",
                                            "背景/zhandou/血量显示", "背景/金币文本", "背景/BOSS血量文本"};
    auto texts = [&] {
        ok({{"op", "advance"}, {"seconds", 1}});  // past the battle's and the main screen's redraws
        std::vector<std::string> out;
        for (const auto& p : paths) out.push_back(text(p));
        return out;
    };
    const std::vector<std::string> standard = texts();
    EXPECT_EQ(standard, (std::vector<std::string>{"1.2346亿", "12345", "5000.0000万 / 1.2300亿",
                                                  "金币:1.23亿", "5000.00万/1.23亿"}));
    const std::string button = std::string(kCard) + "数字记法行/数字记法";
    openPanel();
    EXPECT_EQ(text(button + "/文本"), "标准 1.2346亿");
    click(button);
    EXPECT_EQ(text(button + "/文本"), "简洁 1.23亿");
    EXPECT_EQ(texts(), (std::vector<std::string>{"1.23亿", "1.23万", "0.50亿 / 1.23亿", "金币:1.23亿",
                                                 "0.50亿/1.23亿"}));
    click(button);
    EXPECT_EQ(text(button + "/文本"), "科学 1.23e8");
    EXPECT_EQ(texts(), (std::vector<std::string>{"1.23e8", "1.23e4", "0.50e8 / 1.23e8", "金币:1.23e8",
                                                 "0.50e8/1.23e8"}));
    EXPECT_EQ(engine_->settings().get(game::k数字记法), 2);

    // Kept across a restart, by the settings store and not by the record.
    restart();
    for (auto& h : r().角色) h.是否上阵 = false;
    r().金币 = 123456789;
    EXPECT_EQ(texts()[0], "1.23e8");
    EXPECT_EQ(send({{"op", "record"}})["record"].get<std::string>().find("记法"), std::string::npos);
    openPanel();
    click(button);
    EXPECT_EQ(text(button + "/文本"), "标准 1.2346亿");
    r().钻石 = 12345;
    r().BOSS当前血量 = 5e7;
    r().BOSS最大血量 = 1.23e8;
    EXPECT_EQ(texts(), standard) << "the default form reads exactly as before";
}

TEST_F(Settings, TheTextSizeStepsThroughItsThreeSizesAndBack) {
    openPanel();
    const std::string button = std::string(kCard) + "文字大小行/文字大小";
    EXPECT_EQ(text(button + "/文本"), "标准");
    EXPECT_EQ(game::文字缩放百分比(engine_->settings()), 100);
    const std::pair<const char*, int> steps[] = {{"较大", 115}, {"特大", 130}, {"标准", 100}};
    for (const auto& [caption, percent] : steps) {
        click(button);
        EXPECT_EQ(text(button + "/文本"), caption);
        EXPECT_EQ(game::文字缩放百分比(engine_->settings()), percent);
    }
    // A value the store should never hold reads as the designed size.
    engine_->settings().set(game::k文字大小, 7);
    EXPECT_EQ(game::文字缩放百分比(engine_->settings()), 100);
}

TEST_F(Settings, EverythingIsAsItWasAfterARestart) {
    openPanel();
    flip("背景音乐选中框行", "背景音乐选中框", false);
    slider(std::string(kCard) + "背景音效选中框行/背景音效滑动条", 0.3);
    flip("低损耗模式选中框行", "低损耗模式选中框", true);
    flip("过关提示选中框行", "过关提示选中框", true);
    flip("自动升级选中框行", "自动升级选中框", true);
    closePanel();

    restart();
    EXPECT_EQ(engine_->loop().targetFps(), game::k低损耗帧率);
    EXPECT_TRUE(engine_->audio().music().mute);
    EXPECT_FLOAT_EQ(engine_->audio().effects().volume, 0.3f);
    if (shown("背景/离线奖励")) click("背景/离线奖励/面板/关闭按钮");
    openPanel();
    EXPECT_FALSE(toggleAt("背景音乐选中框行", "背景音乐选中框").isOn());
    EXPECT_EQ(node(std::string(kCard) + "背景音乐选中框行/图片")->image()->sprite(),
              "UI/setting_icon_sound_mute");
    EXPECT_TRUE(toggleAt("背景音效选中框行", "背景音效选中框").isOn());
    EXPECT_FLOAT_EQ(node(std::string(kCard) + "背景音效选中框行/背景音效滑动条")->slider()->value(), 0.3f);
    EXPECT_TRUE(toggleAt("低损耗模式选中框行", "低损耗模式选中框").isOn());
    EXPECT_TRUE(toggleAt("过关提示选中框行", "过关提示选中框").isOn());
    EXPECT_TRUE(toggleAt("自动升级选中框行", "自动升级选中框").isOn());
    EXPECT_FALSE(toggleAt("自动使用疾风丹选中框行", "自动使用疾风丹选中框").isOn());
}

TEST_F(Settings, StageClearSwitchKeepsTheRewardPanelShut) {
    // One tap kills a boss of one health point: the panel opens, unless the switch is on.
    for (bool off : {false, true}) {
        SCOPED_TRACE(off);
        set("过关提示关闭", off);
        set("BOSS当前血量", 1.0);
        step(10);
        click("背景/zhandou/dianji");
        EXPECT_EQ(shown("背景/功能性提示"), !off);
        if (!off) {
            EXPECT_EQ(text("背景/功能性提示/面板/文本标题"), "恭喜过关");
            click("背景/功能性提示/面板/退出");
        }
    }
}

TEST_F(Settings, CloudSaveAndGiftCodesOpenFromThePanel) {
    openPanel();
    click(std::string(kCard) + "打开云存档");
    EXPECT_EQ(found("设置"), 0);
    EXPECT_TRUE(shown("背景/cundang/面板"));
    click("背景/载入设置面板");
    click(std::string(kCard) + "打开礼包码");
    EXPECT_EQ(found("设置"), 0);
    EXPECT_EQ(found("CDKudp"), 1);
}

// Earlier saves, one per minute of play here, listed newest first behind the settings panel; restoring one
// asks first, keeps the current progress as a generation of its own and reloads the game on the
// restored record.
TEST_F(Settings, EarlierSavesAreListedAndOneIsRestoredAfterAsking) {
    struct Interval {
        int saved = game::GameConfig::current().saveGenerationMinutes;
        Interval() { game::GameConfig::current().saveGenerationMinutes = 1; }
        ~Interval() { game::GameConfig::current().saveGenerationMinutes = saved; }
    } oneMinute;
    for (int diamonds : {100, 200, 300}) {
        set("钻石", diamonds);
        step(50 * 62);  // the first autosave a minute after the last generation takes the next
    }
    set("钻石", 999);
    openPanel();
    click(std::string(kCard) + "打开存档备份");
    EXPECT_EQ(found("设置"), 0);
    ASSERT_TRUE(shown("背景/存档备份"));
    const std::string list = "背景/存档备份/面板/";
    // The new game's own save, then one per minute.
    const char* rows[] = {"2026年12月18日 00:33  第1关", "2026年12月18日 00:32  第1关",
                          "2026年12月18日 00:31  第1关", "2026年12月18日 00:30  第1关"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(shown(list + "存档备份" + std::to_string(i)));
        EXPECT_EQ(text(list + "存档备份" + std::to_string(i) + "/时间"), rows[i]);
    }
    EXPECT_FALSE(shown(list + "存档备份4"));
    EXPECT_FALSE(shown(list + "无备份"));

    // Asking first: cancelling changes nothing.
    click(list + "存档备份1/恢复");
    ASSERT_TRUE(shown("背景/存档备份/恢复确认"));
    const std::string question = text("背景/存档备份/恢复确认/对话框/说明");
    EXPECT_NE(question.find("2026年12月18日 00:32"), std::string::npos) << question;
    EXPECT_NE(question.find("当前进度会先另存为一份存档备份"), std::string::npos) << question;
    click("背景/存档备份/恢复确认/对话框/取消");
    EXPECT_FALSE(shown("背景/存档备份/恢复确认"));
    EXPECT_EQ(r().钻石, 999);

    click(list + "存档备份1/恢复");
    click("背景/存档备份/恢复确认/对话框/确定恢复");
    step(2);
    EXPECT_EQ(r().钻石, 200);
    EXPECT_FALSE(shown("背景/存档备份")) << "the main scene was loaded again";
    EXPECT_EQ(tip(), "已恢复到2026年12月18日 00:32的存档。");
    std::string why;
    auto saved = game::decodeSave(*plat::Storage(dir_).read("Save.data"), &why);
    ASSERT_TRUE(saved) << why;
    EXPECT_EQ(saved->钻石, 200);

    // The progress it replaced is the newest generation now, so the step can be undone.
    click("背景/载入设置面板");
    click(std::string(kCard) + "打开存档备份");
    click(list + "存档备份0/恢复");
    click("背景/存档备份/恢复确认/对话框/确定恢复");
    step(2);
    EXPECT_EQ(r().钻石, 999);
}

TEST_F(Settings, ADamagedEarlierSaveCannotBeChosenAndAnEmptyListSaysSo) {
    const std::string list = "背景/存档备份/面板/";
    auto reopen = [&] {
        if (shown("背景/存档备份")) click(list + "关闭按钮");
        click("背景/载入设置面板");
        click(std::string(kCard) + "打开存档备份");
    };
    // The new game kept its first save.
    auto all = game::SaveGenerations(engine_->storage()).list();
    ASSERT_EQ(all.size(), 1u);
    const std::string file = dir_ + "/generations/" + all[0].name;
    reopen();
    EXPECT_EQ(text(list + "存档备份0/时间"), "2026年12月18日 00:30  第1关");
    EXPECT_TRUE(node(list + "存档备份0/恢复")->button()->interactable());

    std::ofstream(file, std::ios::binary) << "damaged";
    reopen();
    EXPECT_EQ(text(list + "存档备份0/时间"), "2026年12月18日 00:30  （已损坏）");
    EXPECT_FALSE(node(list + "存档备份0/恢复")->button()->interactable());

    std::filesystem::remove(file);
    reopen();
    EXPECT_TRUE(shown(list + "无备份"));
    EXPECT_FALSE(shown(list + "存档备份0"));
}

// A game that keeps more earlier saves than a page of the panel holds pages through them: a later page's
// rows stand where the first page's stand, each row still named by its generation's place in the list.
TEST_F(Settings, EarlierSavesBeyondAPageAreReachedByPaging) {
    struct Kept {
        game::GameConfig& c = game::GameConfig::current();
        int generations = c.saveGenerations, minutes = c.saveGenerationMinutes;
        Kept() { c.saveGenerations = 12, c.saveGenerationMinutes = 1; }
        ~Kept() { c.saveGenerations = generations, c.saveGenerationMinutes = minutes; }
    } twelve;
    for (int minute = 0; minute < 10; ++minute) step(50 * 62);
    ASSERT_EQ(game::SaveGenerations(engine_->storage()).list().size(), 11u);
    openPanel();
    click(std::string(kCard) + "打开存档备份");
    const std::string list = "背景/存档备份/面板/";
    auto row = [&](int i) { return list + "存档备份" + std::to_string(i); };
    auto interactable = [&](const char* b) { return node(list + b)->button()->interactable(); };

    for (int i = 0; i < 11; ++i) EXPECT_EQ(shown(row(i)), i < 8) << i;
    ASSERT_TRUE(shown(list + "更早按钮"));
    EXPECT_TRUE(interactable("更早按钮"));
    EXPECT_FALSE(interactable("较新按钮"));

    click(list + "更早按钮");
    for (int i = 0; i < 11; ++i) EXPECT_EQ(shown(row(i)), i >= 8) << i;
    EXPECT_EQ(node(row(8))->rect().y, node(row(0))->rect().y);
    EXPECT_EQ(text(row(10) + "/时间"), "2026年12月18日 00:30  第1关") << "the oldest, the new game's own";
    EXPECT_FALSE(interactable("更早按钮"));
    click(row(10) + "/恢复");
    EXPECT_NE(text("背景/存档备份/恢复确认/对话框/说明").find("00:30"), std::string::npos);
    click("背景/存档备份/恢复确认/对话框/取消");

    click(list + "较新按钮");
    for (int i = 0; i < 11; ++i) EXPECT_EQ(shown(row(i)), i < 8) << i;
}

}  // namespace
}  // namespace shelltest
