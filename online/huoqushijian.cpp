#include "online/huoqushijian.h"

#include <cmath>

#include "battle/attribute_bonus.h"
#include "battle/number_format.h"
#include "battle/tip_text.h"
#include "battle/zhandou.h"
#include "online/offline_report.h"
#include "online/screen_style.h"
#include "online/time_rules.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/number_text.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "state/game_config.h"
#include "state/record.h"
#include "state/savs.h"

namespace game {

namespace {

namespace ui = plat::ui;

// What the seven data texts of the panel stand for, in order.
constexpr const char* k数据名称[7] = {"造成伤害",     "凡品混沌之气", "灵品混沌之气", "圣品混沌之气",
                                      "仙品混沌之气", "神品混沌之气", "混沌之气"};

// The whole kills of an offline total are bounded by the cap; this only stops a broken boss record
// (no health, or health that never falls) from looping.
constexpr int kMaxOfflineKills = 100000;

}  // namespace

// ---- the panel ----------------------------------------------------------------------------------------

离线奖励& 离线奖励::创建(plat::Node& 背景) {
    plat::Node& root = ui::modal(背景, "离线奖励");
    root.setActive(false);
    离线奖励& p = root.addComponent<离线奖励>();
    p.canvas = &背景;
    plat::Node& card = ui::panel(root, "面板", {90, 200, 900, 1520}, k卡片色);
    ui::panel(card, "标题底", {0, 0, 900, 120}, ui::palette::kPanelLight);
    ui::label(card, "标题", {0, 20, 900, 80}, "离线奖励", 52, ui::palette::kGold);
    p.离线时间文本 = ui::label(card, "离线时间文本", {40, 140, 820, 140}, "", 36).text();
    for (int i = 0; i < 7; ++i) {
        const float y = 300 + 84.0f * float(i);
        plat::Node& row = ui::panel(card, "数据" + std::to_string(i), {40, y, 820, 72},
                                    i % 2 ? ui::palette::kPanel : ui::palette::kPanelLight);
        ui::label(row, "名称", {20, 0, 360, 72}, k数据名称[i], 32, ui::palette::kTextDim, plat::Align::Left);
        p.离线数据文本[size_t(i)] = ui::label(row, "离线数据文本" + std::to_string(i), {380, 0, 420, 72}, "0",
                                              34, ui::palette::kGold, plat::Align::Right)
                                        .text();
    }
    // What the absence brought besides the rows above; empty until a reward is paid.
    p.离线收获文本 =
        ui::label(card, "离线收获文本", {40, 900, 820, 470}, "", 30, ui::palette::kText, plat::Align::Left)
            .text();
    ui::button(
        card, "关闭按钮", {250, 1380, 400, 110}, "确定", [&p] { p.关闭按钮(); }, ui::palette::kButton, 40);
    return p;
}

void 离线奖励::awake() {
    instance = this;
}

void 离线奖励::onDestroy() {
    if (instance == this) instance = nullptr;
}

void 离线奖励::离线奖励显示(const std::string& 离线的时间, const std::array<std::string, 7>& 离线的金币) {
    plat::Node& n = node();
    n.setPosition(0, 0);
    n.setActive(true);
    // Over every screen of the background, which may have been opened since the scene started.
    if (n.parent()) n.setSiblingIndex(int(n.parent()->children().size()) - 1);
    离线时间文本->setText(离线的时间);
    for (size_t i = 0; i < 离线数据文本.size(); ++i) 离线数据文本[i]->setText(离线的金币[i]);
}

void 离线奖励::关闭按钮() {
    node().setPosition(-10000, 0);
    node().setActive(false);
}

// ---- the time component -------------------------------------------------------------------------------

void 获取时间::awake() {
    instance = this;
}

void 获取时间::onDestroy() {
    *存活_ = false;
    if (instance == this) instance = nullptr;
}

void 获取时间::start() {
    传递的数据.fill("0");
    离线奖励是否获取 = false;
    if (!离线奖励面板) 离线奖励面板 = 离线奖励::instance;
    Get();
}

void 获取时间::Get() {
    auto http = engine().services().http;
    if (!http) return 失败();
    std::weak_ptr<bool> alive = 存活_;
    http->get(GameConfig::current().timeUrl, GameConfig::current().readTimeoutMs,
              [this, alive](plat::HttpResponse reply) {
                  // The scene may have gone while the query was out.
                  if (alive.expired() || !*alive.lock()) return;
                  收到时间(reply);
              });
}

时间参数 获取时间::时间对比(plat::DateTime 离线时间, plat::DateTime 当前时间) {
    return game::时间对比(离线时间, 当前时间);
}

void 获取时间::失败() {
    if (离线奖励面板) 离线奖励面板->离线奖励显示(k失败文字, 传递的数据);
    // Present from now on by the device's clock, so the next start does not pay for this session.
    在场 = 在场依据::设备;
}

void 获取时间::收到时间(const plat::HttpResponse& reply) {
    if (在场 != 在场依据::等待) return;  // one answer per scene start
    std::optional<int64_t> ms;
    if (reply.ok && reply.status == 200) ms = 解析网络时间(reply.body);
    if (!ms) {
        plat::log().info("network time unavailable: {}", !reply.ok ? reply.error
                                                         : reply.status != 200
                                                             ? "status " + std::to_string(reply.status)
                                                             : std::string("unexpected reply"));
        return 失败();
    }
    const plat::DateTime N = 网络时间(*ms);
    基础& r = *全局数据::数据;
    r.离线奖励获取时间 = N;
    if (需要每日重置(r, N)) 每日重置(r, engine().settings(), N);
    网络基准 = N;
    基准秒 = engine().loop().seconds();
    在场 = 在场依据::网络;
    if (N < r.存档时间) {
        // The time went back behind the last presence: nothing is paid, and the presence time is not
        // moved back either, or the next start would pay for the time played in between.
        plat::log().warn("network time {} is before the last presence {}: no offline reward", N.toInvariant(),
                         r.存档时间.toInvariant());
        return;
    }
    发放离线奖励(N);
}

void 获取时间::发放离线奖励(plat::DateTime N) {
    基础& r = *全局数据::数据;
    时间参数 t = 时间对比(r.存档时间, N);
    const int a = 离线秒数(t);
    if (a < 61) {
        r.存档时间 = N;
        return;
    }

    const 基础 前 = r;  // the report is the record's difference across the payment
    zhandou* battle = zhandou::instance;
    const int 击杀前 = battle ? battle->击杀次数 : 0;
    double W = 0, V = 0;
    const double 奇物0 = r.奇物.size() > 0 ? r.奇物[0] : 0;
    const double 奇物1 = r.奇物.size() > 1 ? r.奇物[1] : 0;
    for (size_t i = 0; i < r.角色.size(); ++i) {
        if (!r.角色[i].是否上阵) continue;
        {
            角色& H = r.角色[i];
            if (H.攻击速度 <= 0) {
                H.攻击速度 = 9;
                H.基础攻击速度 = 9;
                H.攻击速度等级 = 0;
            }
        }
        const int c = plat::roundToInt(a / r.角色[i].攻击速度);
        离线技能(c, int(i));
        // The skills may have changed the roster's values (never its length): read the hero again.
        角色& H = r.角色[i];
        if (H.攻击速度 <= 0.2)
            r.清源之气 += c;
        else
            H.攻击速度经验 += c;
        const double x = c * H.攻击力 * (1 + 奇物0 * 0.01);
        W += x - x * r.伤害减免;
        V += c * r.BOSS易伤 * (1 + 奇物1 * 0.01);
    }
    double T = W * (1 + 全局属性加成::攻击伤害加成) * (1 + 全局属性加成::伤害加成) +
               V * (1 + 全局属性加成::伤害加成) * (1 + 全局属性加成::易伤伤害加成) *
                   (1 + 全局属性加成::攻击伤害加成);
    const double cap = 离线伤害上限();
    if (T > cap) T = cap;
    传递的数据[0] = 常规数字文本(plat::roundHalfEven(T));

    for (int kills = 0; battle && kills < kMaxOfflineKills; ++kills) {
        const double B = r.BOSS当前血量;
        if (!(T > B) || !(B > 0) || !std::isfinite(B)) break;
        battle->Bosskouxue(-1, B + 1, true);
        T -= B;
    }

    const std::array<double, 6> qi = 离线混沌之气(r, a, 全局属性加成::灵气获得加成);
    double* pools[6] = {&r.凡品混沌之气, &r.灵品混沌之气, &r.圣品混沌之气,
                        &r.仙品混沌之气, &r.神品混沌之气, &r.混沌之气};
    for (size_t k = 0; k < 6; ++k) {
        *pools[k] += qi[k];
        传递的数据[k + 1] = 数字文本(qi[k]);
    }
    if (a >= r.广告冷却时间) r.广告冷却时间 = 0;
    离线奖励是否获取 = true;
    if (battle) battle->Bosskouxue(-1, T, true);
    if (离线奖励面板) 离线奖励面板->离线奖励显示(离线时间文字(t), 传递的数据);
    r.存档时间 = N;
    const 离线收获 g = 离线收获之差(前, r, (battle ? battle->击杀次数 : 0) - 击杀前, a, N);
    if (离线奖励面板 && 离线奖励面板->离线收获文本) 离线奖励面板->离线收获文本->setText(离线收获文字(g));
    if (!记下离线(engine().storage(), g)) plat::log().warn("offline log not written");
}

plat::DateTime 获取时间::当前时间() const {
    if (在场 == 在场依据::网络) {
        const double since = engine().loop().seconds() - 基准秒;
        return plat::DateTime{网络基准.seconds + int64_t(std::floor(since))};
    }
    return plat::DateTime::fromUnixMillis(engine().clock().nowUnixMillis());
}

void 获取时间::fixedUpdate() {
    // Keep the presence time up while the game runs, whatever the query said, so the next start pays
    // only for time away. Never backwards: a clock behind the stored time waits until it passes it.
    if (在场 != 在场依据::等待) {
        基础& r = *全局数据::数据;
        const plat::DateTime now = 当前时间();
        if (now > r.存档时间) r.存档时间 = now;
    }
    if (IsTiming && engine().loop().seconds() - double(CountDown) > 2) {
        IsTiming = false;
        CountDown = 0;
    }
}

void 获取时间::update(float) {
    if (!engine().backPressed()) return;
    if (CountDown != 0) {
        退出游戏();
        return;
    }
    CountDown = float(engine().loop().seconds());
    IsTiming = true;
    if (TXTwenben::instance) TXTwenben::instance->提示文本("再次点击退出游戏!", 1);
}

bool 获取时间::存档() {
    if (savs* s = node().getComponent<savs>()) return s->存档();
    return 写入存档(engine().storage(), *全局数据::数据);
}

void 获取时间::退出游戏() {
    存档();
    engine().quit();
}

}  // namespace game
