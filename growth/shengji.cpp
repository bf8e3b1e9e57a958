#include "growth/shengji.h"

#include <cstdint>
#include <string>

#include "battle/number_format.h"
#include "battle/roster_row.h"
#include "battle/short_text.h"
#include "battle/tip_text.h"
#include "growth/growth_items.h"
#include "growth/upgrade_rules.h"
#include "platform/engine.h"
#include "platform/float_chars.h"
#include "platform/node.h"
#include "platform/number_text.h"
#include "platform/ui.h"
#include "state/record.h"
#include "state/registries.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;
using plat::Rect;

constexpr float kTipSeconds = 3;
constexpr double kSpeedFloor = 0.2;
constexpr const char* kHighlight = "<color=#00FF01FF>(";
constexpr const char* kHighlightEnd = "%)</color>";
constexpr plat::Color kCard{24, 28, 48, 255};
constexpr const char* k改名模板 = "改名";  // the roster's rename dialog

plat::Text& 文字(plat::Node& parent, const char* name, Rect r, int size = 34,
                 plat::Color color = ui::palette::kText, Align align = Align::Left) {
    return *ui::label(parent, name, r, {}, size, color, align).text();
}

// The level multiplier of a skill: level 3 reads 1.3, level 0 reads 1.
std::string 技能倍数文本(int 等级) {
    return plat::formatGeneral(等级 * 0.1 + 1);
}

// Catalogue text with the level multiplier written in.
std::string 技能描述文本(const std::string& 描述, const std::string& factor) {
    std::string out;
    static constexpr std::string_view kKey = "技能等级";
    size_t from = 0;
    for (size_t at; (at = 描述.find(kKey, from)) != std::string::npos; from = at + kKey.size())
        out.append(描述, from, at - from).append(factor);
    out.append(描述, from);
    return out;
}

// A double as its bits: the same bits always format to the same text.
uint64_t 位(double v) {
    return plat::bitsOf(v);
}

}  // namespace

shengji& shengji::创建(plat::Node& parent) {
    plat::Node& root = ui::modal(parent, "shengji");
    shengji& s = root.addComponent<shengji>();
    // Opaque, so the battle beneath never reads through the figures.
    plat::Node& card = ui::panel(root, "面板", {40, 110, 1000, 1700}, kCard);

    plat::Node& lock = ui::panel(card, "锁定", {30, 26, 150, 72}, ui::palette::kPanelLight);
    lock.addButton().onClick([&s] { s.锁定(); });
    s.锁定文本 = &文字(lock, "锁定文本", {0, 0, 150, 72}, 32, ui::palette::kText, Align::Center);
    s.头像 = ui::picture(card, "头像", {190, 18, 88, 88}, "juese/hero_1").image();
    s.角色名称 = &文字(card, "角色名称", {290, 22, 390, 80}, 50, ui::palette::kGold, Align::Center);
    // Fingertip-wide (132 units on the narrowest phone) and a finger apart.
    ui::button(
        card, "改名", {690, 18, 136, 88}, "改名", [&s] { s.改名(); }, ui::palette::kButtonAlt, 32);
    ui::button(
        card, "dianji", {850, 18, 136, 88}, "关闭", [&s] { s.dianji(); }, ui::palette::kDanger, 32);

    // The sections are packed to the line heights phone text takes, so that the skills below get
    // room for three lines of description each.
    plat::Node& stats = ui::panel(card, "属性", {30, 126, 940, 220}, ui::palette::kPanelLight);
    s.角色等级 = &文字(stats, "角色等级", {30, 12, 430, 48});
    s.成长值 = &文字(stats, "成长值", {480, 12, 430, 48});
    s.攻击力 = &文字(stats, "攻击力", {30, 62, 880, 48});
    s.攻击速度 = &文字(stats, "攻击速度", {30, 112, 430, 48});
    s.攻击速度等级 = &文字(stats, "攻击速度等级", {480, 112, 430, 48});
    s.攻击力等级 = &文字(stats, "攻击力等级", {30, 162, 430, 48});
    ui::label(stats, "兽肉", {480, 162, 90, 48}, "兽肉", 34, ui::palette::kTextDim, Align::Left);
    s.需要的兽肉文本 = &文字(stats, "需要的兽肉文本", {570, 162, 340, 48});

    plat::Node& attack = ui::panel(card, "攻击力升级", {30, 366, 940, 350}, ui::palette::kPanelLight);
    ui::button(
        attack, "左边", {30, 16, 110, 90}, "◀", [&s] { s.左边(); }, ui::palette::kButtonAlt, 40);
    s.升级图标.push_back(ui::picture(attack, "升级图标", {170, 21, 80, 80}, {}).image());
    s.升级消耗文本 = &文字(attack, "升级消耗文本", {260, 16, 520, 90}, 38, ui::palette::kText, Align::Center);
    ui::button(
        attack, "右边", {800, 16, 110, 90}, "▶", [&s] { s.右边(); }, ui::palette::kButtonAlt, 40);
    s.增加的攻击力 = &文字(attack, "增加的攻击力", {30, 114, 880, 52});
    s.升级攻击力所需金币 =
        &文字(attack, "升级攻击力所需金币", {30, 166, 880, 62}, 44, ui::palette::kGold, Align::Center);
    ui::button(attack, "攻击力升级按钮", {30, 250, 420, 86}, "升级", [&s] { s.攻击力升级按钮(); });
    ui::button(attack, "一键升级攻击力", {490, 250, 420, 86}, "一键升级", [&s] { s.一键升级攻击力(); });

    plat::Node& speed = ui::panel(card, "攻击速度升级", {30, 736, 940, 286}, ui::palette::kPanelLight);
    s.增加的攻击速度 = &文字(speed, "增加的攻击速度", {30, 14, 880, 52});
    s.升级攻击速度所需金币 =
        &文字(speed, "升级攻击速度所需金币", {30, 66, 880, 62}, 44, ui::palette::kGold, Align::Center);
    s.疾风丹数量 = &文字(speed, "疾风丹数量", {30, 128, 880, 48}, 30, ui::palette::kTextDim, Align::Center);
    s.升级速度按钮 = ui::button(speed, "攻击速度升级按钮", {30, 184, 420, 86}, "经验升级", [&s] {
                         s.攻击速度升级按钮();
                     }).button();
    s.疾风丹按钮 = ui::button(
                       speed, "疾风丹升级按钮", {490, 184, 420, 86}, "疾风丹升级",
                       [&s] { s.疾风丹升级按钮(); }, ui::palette::kButtonAlt)
                       .button();

    // Rows a finger's gap apart, so a slot's change and the next slot's never meet under a fingertip;
    // the first starts low enough that its level button keeps that gap from the speed buttons too. A
    // description takes the row's whole width below its name, three lines on the narrowest phone.
    plat::Node& skills = ui::panel(card, "技能", {30, 1042, 940, 630}, ui::palette::kPanelLight);
    static constexpr const char* kSlot[] = {"技能一", "技能二", "技能三"};
    for (int i = 0; i < 3; ++i) {
        plat::Node& row = ui::box(skills, kSlot[i], {20, 42.0f + 199 * i, 900, 175});
        s.技能名称[i] = &文字(row, "名称", {0, 0, 900, 64}, 34, ui::palette::kGold);
        s.技能描述[i] = &文字(row, "描述", {0, 64, 900, 111}, 28, ui::palette::kTextDim);
    }

    // The growth sheet and its tool bar (growth_items.cpp).
    成长道具::加入(s);
    // The skill slots' buttons and their two dialogs (skill_slots.cpp).
    s.加入技能栏();
    root.setActive(false);
    // A hero card on the battle screen opens the panel on its hero.
    juese0::点击卡片 = &shengji::打开;
    return s;
}

void shengji::打开(int 下标) {
    基础& r = *全局数据::数据;
    if (下标 < 0 || size_t(下标) >= r.角色.size()) return;
    if (下标 == 0 && r.新手教程 == 0) r.新手教程 = 1;
    选中的角色::数组下标 = 下标;
    if (!instance) return;
    instance->node().setActive(true);
    instance->刷新升级();
    // Prices at once, so a button pressed before the next frame pays this hero's price, not the last.
    instance->刷新UI();
}

void shengji::awake() {
    instance = this;
}

void shengji::start() {
    基础& r = *全局数据::数据;
    if (r.新手教程 == 5) r.新手教程 = 9;
}

void shengji::onDestroy() {
    if (instance == this) {
        instance = nullptr;
        juese0::点击卡片 = nullptr;
    }
}

void shengji::update(float) {
    刷新UI();
}

角色* shengji::选中角色() {
    int i = 选中的角色::数组下标;
    if (i < 0) return nullptr;
    基础& r = *全局数据::数据;
    if (size_t(i) >= r.角色.size()) {
        // The hero was dismissed (or the record replaced) while the panel was open.
        dianji();
        return nullptr;
    }
    return &r.角色[size_t(i)];
}

void shengji::提示(const char* 文字) {
    if (TXTwenben::instance) TXTwenben::instance->提示文本(文字, kTipSeconds);
}

void shengji::刷新UI() {
    角色* hp = 选中角色();
    if (!hp) return;
    const 角色& h = *hp;
    const 基础& r = *全局数据::数据;

    // The texts follow from the hero and three figures of the record; rebuilding them only when one of
    // those changed keeps a frame of an open panel to a few comparisons.
    const int curioLevel = r.奇物.empty() ? 0 : r.奇物[0];
    const bool same = 缓存_.有 && 缓存_.角色 == h && 缓存_.奇物 == curioLevel && 缓存_.疾风丹 == r.疾风丹 &&
                      缓存_.金币消耗减少 == 全局属性加成::金币消耗减少 && 缓存_.记法 == 当前记法();
    // The working values: the buttons pay what this computed. They follow from the hero and the cost
    // reduction alone, so a frame that finds both as the last one did has them already.
    const bool valid = 有效货币(h.当前升级) && size_t(h.当前升级) < h.升级次数.size();
    if (!same) {
        需要的兽肉 = plat::roundToInt(h.成长值);
        攻速升级所需经验 = game::攻速升级所需经验(h);
        升级增加的攻击力 = 升级增加攻击力(h);
        // A currency index from outside the table prices nothing and reads no per-currency array.
        if (valid) {
            int n = h.升级次数[size_t(h.当前升级)];
            升级所需金币 = 攻击力升级价格(h.当前升级, n, 升级增加的攻击力, 全局属性加成::金币消耗减少);
        }
        升级增加的攻击速度 = 升级增加攻击速度(h);
    }
    const bool faster = h.攻击速度 > kSpeedFloor;
    升级速度按钮->setInteractable(faster);
    疾风丹按钮->setInteractable(faster);
    if (same) return;
    // Field by field, so the hero's copy keeps its buffers: a hit changes its experience every few
    // frames.
    缓存_.有 = true;
    缓存_.角色 = h;
    缓存_.奇物 = curioLevel;
    缓存_.疾风丹 = r.疾风丹;
    缓存_.金币消耗减少 = 全局属性加成::金币消耗减少;
    缓存_.记法 = 当前记法();

    for (int i = 0; i < 3; ++i) {
        int k = i == 0 ? h.技能一 : i == 1 ? h.技能二 : h.技能三;
        int L = i == 0 ? h.技能一等级 : i == 1 ? h.技能二等级 : h.技能三等级;
        const size_t at = size_t(i);
        if (k < 0 || size_t(k) >= 全局技能::技能.size()) {
            技能名称[i]->setText("无");
            技能描述[i]->setText("该技能栏暂时没有技能，点击此处技能栏可以抽取技能。");
            技能依据_[at].有 = false;  // the next skill in the slot writes its texts again
            continue;
        }
        // The texts follow from the level and the catalogue's own two texts, compared as they are.
        const 技能类型& e = 全局技能::技能[size_t(k)];
        const bool 同文 = 技能依据_[at].有 && 技能名_[at] == e.技能名称 && 技能原文_[at] == e.技能描述;
        if (技能依据_[at].变了(uint64_t(uint32_t(L))) || !同文) {
            技能名_[at] = e.技能名称;
            技能原文_[at] = e.技能描述;
            技能名称[i]->setText(e.技能名称 + "LV:" + std::to_string(L));
            技能描述[i]->setText(技能描述文本(e.技能描述, 技能倍数文本(L)));
        }
    }
    if (兽肉依据_.变了(uint64_t(uint32_t(需要的兽肉)))) 需要的兽肉文本->setText(数字文本(需要的兽肉));
    // The step before the 0.2 floor is applied: the text shows the hero's growth step as it is.
    if (攻速成长依据_.变了(位(h.攻击速度成长)))
        增加的攻击速度->setText("增加的攻击速度： " + plat::formatGeneral(h.攻击速度成长));
    if (增加攻击依据_.变了(位(升级增加的攻击力)))
        增加的攻击力->setText("增加的攻击力： " + 常规数字文本(升级增加的攻击力));
    if (金币依据_.变了(valid, 位(升级所需金币)))
        升级攻击力所需金币->setText(valid ? shoushang::数值转换(升级所需金币, 3) : "");
    if (经验依据_.变了(位(h.攻击速度经验), uint64_t(uint32_t(攻速升级所需经验))))
        升级攻击速度所需金币->setText(数字条(h.攻击速度经验, 攻速升级所需经验));
    if (!名字依据_.有 || !同文(h.名字, 名字_)) {
        名字依据_.有 = true;
        名字_ = h.名字;
        角色名称->setText(h.名字.value_or(""));
    }
    // One face per roster place, so the same hero keeps its face while it stays there.
    if (头像 && 头像依据_.变了(uint64_t(uint32_t(选中的角色::数组下标))))
        头像->setSprite("juese/hero_" + std::to_string(选中的角色::数组下标 + 1));
    if (等级依据_.变了(uint64_t(uint32_t(h.等级)))) 角色等级->setText("等级:" + std::to_string(h.等级));
    if (攻击力依据_.变了(位(h.攻击力), uint64_t(uint32_t(curioLevel))))
        攻击力->setText("攻击力:" + shoushang::数值转换(h.攻击力 * (curioLevel * 0.01 + 1), 3) + kHighlight +
                        std::to_string(curioLevel) + kHighlightEnd);
    if (攻速依据_.变了(位(h.攻击速度)))
        攻击速度->setText(h.攻击速度 <= 0.1 ? std::string("攻击速度: 0.1")
                                            : "攻击速度:" + plat::formatFixed(h.攻击速度, 3));
    if (攻击力等级依据_.变了(uint64_t(uint32_t(h.攻击力等级))))
        攻击力等级->setText("攻击力等级:" + std::to_string(h.攻击力等级));
    if (攻速等级依据_.变了(uint64_t(uint32_t(h.攻击速度等级))))
        攻击速度等级->setText("攻击速度等级:" + std::to_string(h.攻击速度等级));
    if (成长值依据_.变了(位(h.成长值))) 成长值->setText("成长值:" + 常规数字文本(限制小数点(h.成长值)));
    if (锁定依据_.变了(h.是否锁定)) 锁定文本->setText(h.是否锁定 ? "解锁" : "锁定");
    if (疾风丹依据_.变了(uint64_t(uint32_t(r.疾风丹)))) 疾风丹数量->setText("疾风丹:" + 数字文本(r.疾风丹));
}

bool shengji::文本依据::变了(uint64_t a, uint64_t b) {
    if (有 && 值[0] == a && 值[1] == b && 记法_ == 当前记法()) return false;
    有 = true;
    值 = {a, b};
    记法_ = 当前记法();
    return true;
}

void shengji::刷新升级() {
    角色* h = 选中角色();
    if (!h) return;
    if (!有效货币(h->当前升级)) {
        升级消耗文本->setText("");
        if (!升级图标.empty()) 升级图标[0]->setSprite({});
        return;
    }
    const 升级货币& c = k升级货币[size_t(h->当前升级)];
    if (!升级图标.empty()) {
        升级图标[0]->setSprite(c.图标);
        升级图标[0]->setColor(c.色调);
    }
    升级消耗文本->setText(c.名称);
}

void shengji::提升一级() {
    if (角色* h = 选中角色()) game::提升一级(*h);
}

void shengji::攻击力升级按钮() {
    角色* h = 选中角色();
    if (!h) return;
    基础& r = *全局数据::数据;
    if (r.新手教程 == 1) r.新手教程 = 2;
    double* pool = 货币池(r, h->当前升级);
    if (!pool || !当前货币升级次数(*h)) return;
    if (*pool >= 升级所需金币) {
        *pool -= 升级所需金币;
        game::提升一级(*h);
    } else {
        提示("资源不足！");
    }
}

void shengji::一键升级攻击力() {
    角色* h = 选中角色();
    if (!h) return;
    game::一键升级(*全局数据::数据, *h, 升级增加的攻击力, 全局属性加成::金币消耗减少);
}

void shengji::攻击速度升级按钮() {
    角色* h = 选中角色();
    if (!h) return;
    基础& r = *全局数据::数据;
    if (r.新手教程 == 2) r.新手教程 = 3;
    if (h->攻击速度经验 < 攻速升级所需经验) {
        提示("攻速经验不足，升级失败！");
        return;
    }
    h->攻击速度经验 -= 攻速升级所需经验;
    提升攻速一级(*h, 升级增加的攻击速度);
}

void shengji::疾风丹升级按钮() {
    角色* h = 选中角色();
    if (!h) return;
    基础& r = *全局数据::数据;
    if (r.疾风丹 <= 0) {
        提示("缺少疾风丹，升级失败！");
        return;
    }
    if (!(h->攻击速度 > kSpeedFloor)) {
        提示("攻速已达到极致，升级失败！");
        return;
    }
    r.疾风丹 -= 1;
    提升攻速一级(*h, 升级增加的攻击速度);
}

void shengji::左边() {
    角色* h = 选中角色();
    if (!h) return;
    if (h->当前升级 > 0) h->当前升级 -= 1;
    刷新升级();
}

void shengji::右边() {
    角色* h = 选中角色();
    if (!h) return;
    const 基础& r = *全局数据::数据;
    int unlocked = r.灵魂加成数组.size() > 4 ? r.灵魂加成数组[4] : 0;
    // The highest currency wraps to gold; an index from outside the table goes back to gold as well.
    if (h->当前升级 >= k升级货币种数 - 1 || h->当前升级 < 0) {
        h->当前升级 = 0;
    } else if (h->当前升级 >= unlocked) {
        提示("尚未解锁！炼妖处可解锁新的升级方式。");
        return;
    } else {
        h->当前升级 += 1;
    }
    刷新升级();
}

void shengji::锁定() {
    if (角色* h = 选中角色()) h->是否锁定 = !h->是否锁定;
    刷新UI();
}

void shengji::改名() {
    if (!选中角色()) return;
    // The roster's dialog reads the selected hero itself. It goes under the main background after this
    // panel, so it covers it.
    plat::Node* parent = 预制体::查找("背景");
    if (!parent) parent = node().parent();
    if (parent) engine().instantiate(k改名模板, *parent);
}

void shengji::dianji() {
    选中的角色::数组下标 = -1;
    node().setActive(false);
}

}  // namespace game
