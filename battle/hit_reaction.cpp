#include "battle/hit_reaction.h"

#include <algorithm>
#include <cmath>

#include "battle/number_format.h"
#include "platform/engine.h"
#include "platform/node.h"

namespace game {

namespace {
constexpr float kNumberWidth = 420;
constexpr float kNumberHeight = 70;
// The battle's side menus fill the columns left of this and right of that.
constexpr float kClearLeft = 170, kClearRight = 910;
}  // namespace

std::string shoushang::数值转换(double coin, int fixNum) {
    return game::数值转换(coin, fixNum);
}

void shoushang::awake() {
    instance = this;
}

void shoushang::onDestroy() {
    if (instance == this) instance = nullptr;
}

void shoushang::伤害文本(float 速度, float 消失时间, double 伤害数值) {
    if (!伤害显示父组件 || 伤害显示父组件->destroyed()) return;
    plat::Engine& e = engine();
    // Around this node's own position: anywhere across its width less a margin, 100 units up or down,
    // in lanes. Both draws are made as ever; the x is then drawn in between the side menus' columns, so
    // that no number covers their buttons.
    const plat::Rect own = node().rect();
    const float left = 50.0f, right = 2 * own.x - 50.0f;
    const float drawn = e.random().range(left, right);
    (void)e.random().range(own.y - 100.0f, own.y + 100.0f);
    const float lo = std::min(std::max(left, kClearLeft + kNumberWidth / 2), own.x);
    const float hi = std::max(std::min(right, kClearRight - kNumberWidth / 2), own.x);
    const float x = right > left ? lo + (drawn - left) / (right - left) * (hi - lo) : drawn;
    const float y = 道_.下一个(own.y, 100.0f);
    plat::Node* n = nullptr;
    while (!n && !空闲_.empty()) {
        n = 空闲_.back();
        空闲_.pop_back();
    }
    const bool reused = n != nullptr;
    if (reused)
        n->setParent(*伤害显示父组件);  // at the end of the layer, as a new one would be
    else
        n = e.instantiate(伤害显示预制体, *伤害显示父组件);
    if (!n) return;
    n->setRect({x - kNumberWidth / 2, y - kNumberHeight / 2, kNumberWidth, kNumberHeight});
    n->setDrift(0, -速度);  // as TxTshanghaixianshi moves it, so a client draws the rise alone
    if (plat::Text* t = n->text()) t->setText(数值转换(伤害数值, 0));
    auto* f = n->getComponent<TxTshanghaixianshi>();
    if (!f) f = &n->addComponent<TxTshanghaixianshi>();
    f->速度 = 速度;
    f->消失时间 = 消失时间;
    if (reused) {
        n->setActive(true);
        f->restart();  // its time runs from its next first run, as a new one's would
    }
}

void shoushang::回收(plat::Node& number) {
    if (!池_) {
        plat::Node& pool = node().addChild("伤害数字池");
        pool.setActive(false);
        池_ = &pool;
    }
    if (空闲_.size() >= k池上限 || number.destroyed()) {
        number.destroy();
        return;
    }
    number.setActive(false);
    number.setParent(*池_);
    空闲_.emplace_back(&number);
}

void TxTshanghaixianshi::start() {
    // Its removal is due 消失时间 after this first run, on the frame a timer would fire; counted here in
    // whole ticks rather than with a timer, since hundreds of numbers can be alive in a fast session.
    const auto& loop = engine().loop();
    移除于_ = loop.ticks() + int64_t(std::llround(double(消失时间) * double(plat::Loop::kTicksPerSecond)));
}

void TxTshanghaixianshi::update(float dt) {
    plat::Rect r = node().rect();
    r.y -= 速度 * dt;  // the canvas grows downwards
    node().setRect(r);
    if (engine().loop().ticks() < 移除于_) return;
    if (shoushang::instance)
        shoushang::instance->回收(node());
    else
        node().destroy();
}

}  // namespace game
