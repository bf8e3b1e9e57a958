#include "battle/roster_row.h"

#include <cctype>

#include "battle/number_format.h"
#include "battle/short_text.h"
#include "battle/skills.h"
#include "battle/zhandou.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/number_text.h"
#include "state/record.h"
#include "state/registries.h"

namespace game {

namespace {

constexpr double kStep = 0.02;
constexpr plat::Color k已上阵色{0, 135, 255, 255};  // 0, 0.529, 1 on the 0-1 scale

void 设置(plat::Text* t, std::string s) {
    if (t) t->setText(std::move(s));
}

}  // namespace

int juese0::名字下标(const std::string& name) {
    size_t i = name.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
    if (i == name.size() || name.size() - i > 6) return -1;
    return std::stoi(name.substr(i));
}

double juese0::攻击间隔(const 角色& h) {
    const double I = h.攻击速度 + 全局属性加成::攻击速度加成 / -100 * h.攻击速度 * 0.5;
    return I < 0.1 ? 0.1 : I;
}

void juese0::awake() {
    引擎_ = &engine();
    当前角色 = 名字下标(node().name());
}

void juese0::start() {
    // The builder fills the widget fields after the component is attached, so bind here.
    if (出售) 出售->onClick([this] { chushou(); });
    if (上下阵按钮) 上下阵按钮->onClick([this] { 上下阵(); });
    if (升级)
        if (plat::Button* b = 升级->button()) b->onClick([this] { dianji(); });
    for (plat::Text* t : {等级, 攻击力, 攻击速度, 成长值, 上阵})
        if (t) t->setBuilder([this] { 显示数字(); });
}

void juese0::dianji() {
    if (点击卡片) 点击卡片(当前角色);
}

void juese0::chushou() {
    if (出售点击) 出售点击(当前角色);
}

void juese0::上下阵() {
    if (上下阵点击) 上下阵点击(当前角色);
}

void juese0::设置过期(bool on) {
    if (on == 过期_) return;
    过期_ = on;
    for (plat::Text* t : {等级, 攻击力, 攻击速度, 成长值, 上阵})
        if (t) t->setStale(on);
}

void juese0::换角色(bool 有角色) {
    首次_ = false;
    缓存_ = {};
    缓存_.有角色 = 有角色;
    if (出售按钮) 出售按钮->setActive(有角色);
    // Without a hero the line button has nothing to move either.
    if (上下阵按钮) 上下阵按钮->node().setActive(有角色);
    if (!有角色) {
        设置过期(false);
        for (plat::Text* t : {名称, 等级, 攻击力, 攻击速度, 成长值, 上阵}) 设置(t, {});
    }
}

void juese0::换名字(const 角色& h) {
    缓存_.画过名字 = true;
    缓存_.名字 = h.名字;
    设置(名称, h.名字.value_or(""));
}

inline void juese0::显示(const 角色* h, double 间隔) {
    // Run on every step of every row: what changes seldom is done out of line.
    const bool 有角色 = h != nullptr;
    if (首次_ || 有角色 != 缓存_.有角色) [[unlikely]]
        换角色(有角色);
    if (!有角色) return;
    if (!缓存_.画过名字 || !同文(h->名字, 缓存_.名字)) [[unlikely]]
        换名字(*h);
    const 基础& r = *全局数据::数据;
    const int c0 = r.奇物.empty() ? 0 : r.奇物[0];
    待显示_ = {h->是否上阵 ? 1 : 0, h->等级, (h->攻击力 + 全局属性加成::攻击力) * (1 + c0 * 0.01), c0,
               h->成长值,           间隔};
    // Nobody sees the rows of a headless run until a text is read: build them then.
    if (引擎_->tracking())
        显示数字();
    else if (!过期_)
        设置过期(true);
}

void juese0::显示数字() {
    设置过期(false);
    const 数字& d = 待显示_;
    if (d.上阵 != 缓存_.上阵 && 上阵) {
        上阵->setText(d.上阵 ? "已上阵" : "未上阵");
        上阵->setColor(d.上阵 ? k已上阵色 : 颜色::青色);
    }
    缓存_.上阵 = d.上阵;
    if (d.等级 != 缓存_.等级) {
        缓存_.等级 = d.等级;
        设置(等级, "等级: " + std::to_string(d.等级));
    }
    const std::string& shown = 缓存_.攻击力.转换(d.攻击力, 3);
    if (缓存_.攻击力.变了() || d.奇物 != 缓存_.奇物) {
        缓存_.奇物 = d.奇物;
        if (攻击力) {
            // Changes on most hits: one buffer, no intermediate strings.
            std::string t;
            t.reserve(64);
            t += "攻击力: ";
            t += shown;
            t += "<color=#00FF01FF>(";
            t += std::to_string(d.奇物);
            t += "%)</color>";
            攻击力->setText(std::move(t));
        }
    }
    if (d.成长值 != 缓存_.成长值) {
        缓存_.成长值 = d.成长值;
        设置(成长值, "成长值:" + plat::formatFixed(d.成长值, 2));
    }
    if (d.间隔 != 缓存_.间隔) {
        缓存_.间隔 = d.间隔;
        设置(攻击速度, "攻击速度: " + plat::formatFixed(d.间隔, 3));
    }
}

void juese0::fixedUpdate() {
    基础& r = *全局数据::数据;
    const int i = 当前角色;
    if (i < 0 || size_t(i) >= r.角色.size()) {
        显示(nullptr, 0);
        return;
    }
    const 角色& h = r.角色[size_t(i)];
    const double I = 攻击间隔(h);
    显示(&h, I);
    // Only a hero on the line hits: one taken off keeps its timer frozen, even at or past its interval.
    if (h.是否上阵 && 速度 >= I) {
        zhandou* z = zhandou::instance;
        if (z) {
            const double D = zhandou::命中伤害(r, h.攻击力, 全局属性加成::攻击伤害加成);
            const int slots[3][2] = {
                {h.技能一, h.技能一等级}, {h.技能二, h.技能二等级}, {h.技能三, h.技能三等级}};
            z->Bosskouxue(i, D, false);
            for (const auto& s : slots)
                if (s[0] != -1) jineng::技能触发(i, s[0], D, s[1]);
        }
        速度 = 0;
    } else if (h.是否上阵) {
        速度 += kStep;
    }
}

}  // namespace game
