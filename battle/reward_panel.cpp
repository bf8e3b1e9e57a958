#include "battle/reward_panel.h"

#include "battle/reincarnation.h"
#include "battle/zhandou.h"
#include "platform/node.h"
#include "platform/ui.h"

namespace game {

namespace ui = plat::ui;

功能性提示& 功能性提示::创建(plat::Node& parent, plat::Node& 画面) {
    plat::Node& shade = ui::modal(parent, "功能性提示");
    auto& p = shade.addComponent<功能性提示>();
    p.画面_ = &画面;
    plat::Node& box = ui::panel(shade, "面板", {90, 480, 900, 920}, ui::palette::kPanel);
    ui::panel(box, "标题栏", {0, 0, 900, 110}, ui::palette::kPanelLight);
    p.文本标题 = ui::label(box, "文本标题", {0, 10, 900, 90}, "", 48, ui::palette::kGold).text();
    p.文本组件 = ui::label(box, "文本组件", {50, 114, 800, 452}, "", 30, ui::palette::kText).text();

    // The three amounts, each in a cell under its name.
    struct Amount {
        const char* name;
        const char* caption;
        plat::Ref<plat::Text>* field;
    };
    const Amount amounts[] = {{"兽肉文本", "兽肉", &p.兽肉文本},
                              {"魂晶文本", "魂晶", &p.魂晶文本},
                              {"钻石文本", "钻石", &p.钻石文本}};
    float x = 60;
    for (const Amount& a : amounts) {
        plat::Node& cell =
            ui::panel(box, std::string(a.name) + "格", {x, 576, 240, 170}, ui::palette::kPanelLight);
        ui::label(cell, "名称", {0, 14, 240, 56}, a.caption, 32, ui::palette::kTextDim);
        *a.field = ui::label(cell, a.name, {0, 80, 240, 70}, "0", 44, ui::palette::kGold).text();
        x += 270;
    }

    plat::Node& confirm = ui::button(
        box, "确定轮回", {80, 780, 340, 100}, "确定轮回", [&p] { p.轮回(); }, ui::palette::kDanger, 36);
    p.确定轮回 = &confirm;
    confirm.setActive(false);
    p.退出按钮_ = &ui::button(
        box, "退出", {480, 780, 340, 100}, "确定", [&p] { p.退出(); }, ui::palette::kButton, 36);
    shade.setActive(false);
    return p;
}

void 功能性提示::提示(bool 是否, const std::string& 标题, const std::string& 提示文本,
                      const std::string& 兽肉, const std::string& 魂晶) {
    if (文本组件) 文本组件->setText(提示文本);
    if (文本标题) 文本标题->setText(标题);
    if (确定轮回) 确定轮回->setActive(是否);
    // Alone, the close button sits in the middle and acknowledges; beside the confirm, on the right, it
    // backs out of what the confirm would do.
    if (退出按钮_) {
        plat::Rect r = 退出按钮_->rect();
        r.x = 是否 ? 480 : 280;
        退出按钮_->setRect(r);
        if (plat::Text* t = ui::caption(*退出按钮_)) t->setText(是否 ? "取消" : "确定");
    }
    if (兽肉文本) 兽肉文本->setText(兽肉);
    if (魂晶文本) 魂晶文本->setText(魂晶);
}

void 功能性提示::奖励提示(bool 是否, const std::string& 标题, const std::string& 提示文本,
                          const std::string& 兽肉, const std::string& 魂晶, const std::string& 钻石) {
    提示(是否, 标题, 提示文本, 兽肉, 魂晶);
    if (钻石文本) 钻石文本->setText(钻石);
}

namespace {

constexpr float kCanvasW = 1080, kCanvasH = 1920;

// A page or panel that hides everything below it and takes the input there: one the player opened.
bool 遮住下方(const plat::Node& n) {
    const plat::DisplayGroup* g = n.displayGroup();
    const plat::Rect& r = n.rect();
    return n.activeInHierarchy() && g && g->alpha() > 0 && g->blocksInput() && r.w >= kCanvasW &&
           r.h >= kCanvasH;
}

}  // namespace

void 功能性提示::显示() {
    // The dialog comes above the battle screen and the main screen's buttons by moving only itself: a
    // page or panel that covers the screen keeps its place above it and its input, and the dialog is
    // there to read once that closes.
    if (plat::Node* screen = node().parent()) {
        const auto& kids = screen->children();
        const int self = node().siblingIndex();
        plat::Node* battle = 画面_.get();
        const int from = battle && battle->parent() == screen ? battle->siblingIndex() + 1 : 0;
        int at = int(kids.size()) - 1;
        for (int i = from; i < int(kids.size()); ++i)
            if (i != self && 遮住下方(*kids[size_t(i)])) {
                at = i < self ? i : i - 1;  // just below it, counted without the dialog
                break;
            }
        if (at != self) node().setSiblingIndex(at);
    }
    node().setActive(true);
}

void 功能性提示::轮回() {
    if (zhandou::instance && 可以轮回(*全局数据::数据)) zhandou::instance->轮回();
    退出();
}

void 功能性提示::退出() {
    node().setActive(false);
}

}  // namespace game
