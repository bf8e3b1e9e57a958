#include "battle/undo.h"

#include "battle/tip_text.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "state/registries.h"

namespace game {

namespace {
constexpr float kTipSeconds = 2;
constexpr const char* k撤销成功 = "撤销成功";
}  // namespace

chexiao& chexiao::创建(plat::Node& tipLine) {
    plat::Node& n =
        plat::ui::button(tipLine, "撤销", {870, 15, 190, 80}, "撤销", {}, plat::ui::palette::kButtonAlt, 36);
    chexiao& c = n.addComponent<chexiao>();
    n.button()->onClick([&c] { c.撤销(); });
    n.setActive(false);
    return c;
}

void chexiao::awake() {
    instance = this;
}

void chexiao::onDestroy() {
    if (instance == this) instance = nullptr;
}

void chexiao::提供(还原 fn) {
    chexiao* c = instance;
    if (!c || !fn) return;
    c->还原_ = std::move(fn);
    c->记录_ = 全局数据::数据;
    c->截止_ = c->engine().loop().ticks() + k时限;
    // The tip line may have been left hidden; the offer shows on it either way.
    if (plat::Node* line = c->node().parent()) line->setActive(true);
    c->node().setActive(true);
}

bool chexiao::可撤销() {
    return instance && instance->有效();
}

bool chexiao::有效() const {
    if (!还原_ || !node().activeInHierarchy()) return false;
    if (engine().loop().ticks() >= 截止_) return false;
    // An offer belongs to the record it was made on; a loaded or downloaded one has nothing to put back.
    return 记录_.lock() == 全局数据::数据;
}

void chexiao::fixedUpdate() {
    if (!有效()) 结束();
}

void chexiao::撤销() {
    if (!有效()) {
        结束();
        return;
    }
    const std::string why = 还原_(*全局数据::数据);
    if (!why.empty()) {
        // Nothing changed; the offer stands for the rest of its time.
        if (TXTwenben::instance) TXTwenben::instance->提示文本(why, kTipSeconds);
        return;
    }
    结束();
    if (TXTwenben::instance) TXTwenben::instance->提示文本(k撤销成功, kTipSeconds);
}

void chexiao::结束() {
    还原_ = nullptr;
    记录_.reset();
    if (node().activeSelf()) node().setActive(false);
}

}  // namespace game
