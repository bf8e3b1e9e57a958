#include "battle/damage_panel.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "battle/number_format.h"
#include "battle/short_text.h"
#include "battle/zhandou.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"

namespace game {

namespace {
constexpr float k行高 = 46;  // one line of the list at its font size, raised to the smallest text size
}

void shanghaijisuan::注册模板(plat::Engine& engine) {
    namespace ui = plat::ui;
    engine.registerTemplate(k模板, [](plat::Node& parent) -> plat::Node& {
        // A dialog over a shade, so it never lies over part of a widget of the battle below.
        plat::Node& root = ui::modal(parent, "shanghaijisuan");
        // Tall enough for a line per hero of a full roster (20) and a few released since the last clearing,
        // at the smallest text size's line height.
        constexpr float x = 40, y = 180;
        ui::panel(root, "底板", {x, y, 1000, 1400}, {16, 20, 38, 240});
        ui::label(root, "标题", {x, y + 20, 1000, 70}, "伤害统计", 44, ui::palette::kGold);
        ui::panel(root, "内框", {x + 30, y + 110, 940, 1140}, ui::palette::kPanelLight);
        plat::Node& body = ui::label(root, "伤害文本", {x + 60, y + 130, 880, k行高}, "", 30,
                                     ui::palette::kText, plat::Align::Left);
        auto& panel = root.addComponent<shanghaijisuan>();
        panel.伤害文本 = body.text();
        ui::button(
            root, "清空伤害", {x + 100, y + 1270, 360, 110}, "清空", [&panel] { panel.清空伤害(); },
            ui::palette::kButtonAlt, 36);
        ui::button(
            root, "关闭面板", {x + 540, y + 1270, 360, 110}, "关闭", [&panel] { panel.关闭面板(); },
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
    // Every step of an open panel: the row count is taken once, as each size() divides.
    const size_t n = rows.size();
    // The exchange sort swaps nothing in a tally already in order (largest first, no NaN), so only an
    // out-of-order tally needs it.
    bool ordered = true;
    for (size_t i = 1; i < n && ordered; ++i) ordered = rows[i].伤害 <= rows[i - 1].伤害;
    if (!ordered)
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                if (rows[j].伤害 > rows[i].伤害) std::swap(rows[i], rows[j]);

    const float seconds = zhandou::每秒伤害;
    const bool resized = !已显示过_ || 已显示_.size() != n;
    名单变了_ = 名单变了_ || resized;
    if (resized) 已显示_.resize(n);
    行* shown = 已显示_.data();
    for (const 伤害计算& row : rows) {
        if (!同文(shown->名字, row.名字)) [[unlikely]] {
            shown->名字 = row.名字;
            shown->每秒 = {};
            名单变了_ = true;
        }
        // Right after clearing no second has been counted yet: show 0 rather than a division by zero.
        shown->值 = seconds == 0 ? 0.0 : row.伤害 / seconds;
        ++shown;
    }
    if (resized) {
        // The list reads from the top of its frame: the text block is as tall as its lines.
        plat::Rect r = 伤害文本->node().rect();
        r.h = std::max<float>(k行高, k行高 * float(已显示_.size()));
        伤害文本->node().setRect(r);
    }
    已显示过_ = true;
    if (engine().tracking()) {
        显示文本();
    } else {
        if (!绑定_) 伤害文本->setBuilder([this] { 显示文本(); });
        绑定_ = true;
        伤害文本->setStale(true);
    }
}

void shanghaijisuan::显示文本() {
    if (!伤害文本) return;
    伤害文本->setStale(false);
    bool changed = 名单变了_;
    名单变了_ = false;
    for (行& shown : 已显示_) {
        shown.每秒.转换(shown.值, 4);
        changed = changed || shown.每秒.变了();
    }
    if (!changed) return;
    // Every line is name, label, figure, unit: measured first, then copied into place in one text.
    static constexpr std::string_view k标签 = "每秒伤害:", k单位 = "伤害\n";
    size_t size = 0;
    for (const 行& shown : 已显示_) size += shown.名字.size() + shown.每秒.文本().size();
    size += 已显示_.size() * (k标签.size() + k单位.size());
    std::string text(size, '\0');
    char* at = text.data();
    auto put = [&at](std::string_view piece) {
        std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    };
    for (const 行& shown : 已显示_) {
        put(shown.名字);
        put(k标签);
        put(shown.每秒.文本());
        put(k单位);
    }
    伤害文本->setText(std::move(text));
}

void shanghaijisuan::清空伤害() {
    zhandou::每秒伤害 = 0;
    if (zhandou::instance) zhandou::instance->伤害计算.clear();
}

void shanghaijisuan::关闭面板() {
    node().destroy();
}

}  // namespace game
