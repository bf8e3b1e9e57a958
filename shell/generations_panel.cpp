/*
 * Builds the list of earlier saves with its confirmation dialog, and restores the one chosen. The
 * template creates all the rows once, hidden; 刷新 then rereads the storage, fills the rows in use
 * and shows those of the current page. 选择 notes a row's index in 选中_ and opens the dialog, from
 * which 确定恢复 restores that entry and loads the main scene, or 取消 drops the choice. Row, list entry
 * and 选中_ share one index across pages.
 */
#include "shell/generations_panel.h"

#include <algorithm>
#include <cstdio>

#include "battle/tip_text.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "shell/scenes.h"
#include "state/save_codec.h"
#include "state/savs.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;

constexpr plat::Color kRow = ui::palette::kPanelLight;
constexpr float kFirstRow = 230;
constexpr float kRowStep = 150;  // a fingertip's row and a finger's gap, on a 9:16 phone too
// Rows a page holds: a 9:16 canvas has room for eight at that pitch, and a game may keep up to twelve.
constexpr int kRowsPerPage = 8;
// 230 + 8 * 150 = 1430; the buttons, 110 high, end at 1540, inside the card's 1560.
constexpr float kPageButtonsY = kFirstRow + kRowsPerPage * kRowStep;

// The template names the rows with this and 刷新 finds them by it, so both must keep using it.
std::string 行名(int i) {
    return "存档备份" + std::to_string(i);
}

}  // namespace

void 存档备份::注册模板(plat::Engine& engine) {
    engine.registerTemplate(k模板, [](plat::Node& parent) -> plat::Node& {
        plat::Node& root = ui::modal(parent, "存档备份");
        // The button handlers below hold a reference to this component, so it has to live as long
        // as they do.
        存档备份& p = root.addComponent<存档备份>();
        plat::Node& card = ui::panel(root, "面板", {80, 180, 920, 1560}, ui::palette::kPanel);
        p.卡片_ = &card;
        ui::panel(card, "标题栏", {0, 0, 920, 110}, ui::palette::kPanelLight);
        ui::label(card, "标题", {0, 10, 920, 90}, "存档备份", 50, ui::palette::kGold);
        ui::button(
            card, "关闭按钮", {780, 22, 120, 66}, "关闭", [&p] { p.关闭按钮(); }, ui::palette::kDanger, 30);
        ui::label(card, "说明", {40, 130, 840, 80}, "游戏每隔一段时间留下一份存档，可回到较早的进度。", 30,
                  ui::palette::kTextDim, Align::Center);
        for (int i = 0; i < k最多行数; ++i) {
            // A later page's rows stand where the first page's do; their names stay the generation's index.
            plat::Node& row = ui::panel(card, 行名(i),
                                        {40, kFirstRow + float(i % kRowsPerPage) * kRowStep, 840, 110}, kRow);
            ui::label(row, "时间", {24, 0, 560, 88}, "", 32, ui::palette::kText, Align::Left);
            ui::button(
                row, "恢复", {640, 0, 200, 110}, "恢复", [&p, i] { p.选择(i); }, ui::palette::kButtonAlt, 30);
            row.setActive(false);
        }
        ui::button(
            card, "较新按钮", {60, kPageButtonsY, 360, 110}, "较新的备份", [&p] { p.翻页(-1); },
            ui::palette::kButtonAlt, 30)
            .setActive(false);
        ui::button(
            card, "更早按钮", {500, kPageButtonsY, 360, 110}, "更早的备份", [&p] { p.翻页(1); },
            ui::palette::kButtonAlt, 30)
            .setActive(false);
        // Takes the first row's place; 刷新 shows it when the list is empty.
        ui::label(card, "无备份", {40, kFirstRow, 840, 88}, "暂无存档备份，游戏进行一段时间后会自动留存。",
                  30, ui::palette::kTextDim, Align::Center)
            .setActive(false);

        // Added to the root after the card, so that it lies over the list.
        plat::Node& confirm = ui::modal(root, "恢复确认");
        plat::Node& dialog = ui::panel(confirm, "对话框", {120, 660, 840, 600}, ui::palette::kPanelLight);
        ui::label(dialog, "标题", {0, 30, 840, 80}, "恢复存档", 46, ui::palette::kGold);
        ui::label(dialog, "说明", {40, 120, 760, 280}, "", 32, ui::palette::kText, Align::Center);
        ui::button(
            dialog, "确定恢复", {60, 440, 330, 120}, "确定恢复", [&p] { p.确定恢复(); }, ui::palette::kButton,
            38);
        ui::button(
            dialog, "取消", {450, 440, 330, 120}, "取消", [&p] { p.取消(); }, ui::palette::kDanger, 38);
        confirm.setActive(false);
        p.确认_ = plat::NodeRef(&confirm);
        return root;
    });
}

void 存档备份::start() {
    刷新();
}

void 存档备份::刷新() {
    plat::Node* card = 卡片_;
    if (!card) return;
    列表_ = SaveGenerations(engine().storage()).list();
    // There are no rows beyond k最多行数 to show further entries in.
    if (列表_.size() > size_t(k最多行数)) 列表_.resize(k最多行数);
    // Rounded up: 8 saves make 1 page and 9 make 2. An empty list still counts as one page, which
    // keeps the upper bound of the clamp below from falling under 0.
    const int pages = std::max(1, (int(列表_.size()) + kRowsPerPage - 1) / kRowsPerPage);
    // The list may have shrunk since the last call, and 翻页 changes 页_ without checking it, so the
    // page is brought into range here.
    页_ = std::clamp(页_, 0, pages - 1);
    for (int i = 0; i < k最多行数; ++i) {
        plat::Node* row = card->find(行名(i));
        if (!row) continue;
        const bool used = i < int(列表_.size());
        row->setActive(used && i / kRowsPerPage == 页_);
        // Rows on the other page are still filled, so each refresh, page turns included, reads and
        // decodes every listed save.
        if (!used) continue;
        // The stage tells generations apart at a glance; a damaged one is listed but cannot be chosen.
        SaveGeneration& g = 列表_[size_t(i)];
        std::string line = 备份时间文本(g.taken);
        std::string why;
        auto bytes = SaveGenerations(engine().storage()).read(g, &why);
        // Null when the file cannot be read as well as when its bytes do not decode; both show as
        // damaged and disable the button.
        auto r = bytes ? decodeSave(*bytes, &why) : nullptr;
        line += r ? "  第" + std::to_string(r->关卡) + "关" : "  （已损坏）";
        row->find("时间")->text()->setText(line);
        row->find("恢复")->button()->setInteractable(r != nullptr);
    }
    card->find("无备份")->setActive(列表_.empty());
    plat::Node* newer = card->find("较新按钮");
    plat::Node* older = card->find("更早按钮");
    newer->setActive(pages > 1);
    older->setActive(pages > 1);
    newer->button()->setInteractable(页_ > 0);
    older->button()->setInteractable(页_ < pages - 1);
}

void 存档备份::翻页(int by) {
    页_ += by;
    刷新();
}

void 存档备份::选择(int i) {
    // The index counts through the whole list, not the page: the first row of the second page is
    // 8.
    if (i < 0 || i >= int(列表_.size())) return;
    plat::Node* confirm = 确认_.get();
    if (!confirm) return;
    选中_ = i;
    confirm->find("对话框/说明")
        ->text()
        ->setText("道友确定要回到" + 备份时间文本(列表_[size_t(i)].taken) +
                  "的存档吗？\n此后的进度将被替换；当前进度会先另存为一份存档备份，可随时再恢复回来。\n确定后"
                  "游戏将重新载入。");
    confirm->setActive(true);
}

void 存档备份::确定恢复() {
    // -1 means nothing is chosen.
    if (选中_ < 0 || 选中_ >= int(列表_.size())) return;
    // A copy, because 刷新 in the failure branch replaces 列表_.
    const SaveGeneration g = 列表_[size_t(选中_)];
    std::string why;
    if (!恢复存档备份(engine(), g, &why)) {
        plat::log().error("restoring the save generation {} failed: {}", g.name, why);
        // The choice is cleared before the list is read again, since the same index could then
        // mean another save.
        取消();
        刷新();
        if (TXTwenben::instance)
            TXTwenben::instance->提示文本("恢复失败：这份存档备份无法读取或无法写入。", 3);
        return;
    }
    plat::log().info("restored the save generation {}", g.name);
    // Left in savs instead of being shown here, because the scene this panel belongs to is about
    // to be replaced.
    savs::待显示提示 = "已恢复到" + 备份时间文本(g.taken) + "的存档。";
    engine().loadScene(kMainScene);
}

void 存档备份::取消() {
    选中_ = -1;
    if (plat::Node* confirm = 确认_.get()) confirm->setActive(false);
}

void 存档备份::关闭按钮() {
    node().destroy();
}

}  // namespace game
