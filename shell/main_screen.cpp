/*
 * Builds the screen's background node and a hidden set of read-outs copied from the live record.
 * 创建 has to run first, since it fills the widget references that 刷新UI writes through; start then
 * refreshes once and sets up the repeating refresh. Data flows one way, from the record to the
 * widgets, and the record itself is never changed here.
 */
#include "shell/main_screen.h"

#include <string>

#include "battle/number_format.h"
#include "platform/node.h"
#include "state/record.h"
#include "state/registries.h"

namespace game {
namespace {

plat::Text& label(plat::Node& parent, const char* name, plat::Rect r, int size, plat::Align align) {
    plat::Node& n = parent.addChild(name);
    n.setRect(r);
    plat::Text& t = n.addText();
    t.setFontSize(size);
    t.setAlign(align);
    return t;
}

}  // namespace

zhujiemian& zhujiemian::创建(plat::Node& 背景) {
    背景.setRect({0, 0, 1080, 1920});
    背景.addImage().setSprite("beijing/zhujiemian");
    预制体::注册("背景", &背景);  // the parent of every dialog opened later; replaces a stale entry
    zhujiemian& s = 背景.addComponent<zhujiemian>();
    s.金币文本 = &label(背景, "金币文本", {40, 60, 500, 70}, 40, plat::Align::Left);
    s.钻石文本 = &label(背景, "钻石文本", {540, 60, 500, 70}, 40, plat::Align::Right);
    s.关卡文本 = &label(背景, "关卡文本", {0, 200, 1080, 90}, 56, plat::Align::Center);
    plat::Node& boss = 背景.addChild("BOSS图像");
    boss.setRect({240, 360, 600, 600});
    s.BOSS图像 = &boss.addImage();
    plat::Node& bar = 背景.addChild("BOSS血条");
    bar.setRect({140, 1000, 800, 40});
    s.BOSS血条 = &bar.addImage();
    s.BOSS血条->setColor({255, 0, 0, 255});
    s.BOSS血量文本 = &label(背景, "BOSS血量文本", {140, 1050, 800, 60}, 34, plat::Align::Center);
    // Hidden by alpha alone, so the widgets stay in the tree and keep taking new values. The names
    // must match the children created above: renaming one there needs the same change here.
    for (const char* name : {"金币文本", "钻石文本", "关卡文本", "BOSS图像", "BOSS血条", "BOSS血量文本"}) {
        plat::DisplayGroup& g = 背景.find(name)->addDisplayGroup();
        g.setAlpha(0);
        g.setBlocksInput(false);
    }
    return s;
}

void zhujiemian::start() {
    刷新UI();
    repeat(1, 1, [this] { 刷新UI(); });
}

void zhujiemian::刷新UI() {
    const 基础& r = *全局数据::数据;
    金币文本->setText("金币:" + shoushang::数值转换(r.金币, 2));
    钻石文本->setText("钻石:" + 数字文本(r.钻石));
    关卡文本->setText("第" + std::to_string(r.关卡) + "关");
    BOSS图像->setSprite(r.BOSS图像.value_or(""));
    // A broken maximum shows an empty bar rather than a nonsense fill.
    float fill = r.BOSS最大血量 > 0 ? float(r.BOSS当前血量 / r.BOSS最大血量) : 0.0f;
    // The ratio is taken before it is narrowed to float: 250 of 1000 gives 0.25.
    BOSS血条->setFill(fill);
    BOSS血量文本->setText(数值条(r.BOSS当前血量, r.BOSS最大血量, 2));
}

}  // namespace game
