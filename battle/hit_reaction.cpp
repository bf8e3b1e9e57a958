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

void shoushang::开始(int64_t now) {
    if (未开始_ == 0) return;
    const plat::Loop& loop = engine().loop();
    // As a component waits: for a pass after the one that made it, and for its layer to show.
    if (!伤害显示父组件 || !伤害显示父组件->activeInHierarchy()) return;
    const int64_t step = loop.steps(), frame = loop.frames();
    const size_t from = 飘字_.size() - 未开始_;
    size_t k = from;
    for (; k < 飘字_.size(); ++k) {
        飘字& p = *飘字_[k];
        if (p.生于步 == step && p.生于帧 == frame) break;  // made in this very pass
        p.移除于 = now + p.时长;
        p.下一帧 = 帧号();
        最早移除_ = std::min(最早移除_, p.移除于);
        if (plat::Node* n = p.节点.get()) n->setRectSource(&p);
    }
    未开始_ -= k - from;
}

void shoushang::fixedUpdate() {
    开始(engine().loop().ticks());
}

void shoushang::update(float dt) {
    if (飘字_.empty()) return;
    plat::Engine& e = engine();
    const int64_t now = e.loop().ticks();
    开始(now);
    const bool shown = 伤害显示父组件 && 伤害显示父组件->activeInHierarchy();
    帧长_.push_back(shown ? dt : 0.0f);
    if (帧长_.size() >= 1024) 剪短帧长();
    if (!shown || now < 最早移除_) return;
    // Those whose time is up go back to the pool, placed where their last frame left them; the others
    // stay in order.
    最早移除_ = INT64_MAX;
    size_t kept = 0;
    for (size_t i = 0; i < 飘字_.size(); ++i) {
        std::unique_ptr<飘字>& p = 飘字_[i];
        plat::Node* n = p->节点.get();
        if (!n || n->destroyed()) continue;
        if (now >= p->移除于) {
            n->setRectSource(nullptr);
            if (!池_) {
                plat::Node& pool = node().addChild("伤害数字池");
                pool.setActive(false);
                池_ = &pool;
            }
            if (空闲_.size() >= k池上限) {
                n->destroy();
                continue;
            }
            n->setActive(false);
            n->setParent(*池_);
            空闲_.push_back(std::move(p));
            continue;
        }
        最早移除_ = std::min(最早移除_, p->移除于);
        if (kept != i) 飘字_[kept] = std::move(p);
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
    for (size_t k = 0; k + 未开始_ < 飘字_.size(); ++k)
        if (plat::Node* n = 飘字_[k]->节点.get()) {
            (void)n->rect();
            from = std::min(from, 飘字_[k]->下一帧);
        }
    帧长_.erase(帧长_.begin(), 帧长_.begin() + std::ptrdiff_t(from - 首帧_));
    首帧_ = from;
}

plat::Rect shoushang::飘字::rectNow(const plat::Rect& last) {
    plat::Rect r = last;
    const uint64_t end = 批->帧号();
    for (uint64_t k = 下一帧; k < end; ++k) r.y -= 速度 * 批->帧长_[size_t(k - 批->首帧_)];
    下一帧 = end;
    return r;
}

void shoushang::onDestroy() {
    // Its numbers cannot be placed without it.
    for (const auto& p : 飘字_)
        if (plat::Node* n = p->节点.get()) n->setRectSource(nullptr);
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
    std::unique_ptr<飘字> p;
    while (!p && !空闲_.empty()) {
        p = std::move(空闲_.back());
        空闲_.pop_back();
        if (!p->节点.get()) p.reset();
    }
    plat::Node* n = nullptr;
    if (p) {
        n = p->节点.get();
        n->setParent(*伤害显示父组件);  // at the end of the layer, as a new one would be
        n->setActive(true);
    } else {
        n = e.instantiate(伤害显示预制体, *伤害显示父组件);
        if (!n) return;
        p = std::make_unique<飘字>();
        p->批 = this;
        p->节点 = n;
    }
    n->setRect({x - kNumberWidth / 2, y - kNumberHeight / 2, kNumberWidth, kNumberHeight});
    n->setDrift(0, -速度);  // as it rises here, so a client draws the rise alone
    if (plat::Text* t = n->text()) t->setText(数值转换(伤害数值, 0));
    p->速度 = 速度;
    p->时长 = int64_t(std::llround(double(消失时间) * double(plat::Loop::kTicksPerSecond)));
    p->移除于 = INT64_MAX;
    p->生于步 = e.loop().steps();
    p->生于帧 = e.loop().frames();
    飘字_.push_back(std::move(p));
    ++未开始_;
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
    if (engine().loop().ticks() >= 移除于_) node().destroy();
}

}  // namespace game
