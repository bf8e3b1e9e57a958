/*
 * Shows the stored absences in a fixed set of rows. The template creates all rows once, hidden and
 * empty, and start calls 刷新, which reads the log file and fills and shows as many rows as there
 * are entries. The rows are found again by name, so building and filling must both use 行名.
 */
#include "online/offline_log_panel.h"

#include <string>

#include "online/offline_report.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;

constexpr plat::Color kRow = ui::palette::kPanelLight;
constexpr float kFirstRow = 140;
// A row is 126 high, which leaves a gap of 12. The tenth starts at 140 + 9 * 138 = 1382 and ends
// at 1508, inside the card's 1560.
constexpr float kRowStep = 138;

std::string 行名(size_t i) {
    return "离线记录" + std::to_string(i);
}

}  // namespace

void 离线记录面板::注册模板(plat::Engine& engine) {
    engine.registerTemplate(k模板, [](plat::Node& parent) -> plat::Node& {
        plat::Node& root = ui::modal(parent, k根名);
        离线记录面板& p = root.addComponent<离线记录面板>();
        plat::Node& card = ui::panel(root, "面板", {80, 180, 920, 1560}, ui::palette::kPanel);
        p.卡片_ = &card;
        ui::panel(card, "标题栏", {0, 0, 920, 110}, ui::palette::kPanelLight);
        ui::label(card, "标题", {0, 10, 920, 90}, "离线记录", 50, ui::palette::kGold);
        ui::button(
            card, "关闭按钮", {780, 22, 120, 66}, "关闭", [&p] { p.关闭按钮(); }, ui::palette::kDanger, 30);
        for (size_t i = 0; i < k离线记录条数; ++i) {
            plat::Node& row = ui::panel(card, 行名(i), {40, kFirstRow + float(i) * kRowStep, 840, 126}, kRow);
            ui::label(row, "文本", {24, 0, 800, 126}, "", 30, ui::palette::kText, Align::Left);
            row.setActive(false);
        }
        // Takes the place of the first row; 刷新 shows it only when the log is empty, so the two
        // never overlap.
        ui::label(card, "无记录", {40, kFirstRow, 840, 126}, "还没有离线记录，下线修炼一段时间再来看看吧。",
                  30, ui::palette::kTextDim, Align::Center)
            .setActive(false);
        return root;
    });
}

void 离线记录面板::start() {
    刷新();
}

void 离线记录面板::刷新() {
    plat::Node* card = 卡片_;
    if (!card) return;
    const auto log = 读取离线记录(engine().storage());
    for (size_t i = 0; i < k离线记录条数; ++i) {
        plat::Node* row = card->find(行名(i));
        if (!row) continue;
        // Sets both states, so a refresh with fewer entries hides the rows left over.
        row->setActive(i < log.size());
        if (i < log.size())
            if (plat::Node* t = row->find("文本"); t && t->text()) t->text()->setText(离线记录文字(log[i]));
    }
    if (plat::Node* none = card->find("无记录")) none->setActive(log.empty());
}

void 离线记录面板::关闭按钮() {
    node().destroy();
}

}  // namespace game
