#include "battle/damage_panel.h"

#include <utility>

#include "battle/number_format.h"
#include "battle/zhandou.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"

namespace game {

namespace {

bool 相同(const std::vector<game::伤害计算>& a, const std::vector<game::伤害计算>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].伤害 != b[i].伤害 || a[i].名字 != b[i].名字) return false;
    return true;
}

}  // namespace

void shanghaijisuan::注册模板(plat::Engine& engine) {
    namespace ui = plat::ui;
    engine.registerTemplate(k模板, [](plat::Node& parent) -> plat::Node& {
        plat::Node& root = ui::panel(parent, "shanghaijisuan", {40, 330, 1000, 1080}, {16, 20, 38, 240});
        ui::label(root, "标题", {0, 20, 1000, 70}, "伤害统计", 44, ui::palette::kGold);
        ui::panel(root, "内框", {30, 110, 940, 820}, ui::palette::kPanelLight);
        plat::Node& body =
            ui::label(root, "伤害文本", {60, 130, 880, 780}, "", 30, ui::palette::kText, plat::Align::Left);
        auto& panel = root.addComponent<shanghaijisuan>();
        panel.伤害文本 = body.text();
        ui::button(
            root, "清空伤害", {100, 960, 360, 90}, "清空", [&panel] { panel.清空伤害(); },
            ui::palette::kButtonAlt, 36);
        ui::button(
            root, "关闭面板", {540, 960, 360, 90}, "关闭", [&panel] { panel.关闭面板(); },
            ui::palette::kDanger, 36);
        return root;
    });
}

void shanghaijisuan::fixedUpdate() {
    if (时间 >= 1)
        时间 = 0;
    else
        时间 += 0.02f;
    刷新伤害();
}

void shanghaijisuan::刷新伤害() {
    zhandou* z = zhandou::instance;
    if (!z || !伤害文本) return;
    auto& rows = z->伤害计算;
    // The exchange sort leaves a sorted tally as it is, so an unchanged tally needs neither the sort nor
    // a new text.
    if (已显示过_ && 已显示秒数_ == zhandou::每秒伤害 && 相同(rows, 已显示_)) return;
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j)
            if (rows[j].伤害 > rows[i].伤害) std::swap(rows[i], rows[j]);
    const float seconds = zhandou::每秒伤害;
    std::string text;
    for (const auto& row : rows) {
        text += row.名字;
        text += "每秒伤害:";
        // Right after clearing no second has been counted yet: show 0 rather than a division by zero.
        text += 数值转换(seconds == 0 ? 0.0 : row.伤害 / seconds, 4);
        text += "伤害\n";
    }
    伤害文本->setText(std::move(text));
    已显示_ = rows;
    已显示秒数_ = seconds;
    已显示过_ = true;
}

void shanghaijisuan::清空伤害() {
    zhandou::每秒伤害 = 0;
    if (zhandou::instance) zhandou::instance->伤害计算.clear();
}

void shanghaijisuan::关闭面板() {
    node().destroy();
}

}  // namespace game
