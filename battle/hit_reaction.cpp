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

void shoushang::update(float dt) {
    if (飘字_.empty()) return;
    plat::Engine& e = engine();
    const bool shown = 伤害显示父组件 && 伤害显示父组件->activeInHierarchy();
    帧长_.push_back(shown ? dt : 0.0f);
    if (帧长_.size() >= 1024) 剪短帧长();
    if (e.tracking())
        for (const 飘字& p : 飘字_)
            if (plat::Node* n = p.节点.get()) (void)n->rect();
    const int64_t now = e.loop().ticks();
    if (!shown || now < 最早移除_) return;
    // Those whose time is up go, placed where their last frame left them; the others stay in order.
    最早移除_ = INT64_MAX;
    size_t kept = 0;
    for (size_t i = 0; i < 飘字_.size(); ++i) {
        plat::Node* n = 飘字_[i].节点.get();
        if (!n || n->destroyed()) continue;
        TxTshanghaixianshi& f = *飘字_[i].字;
        if (now >= f.移除于_) {
            n->setRectSource(nullptr);
            f.批_ = nullptr;
            f.结束();
            continue;
        }
        最早移除_ = std::min(最早移除_, f.移除于_);
        if (kept != i) 飘字_[kept] = 飘字_[i];
        ++kept;
    }
    飘字_.resize(kept);
    if (飘字_.empty()) {
        首帧_ = 帧号();
        帧长_.clear();
    }
}

void shoushang::剪短帧长() {
    // The frames every rising number has already been placed past are needed no more.
    uint64_t from = 帧号();
    for (const 飘字& p : 飘字_)
        if (p.节点.get() && p.字->移除于_ != INT64_MAX) {  // one yet to run has no frames to take
            (void)p.节点->rect();
            from = std::min(from, p.字->下一帧_);
        }
    帧长_.erase(帧长_.begin(), 帧长_.begin() + std::ptrdiff_t(from - 首帧_));
    首帧_ = from;
}

void shoushang::onDestroy() {
    // Its numbers cannot rise without it.
    for (const 飘字& p : 飘字_)
        if (plat::Node* n = p.节点.get()) {
            n->setRectSource(nullptr);
            p.字->批_ = nullptr;
            n->destroy();
        }
    飘字_.clear();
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
    f->批_ = this;
    f->移除于_ = INT64_MAX;
    if (reused) {
        n->setActive(true);
        f->restart();  // its time runs from its next first run, as a new one's would
    }
    飘字_.push_back({plat::Ref<plat::Node>(n), f});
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
    if (批_) {
        // It rises from the next frame of its maker's on, this one's included when it runs now.
        下一帧_ = 批_->帧号();
        批_->最早移除_ = std::min(批_->最早移除_, 移除于_);
        node().setRectSource(this);
    }
}

plat::Rect TxTshanghaixianshi::rectNow(const plat::Rect& last) {
    plat::Rect r = last;
    if (!批_) return r;
    const uint64_t end = 批_->帧号();
    for (uint64_t k = 下一帧_; k < end; ++k) r.y -= 速度 * 批_->帧长_[size_t(k - 批_->首帧_)];
    下一帧_ = end;
    return r;
}

void TxTshanghaixianshi::onDestroy() {
    if (批_) node().setRectSource(nullptr);
    批_ = nullptr;
}

void TxTshanghaixianshi::update(float dt) {
    // One that its maker moves has no frame work of its own, and leaves the frame pass.
    if (批_) {
        plat::Component::update(dt);
        return;
    }
    plat::Rect r = node().rect();
    r.y -= 速度 * dt;  // the canvas grows downwards
    node().setRect(r);
    if (engine().loop().ticks() < 移除于_) return;
    结束();
}

void TxTshanghaixianshi::结束() {
    if (shoushang::instance)
        shoushang::instance->回收(node());
    else
        node().destroy();
}

}  // namespace game
