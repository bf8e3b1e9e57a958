#include "shell/guide.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "shell/main_menu.h"
#include "state/record.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Rect;

constexpr plat::Color kShade{0, 0, 0, 170};
constexpr plat::Color kClear{0, 0, 0, 0};
constexpr plat::Color kFrame{255, 214, 90, 255};
constexpr float kFrameWidth = 8;
constexpr float kBoxW = 940, kBoxH = 230;
constexpr float kScrollDone = 0.55f;
constexpr float kStripW = 54;
constexpr int kDone = 9;

constexpr const char* k步骤文字[] = {
    "欢迎进入游戏，现在简单为你介绍下游戏，\n点击角色进入角色操作界面",
    "点击升级攻击力按钮可以提升攻击力",
    "点击升级攻击速度按钮可以提升攻击速度",
    "点击锻炼按钮可以提升角色成长值",
    "上滑可以看到技能当前角色拥有的技能！",
    "点击技能描述处可以随机更换一个技能！\n天赋技能无法更换！",
    "点击技能描述处可以随机更换一个技能！\n天赋技能无法更换！",
    "点击BOSS可以对BOSS造成伤害\n角色上阵后也会自动攻击BOSS\n注:上阵超过5名角色BOSS会获得伤害减免.",
    "恭喜你完成基本的新手引导\n游戏内还有许多内容等待你的探索！",
};
// The ways back to a step's control when the player stands somewhere else.
constexpr const char* k返回战斗 = "点击角色返回战斗界面";
constexpr const char* k关闭面板 = "点击关闭返回上一界面";
constexpr const char* k打开培养 = "点击培养打开培养界面";

// The targets, as paths below the main background.
constexpr const char* k第一个角色 = "zhandou/角色列表/juese0/升级";
constexpr const char* kBOSS = "zhandou/dianji/BOSS图像";
constexpr const char* k角色标签 = "底部按钮/角色按钮";
constexpr const char* k升级攻击力 = "shengji/面板/攻击力升级/攻击力升级按钮";
constexpr const char* k升级攻速 = "shengji/面板/攻击速度升级/攻击速度升级按钮";
constexpr const char* k锻炼 = "shengji/成长道具/面板/道具0/提高成长值";
constexpr const char* k技能栏 = "shengji/面板/技能";
constexpr const char* k第二技能 = "shengji/面板/技能/技能二";
constexpr const char* k确定更换 = "shengji/更换技能/面板/queding";
// The upgrade panel, and the rest as paths below it: a step asks for several of these each frame, and
// the panel is found once for all of them.
constexpr const char* k升级面板 = "shengji";
constexpr const char* k关闭升级面板 = "面板/dianji";
constexpr const char* k培养界面 = "成长道具";
constexpr const char* k打开培养界面 = "打开成长道具";
constexpr const char* k关闭培养界面 = "面板/关闭";  // below the growth sheet
constexpr const char* k更换第二技能 = "面板/技能/技能二/更换技能二";
constexpr const char* k更换对话框 = "更换技能";
constexpr const char* k取消更换 = "面板/quxiao";  // below the change dialog
constexpr const char* k自选界面 = "自选界面";
constexpr const char* k取消自选 = "面板/取消更换自选技能";  // below the choice sheet

bool 相交(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool 显示着(const plat::Node* n) {
    return n && !n->destroyed() && n->activeInHierarchy();
}

// A group that is transparent or lets touches through.
bool 透明(const plat::Node& n) {
    const plat::DisplayGroup* g = n.displayGroup();
    return g && (g->alpha() <= 0 || !g->blocksInput() || !g->interactable());
}

// A hidden, transparent or destroyed node hides its subtree from a finger; so does the overlay itself.
bool 略过(const plat::Node& n, const plat::Node* skip) {
    return &n == skip || !n.activeSelf() || n.destroyed() || 透明(n);
}

// Pictures and controls take touches; text alone lets them through.
bool 接收触摸(const plat::Node& n) {
    return n.image() || n.button() || n.toggle() || n.slider() || n.scrollbar() || n.inputField() ||
           n.pointer();
}

// Whether an active node of this subtree takes touches inside `t`; (x, y) is the subtree parent's corner
// on the canvas. This runs every frame for everything drawn after the target, so the walk keeps its own
// stack (the caller's, reused between frames) instead of recursing, and leaves out a skipped node
// before it is ever pushed.
bool 挡住(const plat::Node& top, const Rect& t, float x, float y, const plat::Node* skip,
          std::vector<遮挡栈项>& stack) {
    if (略过(top, skip)) return false;
    stack.clear();
    stack.push_back({&top, x, y});
    while (!stack.empty()) {
        const 遮挡栈项 cur = stack.back();
        stack.pop_back();
        const plat::Node& n = *cur.node;
        const Rect& r = n.rect();
        const Rect at{cur.x + r.x, cur.y + r.y, r.w, r.h};
        if (接收触摸(n) && at.w > 0 && at.h > 0 && 相交(at, t)) return true;
        for (const auto& ch : n.children())
            if (!略过(*ch, skip)) stack.push_back({ch.get(), at.x, at.y});
    }
    return false;
}

void 放置(plat::Node* n, Rect r) {
    if (!n) return;
    const bool some = r.w > 0 && r.h > 0;
    n->setActive(some);
    if (some) n->setRect(r);
}

}  // namespace

// ---- 引导的类 --------------------------------------------------------------------------------------------

Rect 引导的类::画布矩形(const plat::Node& n, const plat::Node* canvas) {
    Rect r = n.rect();
    for (const plat::Node* p = n.parent(); p && p != canvas; p = p->parent()) {
        r.x += p->rect().x;
        r.y += p->rect().y;
    }
    return r;
}

void 引导的类::Guide(plat::Node& c, plat::Node& t) {
    canvas = &c;
    Guide(画布矩形(t, &c));
}

void 引导的类::Guide(Rect rect) {
    target = rect;
    // Bottom-left, top-left, top-right, bottom-right; the canvas's y grows downwards.
    targetCorners = {{{rect.x, rect.y + rect.h},
                      {rect.x, rect.y},
                      {rect.x + rect.w, rect.y},
                      {rect.x + rect.w, rect.y + rect.h}}};
    const auto& bl = targetCorners[0];
    const auto& tl = targetCorners[1];
    const auto& br = targetCorners[3];
    center = {bl[0] + (br[0] - bl[0]) / 2, bl[1] + (tl[1] - bl[1]) / 2, 0};
    半宽_ = (br[0] - bl[0]) / 2;
    半高_ = std::abs(tl[1] - bl[1]) / 2;
    if (material) material->_Center = center;
}

// ---- 引导遮罩 --------------------------------------------------------------------------------------------

引导遮罩 引导遮罩::创建(plat::Node& parent) {
    引导遮罩 m;
    static constexpr const char* kShadeName[] = {"遮罩上", "遮罩下", "遮罩左", "遮罩右"};
    static constexpr const char* kBlockName[] = {"挡板上", "挡板下", "挡板左", "挡板右"};
    static constexpr const char* kFrameName[] = {"边框上", "边框下", "边框左", "边框右"};
    for (int i = 0; i < 4; ++i) m.遮罩[size_t(i)] = &ui::panel(parent, kShadeName[i], {}, kShade);
    for (int i = 0; i < 4; ++i) m.挡板[size_t(i)] = &ui::panel(parent, kBlockName[i], {}, kClear);
    for (int i = 0; i < 4; ++i) m.边框[size_t(i)] = &ui::panel(parent, kFrameName[i], {}, kFrame);
    return m;
}

void 引导遮罩::布局(Rect 亮, Rect 可点) const {
    constexpr float W = 1080, H = 1920;
    if (亮.w <= 0 || 亮.h <= 0) {
        放置(遮罩[0], {0, 0, W, H});
        for (int i = 1; i < 4; ++i) 放置(遮罩[size_t(i)], {});
        for (plat::Node* n : 挡板) 放置(n, {});
        for (plat::Node* n : 边框) 放置(n, {});
        return;
    }
    const float x0 = 亮.x, y0 = 亮.y, x1 = 亮.x + 亮.w, y1 = 亮.y + 亮.h;
    放置(遮罩[0], {0, 0, W, std::max(0.0f, y0)});
    放置(遮罩[1], {0, y1, W, std::max(0.0f, H - y1)});
    放置(遮罩[2], {0, y0, std::max(0.0f, x0), 亮.h});
    放置(遮罩[3], {x1, y0, std::max(0.0f, W - x1), 亮.h});
    // Inside the lit rectangle only `可点` lets touches through.
    const float cx0 = std::clamp(可点.x, x0, x1), cy0 = std::clamp(可点.y, y0, y1);
    const float cx1 = std::clamp(可点.x + 可点.w, x0, x1), cy1 = std::clamp(可点.y + 可点.h, y0, y1);
    放置(挡板[0], {x0, y0, 亮.w, cy0 - y0});
    放置(挡板[1], {x0, cy1, 亮.w, y1 - cy1});
    放置(挡板[2], {x0, cy0, cx0 - x0, cy1 - cy0});
    放置(挡板[3], {cx1, cy0, x1 - cx1, cy1 - cy0});
    // The frame sits just outside the lit rectangle.
    const float f = kFrameWidth;
    放置(边框[0], {x0 - f, y0 - f, 亮.w + 2 * f, f});
    放置(边框[1], {x0 - f, y1, 亮.w + 2 * f, f});
    放置(边框[2], {x0 - f, y0, f, 亮.h});
    放置(边框[3], {x1, y0, f, 亮.h});
}

// ---- 圆形引导 --------------------------------------------------------------------------------------------

void 圆形引导::start() {
    取材质();
    if (!界面) 界面 = &ui::box(node(), "界面", {0, 0, 1080, 1920});
    遮罩_ = 引导遮罩::创建(*界面);
}

void 圆形引导::update(float) {
    if (!canvas || !button || !显示着(button)) {
        遮罩_.布局({}, {});
        return;
    }
    Guide(*canvas, *button);
    r = std::sqrt(半宽_ * 半宽_ + 半高_ * 半高_);
    material->参数["_Slider"] = r;
    // The circle's square: a touch inside the control itself passes.
    点击位置 = target;
    遮罩_.布局({center[0] - r, center[1] - r, 2 * r, 2 * r}, 点击位置);
}

// ---- 矩形引导 --------------------------------------------------------------------------------------------

矩形引导& 矩形引导::创建(plat::Node& 背景) {
    plat::Node& root = ui::box(背景, "矩形引导", {0, 0, 1080, 1920});
    矩形引导& g = root.addComponent<矩形引导>();
    g.canvas = &背景;
    plat::Node& view = ui::box(root, "新手引导界面", {0, 0, 1080, 1920});
    g.新手引导界面 = &view;
    g.遮罩_ = 引导遮罩::创建(view);

    plat::Node& strip = ui::panel(view, "滑动条", {0, 0, kStripW, 300}, {255, 255, 255, 40});
    g.滑动条 = &strip.addScrollbar();
    g.滑动条->setSize(0.5f);  // a swipe of half the skills' height is enough
    g.滑动条->setValue(1);
    strip.setActive(false);

    plat::Node& box = ui::panel(view, "提示框", {70, 200, kBoxW, kBoxH}, ui::palette::kPanelLight);
    g.提示框_ = &box;
    g.提示内容 = ui::label(box, "提示内容", {30, 10, kBoxW - 60, kBoxH - 20}, "", 34).text();
    g.关闭按钮 = &ui::button(
        view, "关闭按钮", {340, 0, 400, 100}, "完成引导", [&g] { g.点击关闭(); }, ui::palette::kButton, 38);
    g.关闭按钮->setActive(false);

    g.button = 背景.find(k第一个角色);
    g.button1 = 背景.find(k升级攻击力);
    g.button2 = 背景.find(k升级攻速);
    g.button3 = 背景.find(k锻炼);
    g.button4 = 背景.find(k技能栏);
    g.button5 = 背景.find(k第二技能);
    g.button6 = 背景.find(k确定更换);
    g.button7 = 背景.find(kBOSS);
    g.升级按钮_ = g.button5 ? g.button5->find("技能升级") : nullptr;
    return g;
}

void 矩形引导::awake() {
    instance = this;
}

void 矩形引导::onDestroy() {
    if (instance == this) instance = nullptr;
}

void 矩形引导::start() {
    取材质();
}

void 矩形引导::显示升级按钮(bool on) {
    if (升级按钮_ && !升级按钮_->destroyed()) 升级按钮_->setActive(on);
}

矩形引导::目标 矩形引导::解析(int 步骤) const {
    const plat::Node& bg = *canvas;
    // A path's first match at each level, so a lookup below the panel found once here is the same node
    // as the whole path's from the background.
    plat::Node* const 面板 = bg.find(k升级面板);
    auto 下 = [](const plat::Node* n, const char* p) { return n ? n->find(p) : nullptr; };
    auto at = [&](const char* p) { return 下(面板, p); };
    auto 开着 = [](const plat::Node* n) { return n && !n->destroyed() && n->activeSelf(); };
    const bool 面板开着 = 开着(面板);
    const bool 战斗显示 = !底部按钮::instance || 底部按钮::instance->上次选中 == 0;
    // Out of the upgrade panel, closing whatever is open on it first.
    auto 离开面板 = [&]() -> 目标 {
        if (const plat::Node* d = at(k更换对话框); 开着(d)) return {下(d, k取消更换), nullptr, k关闭面板};
        if (const plat::Node* d = at(k自选界面); 开着(d)) return {下(d, k取消自选), nullptr, k关闭面板};
        if (const plat::Node* d = at(k培养界面); 开着(d)) return {下(d, k关闭培养界面), nullptr, k关闭面板};
        return {at(k关闭升级面板), nullptr, k关闭面板};
    };
    auto 回到战斗 = [&]() -> 目标 { return {bg.find(k角色标签), nullptr, k返回战斗}; };
    auto 回到面板 = [&]() -> 目标 {
        if (!战斗显示) return 回到战斗();
        return {button, nullptr, k步骤文字[0]};
    };

    switch (步骤) {
        case 0:
        case 7: {
            if (面板开着) return 离开面板();
            if (!战斗显示) return 回到战斗();
            return {步骤 == 0 ? button : button7, nullptr, k步骤文字[步骤]};
        }
        case 1:
        case 2:
        case 4:
        case 5: {
            if (!面板开着) return 回到面板();
            if (const plat::Node* d = at(k培养界面); 开着(d))
                return {下(d, k关闭培养界面), nullptr, k关闭面板};
            if (步骤 == 4) return {button4, 滑动条 ? &滑动条->node() : nullptr, k步骤文字[4]};
            if (步骤 == 5) return {button5, at(k更换第二技能), k步骤文字[5]};
            return {步骤 == 1 ? button1 : button2, nullptr, k步骤文字[步骤]};
        }
        case 3: {
            if (!面板开着) return 回到面板();
            if (!开着(at(k培养界面))) return {at(k打开培养界面), nullptr, k打开培养};
            return {button3, nullptr, k步骤文字[3]};
        }
        case 6: {
            if (!面板开着) return 回到面板();
            if (开着(at(k更换对话框))) return {button6, nullptr, k步骤文字[6]};
            return {button5, at(k更换第二技能), k步骤文字[6]};
        }
        default:
            return {nullptr, nullptr, k步骤文字[8]};
    }
}

plat::Node* 矩形引导::当前目标() const {
    if (!canvas || !全局数据::数据) return nullptr;
    return 解析(全局数据::数据->新手教程).亮;
}

bool 矩形引导::显示中() const {
    return 新手引导界面 && 新手引导界面->activeSelf();
}

bool 矩形引导::被遮挡(const plat::Node& t) const {
    if (!显示着(&t)) return true;
    const Rect lit = 画布矩形(t, canvas);
    // Anything drawn after the target or one of its parents, below the background, that takes touches
    // over it; a transparent parent hides it too.
    for (const plat::Node* n = &t; n && n != canvas; n = n->parent()) {
        const plat::Node* p = n->parent();
        if (!p) break;
        if (透明(*n)) return true;
        const Rect corner = p == canvas ? Rect{} : 画布矩形(*p, canvas);
        // From the last sibling back to this one: those before it are drawn under it and need no look.
        const auto& sibs = p->children();
        for (auto it = sibs.rbegin(); it != sibs.rend() && it->get() != n; ++it)
            if (挡住(**it, lit, corner.x, corner.y, &node(), 遮挡栈_)) return true;
    }
    return false;
}

void 矩形引导::摆放提示框(Rect 亮) {
    const float top = 20, bottom = 1920.0f - kBoxH - 130;  // room for the close button under the box
    float y = 860;
    if (亮.w > 0) {
        // Beside the control, never over it: above it when it sits low, else below it; the other side
        // when that one has no room, and when neither has, the side with more room, held on the canvas.
        const float above = 亮.y - kBoxH - 40, below = 亮.y + 亮.h + 40;
        const bool low = 亮.y + 亮.h / 2 > 960;
        const float first = low ? above : below, second = low ? below : above;
        auto fits = [&](float v) { return v >= top && v <= bottom; };
        if (fits(first))
            y = first;
        else if (fits(second))
            y = second;
        else
            y = 亮.y - top > 1920 - (亮.y + 亮.h) ? top : bottom;
    }
    y = std::clamp(y, top, bottom);
    提示框_->setRect({70, y, kBoxW, kBoxH});
    if (关闭按钮) 关闭按钮->setRect({340, y + kBoxH + 20, 400, 100});
}

void 矩形引导::update(float) {
    基础& r = *全局数据::数据;
    int 步骤 = r.新手教程;
    if (步骤 >= kDone || 步骤 < 0) {
        if (升级按钮_ && !升级按钮_->destroyed() && !升级按钮_->activeSelf()) 显示升级按钮(true);
        node().destroy();
        return;
    }
    if (步骤 == 0) node().setPosition(0, 0);  // on the canvas itself
    if (步骤 == 4 && 滑动条) {
        if (上一步_ != 4) 滑动条->setValue(1);
        if (滑动条->value() < kScrollDone) {
            r.新手教程 = 5;
            步骤 = 5;
        }
    }
    if (步骤 == 5) 显示升级按钮(false);
    if (步骤 == 6 && 上一步_ == 5) 显示升级按钮(true);
    上一步_ = 步骤;

    const 目标 t = 解析(步骤);
    const bool 完成页 = 步骤 == 8;
    if (!完成页 && (!t.亮 || 被遮挡(*t.亮))) {
        // Something else is on top (a reward dialog, the offline panel...): the player deals with it first.
        新手引导界面->setActive(false);
        return;
    }
    新手引导界面->setActive(true);
    // Kept last among the background's children; a look at the last child spares searching for our index.
    if (plat::Node* bg = node().parent(); bg && bg->children().back().get() != &node())
        node().setSiblingIndex(int(bg->children().size()) - 1);

    Rect lit{};
    Rect pass{};
    if (!完成页) {
        if (步骤 == 4 && t.可点) {
            // The strip runs down beside the skills, clear of their buttons, and is lit with them.
            const Rect skills = 画布矩形(*t.亮, canvas);
            t.可点->setRect({skills.x + skills.w + 4, skills.y, kStripW, skills.h});
            Guide({skills.x, skills.y, skills.w + 8 + kStripW, skills.h});
        } else {
            Guide(*canvas, *t.亮);
        }
        lit = target;
        widht = 半宽_;
        heightl = 半高_;
        material->参数["_SliderX"] = widht;
        material->参数["_SliderY"] = heightl;
        pass = t.可点 ? 画布矩形(*t.可点, canvas) : lit;
    }
    点击位置 = pass;
    if (滑动条) 滑动条->node().setActive(步骤 == 4 && !完成页);
    遮罩_.布局(lit, pass);
    提示内容->setText(t.文字 ? t.文字 : "");
    关闭按钮->setActive(完成页);
    摆放提示框(lit);
}

void 矩形引导::点击关闭() {
    node().setPosition(node().rect().x + 2000, node().rect().y);
    if (全局数据::数据) 全局数据::数据->新手教程 = kDone;
    if (升级按钮_ && !升级按钮_->destroyed()) 显示升级按钮(true);
    node().destroy();
}

}  // namespace game
