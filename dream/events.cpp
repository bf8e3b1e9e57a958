/*
 * Builds and runs the three panels a dream run opens over its map: a shop, a choice between two
 * random offers, and a rest stop. Each 创建 lays out a panel and wires its buttons to the
 * component's methods, which change the hero held by the run at FuBen::instance directly. The shop
 * must be stocked and its swap counts reset before its labels are refreshed, and the random event
 * must be rolled before an offer is tapped. Leaving a panel goes through 回到地图, which frees the run
 * for its next event; the elite fight is the exception, as it hands over to the battle panel
 * instead.
 */
#include "dream/events.h"

#include <cmath>

#include "dream/fight.h"
#include "dream/fuben.h"
#include "dream/map.h"
#include "dream/screen_util.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"

namespace game {

namespace {

using namespace dream_ui;

const char* const kNoMoney = "没钱看什么看，一边去！";

// The panel an event lives on, as the run holds it; the event's own node when it stands alone.
void 回到地图(plat::Node* panel, plat::Node& own) {
    // Without a run there is no flag or map to restore, so the only effect is hiding the panel.
    if (FuBen* run = FuBen::instance) {
        run->事件触发中 = false;
        if (run->地图) run->地图->setActive(true);
        if (Yuan* map = run->地图组件()) map->滚动到当前();
    }
    (panel ? *panel : own).setActive(false);
}

// Takes a pointer to member so that each exit can name its own panel field. With no run it gives
// null, which makes 回到地图 hide the caller's own node.
plat::Node* 本面板(plat::Ref<plat::Node> FuBen::*field) {
    return FuBen::instance ? FuBen::instance->*field : nullptr;
}

// Returns the node of the smaller description line, not of the title.
plat::Node& 标题(plat::Node& root, const std::string& title, const std::string& line) {
    文本(root, "标题", {0, 24, 1080, 70}, title, 52, plat::Align::Center, colour::kGold);
    return ui::label(root, "说明", {60, 104, 960, 50}, line, 30, colour::kDim, plat::Align::Center);
}

// A shop slot: a card with a name and a price, tapped to select it.
plat::Node& 商品格(plat::Node& row, const std::string& name, plat::Rect r, const char* nameKey,
                   const char* priceKey, std::function<void()> onClick) {
    // Both labels start empty and are found again by nameKey and priceKey, so a key used here must
    // match the one later passed to 设文本 or find. Slots can share the same keys because the search
    // starts from the slot.
    plat::Node& slot = ui::panel(row, name, r, colour::kCard);
    slot.addButton().onClick(std::move(onClick));
    文本(slot, nameKey, {8, 8, r.w - 16, r.h - 64}, "", 30, plat::Align::Center, colour::kText);
    文本(slot, priceKey, {8, r.h - 54, r.w - 16, 44}, "", 28, plat::Align::Center, colour::kGold);
    return slot;
}

std::string 价格文本(double price) {
    return "价格:" + 数字文本(price);
}

// A missing slot or label is skipped silently, so a mistyped key shows up only as text that does
// not change.
void 设文本(plat::Node* slot, const char* key, const std::string& text) {
    if (!slot) return;
    if (plat::Node* n = slot->find(key); n && n->text()) n->text()->setText(text);
}

}  // namespace

// ---- shop -------------------------------------------------------------------------------------------

ShanDian& ShanDian::创建(plat::Node& root) {
    root.setRect({0, 0, 1080, 1500});
    ui::panel(root, "背景", {0, 0, 1080, 1500}, {26, 34, 56, 255});
    ShanDian& s = root.addComponent<ShanDian>();
    文本(root, "标题", {40, 20, 500, 70}, "梦境商店", 52, plat::Align::Left, colour::kGold);
    s.魂力文本 = &文本(root, "魂力文本", {540, 28, 500, 60}, "", 36, plat::Align::Right, colour::kVioletText);

    // The order of these names fixes the slot index, which is also the index into the stock arrays
    // and the ID passed to the selection methods.
    static constexpr const char* kSkillNames[] = {"出售技能一", "出售技能二", "出售技能三", "出售技能四"};
    static constexpr const char* kExtraNames[] = {"额外出售技能一", "额外出售技能二", "额外出售技能三",
                                                  "额外出售技能四"};
    constexpr float kW = 196, kH = 180, kStep = 206, kX = 25;
    文本(root, "技能栏", {40, 100, 600, 44}, "技能", 32, plat::Align::Left, colour::kDim);
    // The index is captured by value because i changes with each pass. The component can be
    // captured by reference: s refers to the object itself, not to a local copy that ends with
    // this function.
    for (int i = 0; i < 4; ++i)
        s.出售技能[size_t(i)] = &商品格(root, kSkillNames[i], {kX + kStep * float(i), 148, kW, kH},
                                        "技能名字", "技能价格", [&s, i] { s.选中技能(i); });
    s.神秘礼包 = &商品格(root, "神秘礼包", {kX + kStep * 4, 148, kW, kH}, "礼包名字", "礼包价格",
                         [&s] { s.增加属性选中(6); });
    文本(root, "额外栏", {40, 344, 600, 44}, "额外出售", 32, plat::Align::Left, colour::kDim);
    for (int i = 0; i < 4; ++i)
        s.额外出售技能[size_t(i)] = &商品格(root, kExtraNames[i], {kX + kStep * float(i), 392, kW, kH},
                                            "技能名字", "技能价格", [&s, i] { s.额外选中技能(i); });
    s.额外神秘礼包 = &商品格(root, "额外神秘礼包", {kX + kStep * 4, 392, kW, kH}, "礼包名字", "礼包价格",
                             [&s] { s.增加属性选中(6); });

    文本(root, "置换栏", {40, 588, 600, 44}, "属性置换", 32, plat::Align::Left, colour::kDim);
    // One row per attribute swap. The id ties together the description in 增加属性选中, the slot in 标记选中
    // and the case in 确定购买, so renumbering a row means changing all of them.
    struct Swap {
        const char* name;
        const char* caption;
        int id;
        plat::Ref<plat::Node> ShanDian::*field;
    };
    static constexpr Swap kSwaps[] = {{"攻击力物体", "攻击力\n+10", 1, &ShanDian::攻击力物体},
                                      {"防御物体", "防御力\n+5", 2, &ShanDian::防御物体},
                                      {"生命值物体", "生命值\n+50", 3, &ShanDian::生命值物体},
                                      {"增加攻击速度物体", "攻击间隔\n-0.1", 4, &ShanDian::增加攻击速度物体},
                                      {"减少攻击速度物体", "攻击间隔\n+0.1", 5, &ShanDian::减少攻击速度物体}};
    for (int i = 0; i < 5; ++i) {
        const Swap& w = kSwaps[i];
        plat::Node& slot = 商品格(root, w.name, {kX + kStep * float(i), 636, kW, kH}, "名称", "价格",
                                  [&s, id = w.id] { s.增加属性选中(id); });
        // The caption is written once here; later refreshes rewrite only the price label of these
        // slots.
        slot.find("名称")->text()->setText(w.caption);
        s.*(w.field) = &slot;
    }

    plat::Node& info = ui::panel(root, "说明框", {40, 840, 1000, 440}, colour::kPanel);
    s.商品说明文本 =
        &文本(info, "商品说明文本", {30, 20, 940, 400}, "", 32, plat::Align::Left, colour::kText);
    按钮(
        root, "确定购买", {90, 1320, 420, 130}, "确定购买", [&s] { s.确定购买(); },
        plat::ui::palette::kButton, 40);
    按钮(
        root, "退出", {570, 1320, 420, 130}, "离开商店", [&s] { s.退出(); }, plat::ui::palette::kButtonAlt,
        40);
    return s;
}

void ShanDian::awake() {
    instance = this;
}

void ShanDian::onDestroy() {
    // The check matters when a newer shop has already registered itself: destroying the older one
    // must not wipe the newer pointer.
    if (instance == this) instance = nullptr;
}

void ShanDian::刷新魂力() {
    if (魂力文本 && FuBen::instance) 魂力文本->setText("魂力：" + 普通(FuBen::instance->角色.魂力));
}

// Rolls four independent items, so the same skill can turn up more than once in a row. Without a
// run it falls back to stage 1 and no discount.
void ShanDian::填充(std::array<出售物品, 4>& row) {
    plat::Random& random = engine().random();
    const int B = FuBen::instance ? FuBen::instance->大关卡数 : 1;
    const double discount = FuBen::instance ? FuBen::instance->角色.商品打折 : 0;
    for (出售物品& slot : row) {
        出售物品 e;
        // The upper bound is exclusive, so stage 1 gives a base price from 51 to 100.
        const int b = random.range(B + 50, B + 100);
        // The discount is a fraction of the base price and is cut to a whole number before it is
        // subtracted. With a base of 70 and a discount of 0.25, 17.5 becomes 17 and the price is
        // 53.
        e.商品价格 = b - int(std::trunc(discount * b));
        e.商品类型 = random.range(1, 5);
        // The type must be rolled first because it decides which catalogue bounds the position.
        // That catalogue must already be built and hold rows, since neither the table nor the row
        // is checked for null here.
        e.商品ID = random.range(0, int(梦境技能目录(e.商品类型)->size()));
        const 梦境副本技能类型* skill = 梦境技能(e.商品类型, e.商品ID);
        e.商品名字 = skill->技能名称;
        e.商品描述 = skill->技能描述;
        slot = std::move(e);
    }
}

// Restocks both skill rows and selects the first slot of the main row. The slot labels keep their
// old text until 技能文本刷新 runs.
void ShanDian::商店商品载入() {
    刷新魂力();
    填充(出售的技能);
    // The text describes slot 0 to agree with the selection set just below, so confirming at once
    // buys the item being described.
    商品说明文本->setText("商品说明:\n" + 出售的技能[0].商品名字 + "\n" + 出售的技能[0].商品描述);
    当前选类型 = 1;
    当前技能选中 = 0;
    填充(额外出售的技能);
    标记选中();
}

void ShanDian::商店神秘大礼包载入() {
    // The last two counts multiply a price of 100, so they start at 1 to make the first purchase
    // cost 100 instead of nothing.
    出售属性 = {1, 1, 1, 1, 1};
    神秘大礼包 = 1;
    额外神秘大礼包 = FuBen::instance ? FuBen::instance->角色.商店额外出售宝物 : 0;
    auto show = [](plat::Node* slot, int n) {
        设文本(slot, "礼包名字", n != 0 ? "神秘礼包" : "暂无商品");
        设文本(slot, "礼包价格", 价格文本(n != 0 ? 300 : 0));
    };
    show(神秘礼包, 神秘大礼包);
    show(额外神秘礼包, 额外神秘大礼包);
}

// Redraws the slots from the stock arrays and swap counts, and so has to run after each change to
// them.
void ShanDian::技能文本刷新() {
    for (size_t i = 0; i < 4; ++i) {
        设文本(出售技能[i], "技能名字", 出售的技能[i].商品名字);
        设文本(出售技能[i], "技能价格", 价格文本(出售的技能[i].商品价格));
        设文本(额外出售技能[i], "技能名字", 额外出售的技能[i].商品名字);
        设文本(额外出售技能[i], "技能价格", 价格文本(额外出售的技能[i].商品价格));
        // All skill cards go back to the normal colour before the sold ones are dimmed; otherwise
        // a restocked slot would stay dim.
        for (plat::Node* slot : {出售技能[i], 额外出售技能[i]})
            if (slot && slot->image()) slot->image()->setColor(colour::kCard);
    }
    for (size_t i = 0; i < 4; ++i) {
        if (出售的技能[i].已售出() && 出售技能[i]) 出售技能[i]->image()->setColor(colour::kCardDim);
        if (额外出售的技能[i].已售出() && 额外出售技能[i])
            额外出售技能[i]->image()->setColor(colour::kCardDim);
    }
    // The first three swaps have a fixed price that 确定购买 repeats as its own literal, so the two
    // must change together. The last two cost 100 times their count: 100, then 200, then 300.
    设文本(攻击力物体, "价格", 价格文本(100));
    设文本(防御物体, "价格", 价格文本(100));
    设文本(生命值物体, "价格", 价格文本(100));
    设文本(增加攻击速度物体, "价格", 价格文本(出售属性[3] * 100));
    设文本(减少攻击速度物体, "价格", 价格文本(出售属性[4] * 100));
    刷新魂力();
    标记选中();
}

// Reads the selection as a pair: kind 1 is the main skill row and kind 2 the extra row, both with
// slots 0 to 3, while kind 3 is the swaps with ids from 1. A pair outside these ranges hides the
// frame.
void ShanDian::标记选中() {
    // A gold frame behind the selected slot.
    plat::Node* selected = nullptr;
    if (当前选类型 == 1 && 当前技能选中 >= 0 && 当前技能选中 < 4) selected = 出售技能[size_t(当前技能选中)];
    if (当前选类型 == 2 && 当前技能选中 >= 0 && 当前技能选中 < 4)
        selected = 额外出售技能[size_t(当前技能选中)];
    if (当前选类型 == 3) {
        // Swap ids start at 1, so the null at index 0 is only a filler that keeps id and index
        // equal.
        plat::Node* const swaps[] = {nullptr,          攻击力物体,       防御物体, 生命值物体,
                                     增加攻击速度物体, 减少攻击速度物体, 神秘礼包};
        if (当前技能选中 >= 1 && 当前技能选中 <= 6) selected = swaps[当前技能选中];
    }
    // The frame is created on the first call and found by name afterwards, so only one exists per
    // shop.
    plat::Node* frame = node().find("选中框");
    if (!frame) {
        frame = &ui::panel(node(), "选中框", {0, 0, 0, 0}, colour::kGold);
        frame->setSiblingIndex(1);  // just above the backdrop, under the slots
    }
    frame->setActive(selected != nullptr);
    if (selected) {
        const plat::Rect r = selected->rect();
        // The frame sticks out 6 units on each side. The first skill slot at 25, 148 with size 196
        // by 180 gets a frame at 19, 142 with size 208 by 192.
        frame->setRect({r.x - 6, r.y - 6, r.w + 12, r.h + 12});
    }
}

void ShanDian::选中技能(int ID) {
    if (ID < 0 || ID >= 4) return;
    当前选类型 = 1;
    当前技能选中 = ID;
    const 出售物品& e = 出售的技能[size_t(ID)];
    商品说明文本->setText("技能说明\n技能名称：" + e.商品名字 + "\n技能描述：" + e.商品描述);
    刷新魂力();
    标记选中();
}

void ShanDian::额外选中技能(int ID) {
    if (ID < 0 || ID >= 4) return;
    当前选类型 = 2;
    当前技能选中 = ID;
    const 出售物品& e = 额外出售的技能[size_t(ID)];
    商品说明文本->setText("技能说明\n技能名称：" + e.商品名字 + "\n技能描述：" + e.商品描述);
    刷新魂力();
    标记选中();
}

// The ID is stored unchecked, unlike in the skill rows. An unknown one leaves the old description,
// hides the frame and reaches the default case on purchase.
void ShanDian::增加属性选中(int ID) {
    当前选类型 = 3;
    当前技能选中 = ID;
    static constexpr const char* kTexts[] = {
        "",
        "置换属性:\n增加攻击力\n增加攻击力:10点",
        "置换属性:\n增加防御力\n增加防御力:5点",
        "置换属性:\n增加生命值\n增加生命值:50点",
        "置换属性:\n减少攻击间隔\n减少攻击间隔:0.1点(注:低于攻速极限将不再减少攻击间隔,并且不退钱 -.-)",
        "置换属性:\n增加攻击间隔\n增加攻击间隔:0.1点(这是增加攻击间隔的!不要买错了!)",
        "????:\n神秘大礼包\n似乎啥都可以开出来，但却总开不出你想要的。\nRNM退钱！"};
    if (ID >= 1 && ID <= 6) 商品说明文本->setText(kTexts[ID]);
    刷新魂力();
    标记选中();
}

// Buys whatever the last tap selected. Nothing happens without a run, on an invalid slot or on an
// item already sold.
void ShanDian::确定购买() {
    plat::log().info("dream shop: buy type {} slot {}", 当前选类型, 当前技能选中);
    FuBen* run = FuBen::instance;
    if (!run) return;
    副本角色& h = run->角色;
    if (当前选类型 == 1 || 当前选类型 == 2) {
        if (当前技能选中 < 0 || 当前技能选中 >= 4) return;
        出售物品& slot = (当前选类型 == 1 ? 出售的技能 : 额外出售的技能)[size_t(当前技能选中)];
        if (slot.已售出()) return;
        if (h.魂力 >= slot.商品价格) {
            h.魂力 -= slot.商品价格;
            run->获得技能(slot.商品类型, slot.商品ID);
            // The message has to be built before the slot is reset, because the reset wipes the
            // item's name. The refresh comes last so that it draws the emptied slot.
            商品说明文本->setText(slot.商品名字 + "购买成功！");
            slot = 出售物品{};
            技能文本刷新();
        } else {
            商品说明文本->setText(kNoMoney);
        }
        return;
    }
    if (当前选类型 != 3) return;
    // Takes the whole price or nothing: when the balance is too low it returns false and leaves it
    // untouched. A balance equal to the price is enough.
    auto pay = [&](int price) {
        if (h.魂力 < price) return false;
        h.魂力 -= price;
        return true;
    };
    std::string result;
    switch (当前技能选中) {
        case 1:
            if (!pay(100)) {
                result = kNoMoney;
                break;
            }
            h.攻击力 += 10;
            出售属性[0] += 1;
            result = "购买成功，攻击力增加10点！";
            break;
        case 2:
            if (!pay(100)) {
                result = kNoMoney;
                break;
            }
            h.防御力 += 5;
            出售属性[1] += 1;
            result = "购买成功，防御力增加5点！";
            break;
        case 3:
            if (!pay(100)) {
                result = kNoMoney;
                break;
            }
            // Maximum and current health rise together, so the missing amount stays the same: 120
            // of 200 becomes 170 of 250.
            h.最大生命值 += 50;
            h.当前生命值 += 50;
            出售属性[2] += 1;
            result = "购买成功，生命值增加50点！";
            break;
        case 4: {
            // The price is computed before the count goes up, so it equals the one on the label.
            const int price = 出售属性[3] * 100;
            if (h.魂力 < price) {
                result = kNoMoney;
            } else if (!(h.攻击速度 - 0.1 > 0.2)) {
                result = "攻击速度已达到上限。";
            } else {
                pay(price);
                h.攻击速度 -= 0.1;
                出售属性[3] += 1;
                result = "购买成功，攻击间隔减少0.1！";
            }
            break;
        }
        case 5:
            if (!pay(出售属性[4] * 100)) {
                result = kNoMoney;
                break;
            }
            // A longer interval has no upper limit here; only the rising price holds it back.
            h.攻击速度 += 0.1;
            出售属性[4] += 1;
            result = "购买成功，攻击间隔增加0.1！";
            break;
        default:
            // The mystery packs are shown but have nothing to buy.
            技能文本刷新();
            return;
    }
    商品说明文本->setText(result);
    技能文本刷新();
}

void ShanDian::退出() {
    回到地图(本面板(&FuBen::商店事件), node());
}

// ---- random event -------------------------------------------------------------------------------------

namespace {

// The four numbers are fractions added to the hero's percentage bonuses, in the order health,
// attack, attack speed, defence. The order is fixed whatever the key says, so 增攻击减生命 still lists
// its -0.15 of health first.
struct 随机效果 {
    const char* key;
    double 生命, 攻击, 攻速, 防御;
    const char* result;
};

// Rows are found by comparing key text, so a key must be spelled exactly as in the offer tables.
// 英雄升级 and 精英战 have no row because 随机事件触发 handles them itself.
constexpr 随机效果 kEffects[] = {
    {"增生命减攻击", 0.2, -0.1, 0, 0, "成功增加20%的生命值增幅，减少了10%的攻击力增幅"},
    {"增生命减攻速", 0.2, 0, -0.1, 0, "成功增加20%的生命值增幅，减少10%的攻击速度"},
    {"增生命减防御", 0.2, 0, 0, -0.05, "成功增加20%的生命值增幅，减少5%的防御力增幅"},
    {"增攻击减生命", -0.15, 0.15, 0, 0, "增加15%的攻击力增幅，减少15%的生命值增幅"},
    {"增攻击减攻速", 0, 0.15, -0.1, 0, "增加15%的攻击力增幅，减少10%的攻击速度"},
    {"增攻击减防御", 0, 0.15, 0, -0.05, "增加15%的攻击力增幅，减少5%的防御力增幅"},
    {"增攻速减生命", -0.15, 0, 0.1, 0, "增加10%的攻击速度，减少15%的生命值增幅"},
    {"增攻速减攻击", 0, -0.1, 0.1, 0, "增加10%的攻击速度，减少10%的攻击力增幅"},
    {"增攻速减防御", 0, 0, 0.1, -0.05, "增加10%的攻击速度，减少5%的防御力增幅"},
    {"增防御减生命", -0.15, 0, 0, 0.1, "增加10%的防御力增幅，减少15%的生命值增幅"},
    {"增防御减攻击", 0, -0.1, 0, 0.1, "增加10%的防御力增幅，减少10%的攻击力增幅"},
    {"增防御减攻速", 0, 0, -0.1, 0.1, "增加10%的防御力增幅，减少10%的攻击速度"},
    {"增加生命值", 0.1, 0, 0, 0, "增加10%生命值增幅"},
    {"增加攻击力", 0, 0.05, 0, 0, "增加当5%的攻击增幅"},
    {"增加攻击速度", 0, 0, 0.05, 0, "增加5%的攻击速度"},
    {"增加防御力", 0, 0, 0, 0.05, "增加5%的防御力增幅"},
};

// The label is what the player reads; the key is what the panel stores and later looks up.
struct 选项 {
    const char* label;
    const char* key;
};

// Offer one by group (1 to 4) and variant (1 to 3).
constexpr 选项 kOfferOne[4][3] = {
    {{"增加20%的生命值增幅，减少当10%的攻击力增幅(绿字)", "增生命减攻击"},
     {"增加20%的生命值增幅，减少10%的攻击速度(绿字)", "增生命减攻速"},
     {"增加20%的生命值增幅，减少5%的防御力增幅(绿字)", "增生命减防御"}},
    {{"增加15%的攻击力增幅，减少15%的生命值增幅(绿字)", "增攻击减生命"},
     {"增加15%的攻击力增幅，减少10%的攻击速度(绿字)", "增攻击减攻速"},
     {"增加15%的攻击力增幅，减少5%的防御力增幅(绿字)", "增攻击减防御"}},
    {{"增加10%的攻击速度，减少15%的生命值增幅(绿字)", "增攻速减生命"},
     {"增加10%的攻击速度，减少10%的攻击力增幅(绿字)", "增攻速减攻击"},
     {"增加10%的攻击速度，减少5%的防御力增幅(绿字)", "增攻速减防御"}},
    {{"增加10%的防御力增幅，减少15%的生命值增幅(绿字)", "增防御减生命"},
     {"增加10%的防御力增幅，减少10%的攻击力增幅(绿字)", "增防御减攻击"},
     {"增加10%的防御力增幅，减少10%的攻击速度(绿字)", "增防御减攻速"}},
};

constexpr 选项 kOfferTwo[6] = {
    {"英雄等级提升二级", "英雄升级"},           {"增加10%的生命值增幅(绿字)", "增加生命值"},
    {"增加5%的攻击增幅(绿字)", "增加攻击力"},   {"增加5%的攻击速度(绿字)", "增加攻击速度"},
    {"增加5%的防御力增幅(绿字)", "增加防御力"}, {"战斗【一个强大的敌人】", "精英战"},
};

// Relies on the button having a child named "Text", the name the offers are built with in 创建.
void 按钮文字(plat::Button* b, const std::string& text) {
    if (!b) return;
    if (plat::Node* n = b->node().find("Text"); n && n->text()) n->text()->setText(text);
}

}  // namespace

SuiJi& SuiJi::创建(plat::Node& root) {
    root.setRect({0, 0, 1080, 1500});
    ui::panel(root, "背景", {0, 0, 1080, 1500}, {34, 26, 58, 255});
    SuiJi& s = root.addComponent<SuiJi>();
    标题(root, "奇遇", "命运给了你两个选择，只能选择其中一个：");
    // Returns the button rather than the panel node, because later code needs it to set the label
    // and to lock the choice.
    auto offer = [&](const char* name, float y, int which) {
        plat::Node& n = ui::panel(root, name, {90, y, 900, 220}, colour::kCard);
        plat::Button& b = n.addButton();
        b.onClick([&s, which] { s.随机事件触发(which); });
        文本(n, "Text", {30, 20, 840, 180}, "", 36, plat::Align::Center, colour::kText);
        return &b;
    };
    s.随机事件一按钮 = offer("随机事件一按钮", 200, 1);
    s.随机事件二按钮 = offer("随机事件二按钮", 460, 2);
    plat::Node& result = ui::panel(root, "结果框", {90, 730, 900, 400}, colour::kPanel);
    s.触发事件 = &文本(result, "触发事件", {30, 20, 840, 360}, "", 32, plat::Align::Center, colour::kGreen);
    按钮(
        root, "退出事件", {290, 1200, 500, 130}, "离开", [&s] { s.退出事件(); },
        plat::ui::palette::kButtonAlt, 40);
    return s;
}

void SuiJi::awake() {
    instance = this;
}

void SuiJi::onDestroy() {
    if (instance == this) instance = nullptr;
}

// Rolls a fresh pair of offers and unlocks both buttons, which the previous choice left disabled.
void SuiJi::随机事件初始化() {
    plat::Random& random = engine().random();
    const int group = random.range(1, 5);
    const int variant = random.range(1, 4);
    // Rolls start at 1 and exclude the upper bound, hence the subtraction. Group 2 with variant 3
    // reads kOfferOne[1][2], which is 增攻击减防御: attack +0.15 and defence -0.05.
    const 选项& one = kOfferOne[group - 1][variant - 1];
    按钮文字(随机事件一按钮, one.label);
    随机事件一触发事件 = one.key;
    const 选项& two = kOfferTwo[random.range(1, 7) - 1];
    按钮文字(随机事件二按钮, two.label);
    随机事件二触发事件 = two.key;
    触发事件->setText("");
    if (随机事件一按钮) 随机事件一按钮->setInteractable(true);
    if (随机事件二按钮) 随机事件二按钮->setInteractable(true);
}

// Applies the stored offer of the tapped button, 1 or 2. Ordinary offers go through the effect
// table, while the level-up and the elite fight are matched by key after it.
void SuiJi::随机事件触发(int 按钮) {
    FuBen* run = FuBen::instance;
    const std::string key = 按钮 == 1 ? 随机事件一触发事件 : 按钮 == 2 ? 随机事件二触发事件 : std::string();
    if (run) {
        副本角色& h = run->角色;
        for (const 随机效果& e : kEffects)
            if (key == e.key) {
                // Bonuses add up instead of compounding: taking a 20% health offer twice raises
                // the field by 0.4. Keys are unique in the table, so at most one row applies.
                h.增加生命值百分比 += e.生命;
                h.增加攻击力百分比 += e.攻击;
                h.增加攻击速度百分比 += e.攻速;
                h.增加防御力百分比 += e.防御;
                触发事件->setText(e.result);
            }
        if (key == "英雄升级") {
            // The label promises two levels, so the upgrade is called twice.
            run->英雄升级(触发事件);
            run->英雄升级(触发事件);
        } else if (key == "精英战") {
            // The fight replaces this panel without going through 回到地图, which would clear the
            // run's event flag and show the map while the battle is still open.
            if (run->战斗事件) run->战斗事件->setActive(true);
            if (ZhanDou::instance) ZhanDou::instance->角色属性初始化("精英");
            触发事件->setText("");
            随机事件一触发事件.clear();
            随机事件二触发事件.clear();
            cancelTimers();
            // The fight's exit clears the open event and brings the map back.
            (run->随机事件 ? *run->随机事件 : node()).setActive(false);
        }
    }
    // Only one offer may be taken, so both buttons lock after either choice and stay locked until
    // the next roll.
    if (随机事件一按钮) 随机事件一按钮->setInteractable(false);
    if (随机事件二按钮) 随机事件二按钮->setInteractable(false);
}

// The stored keys are cleared so that an old offer cannot be applied before the next roll.
void SuiJi::退出事件() {
    cancelTimers();
    触发事件->setText("");
    随机事件一触发事件.clear();
    随机事件二触发事件.clear();
    回到地图(本面板(&FuBen::随机事件), node());
}

// ---- rest -----------------------------------------------------------------------------------------------

XiuXI& XiuXI::创建(plat::Node& root) {
    root.setRect({0, 0, 1080, 1500});
    ui::panel(root, "背景", {0, 0, 1080, 1500}, {40, 30, 26, 255});
    XiuXI& x = root.addComponent<XiuXI>();
    标题(root, "休息", "篝火旁稍作休整：可以恢复生命，或选择一项属性提升");
    // The operation is a pointer to member captured by value, since the parameter is gone by the
    // time the button is tapped.
    auto choice = [&](const char* name, float y, const char* caption, void (XiuXI::*op)()) {
        plat::Node& n = 按钮(
            root, name, {140, y, 800, 140}, caption, [&x, op] { (x.*op)(); }, plat::ui::palette::kButton, 40);
        return n.button();
    };
    x.恢复生命值按钮 = choice("恢复生命值按钮", 200, "恢复生命值", &XiuXI::回复生命值);
    x.增加攻击力按钮 = choice("增加攻击力按钮", 370, "攻击力提升10%", &XiuXI::增加攻击力百分比);
    x.增加生命值按钮 = choice("增加生命值按钮", 540, "生命值提升20%", &XiuXI::增加生命值百分比);
    x.增加防御力按钮 = choice("增加防御力按钮", 710, "防御力提升10%", &XiuXI::增加防御力百分比);
    plat::Node& result = ui::panel(root, "结果框", {140, 890, 800, 200}, colour::kPanel);
    x.触发事件 = &文本(result, "触发事件", {20, 20, 760, 160}, "", 36, plat::Align::Center, colour::kGreen);
    按钮(
        root, "退出事件", {290, 1200, 500, 130}, "离开", [&x] { x.退出事件(); },
        plat::ui::palette::kButtonAlt, 40);
    return x;
}

void XiuXI::awake() {
    instance = this;
}

void XiuXI::onDestroy() {
    if (instance == this) instance = nullptr;
}

// The value goes straight to setInteractable, so despite the name false locks the three attribute
// buttons and true unlocks them.
void XiuXI::按钮禁用(bool 是否) {
    for (plat::Button* b : {增加攻击力按钮, 增加生命值按钮, 增加防御力按钮})
        if (b) b->setInteractable(是否);
}

void XiuXI::回复生命值() {
    按钮禁用(false);
    if (FuBen* run = FuBen::instance) {
        副本角色& h = run->角色;
        // Healing multiplies current health by 1.5 and stops at the maximum. With a maximum of
        // 200, 100 becomes 150, while 160 would reach 240 and is held at 200. A badly hurt hero
        // gains little: 20 becomes 30.
        h.当前生命值 = h.最大生命值 < h.当前生命值 * 1.5 ? h.最大生命值 : h.当前生命值 * 1.5;
    }
    触发事件->setText("恢复生命值成功！");
}

void XiuXI::增加攻击力百分比() {
    按钮禁用(false);
    // Raises the attack value itself, not the percentage field the random events use, so repeated
    // rests compound: 100 becomes 110, then 121.
    if (FuBen* run = FuBen::instance) run->角色.攻击力 += run->角色.攻击力 * 0.1;
    触发事件->setText("成功增加10%攻击力！");
}

void XiuXI::增加生命值百分比() {
    按钮禁用(false);
    if (FuBen* run = FuBen::instance) {
        副本角色& h = run->角色;
        // Both values grow by the same share, so the health ratio is kept: 100 of 200 becomes 120
        // of 240.
        h.当前生命值 += h.当前生命值 * 0.2;
        h.最大生命值 += h.最大生命值 * 0.2;
    }
    触发事件->setText("成功增加20%生命值！");
}

void XiuXI::增加防御力百分比() {
    按钮禁用(false);
    // Works on the current defence value, so earlier shop purchases enlarge the gain: 50 gives 5
    // more, 100 gives 10.
    if (FuBen* run = FuBen::instance) run->角色.防御力 += run->角色.防御力 * 0.1;
    触发事件->setText("成功增加10%防御力！");
}

void XiuXI::退出事件() {
    cancelTimers();
    触发事件->setText("");
    回到地图(本面板(&FuBen::休息事件), node());
}

}  // namespace game
