// The online rules in-process: the strict time reply, absences, the daily reset, the offline reward and
// its bulk skills in a real main scene, the cloud protocol's framing, gift codes, the shop's earnings.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/attribute_bonus.h"
#include "online/cloud_protocol.h"
#include "online/gifts.h"
#include "online/guanggao.h"
#include "online/huoqushijian.h"
#include "online/time_rules.h"
#include "platform/engine.h"
#include "platform/settings_store.h"
#include "platform/storage.h"
#include "shell/scenes.h"
#include "state/game_config.h"
#include "state/record.h"
#include "state/registries.h"
#include "tests/platform/temp_dir.h"

namespace {

using namespace game;

// The time reply as the configured service lays it out: 75 characters before the time object.
std::string timeReply(int64_t ms, std::string_view prefix = {}) {
    std::string p(prefix.empty() ? std::string(75, 'x') : std::string(prefix));
    return p + "{\"t\":\"" + std::to_string(ms) + "\"}}";
}

TEST(TimeReply, OnlyTheExactLayoutIsATime) {
    const std::string base(75, 'a');
    struct Case {
        std::string reply;
        std::optional<int64_t> ms;
    };
    const Case cases[] = {
        {timeReply(1767225600000), 1767225600000},
        {timeReply(0), 0},
        {timeReply(1767225600000) + "\r\n", 1767225600000},
        {std::string(74, 'a') + "{\"t\":\"1\"}}", std::nullopt},                 // one character early
        {std::string(76, 'a') + "{\"t\":\"1\"}}", std::nullopt},                 // one late
        {base + "{\"t\":\"\"}}", std::nullopt},                                  // no digits
        {base + "{\"t\":\"12a4\"}}", std::nullopt},                              // not digits only
        {base + "{\"t\":\"-5\"}}", std::nullopt},                                // no sign
        {base + "{\"t\":\"1234567890123456\"}}", std::nullopt},                  // sixteen digits
        {base + "{\"t\":\"1234\"", std::nullopt},                                // no end
        {base + "{\"t\":\"1234\"}}junk", std::nullopt},                          // more after the end
        {"{\"t\":\"1\"}}" + base + "{\"t\":\"2\"}}", std::nullopt},              // the first marker counts
        {std::string(25, 'a') + std::string(50, '\x01') + "{\"t\":\"9\"}}", 9},  // bytes are characters
        {std::string(72, 'a') + "时间" + "a" + "{\"t\":\"9\"}}", 9},             // characters, not bytes
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(解析网络时间(c.reply), c.ms) << c.reply;
}

TEST(TimeReply, MillisecondsCountFromEightInTheMorningOfTheEpochDay) {
    EXPECT_EQ(网络时间(0).toInvariant(), "01/01/1970 08:00:00");
    EXPECT_EQ(网络时间(1767225600000).toInvariant(), "01/01/2026 08:00:00");
}

TEST(Absence, HoursMinutesSecondsAndTheDayCap) {
    auto at = [](int d, int h, int m, int s) { return *plat::DateTime::fromFields(2026, 3, 1 + d, h, m, s); };
    struct Case {
        plat::DateTime from, to;
        int h, m, s, seconds;
    };
    const Case cases[] = {
        {at(0, 10, 0, 0), at(0, 10, 1, 0), 0, 1, 0, 60},
        {at(0, 10, 0, 0), at(0, 10, 1, 1), 0, 1, 1, 61},
        {at(0, 10, 0, 0), at(3, 10, 0, 0), 24, 0, 0, 86400},    // three days pay one
        {at(0, 10, 0, 0), at(1, 10, 30, 0), 24, 30, 0, 88200},  // 24 whole hours are not more than 24
        {at(0, 10, 0, 0), at(1, 11, 0, 0), 24, 0, 0, 86400},    // 25 are
        {at(0, 10, 0, 0), at(0, 9, 0, 0), 0, 0, 0, 0},          // later than now: nothing
    };
    for (const Case& c : cases) {
        时间参数 t = 时间对比(c.from, c.to);
        const int a = 离线秒数(t);
        EXPECT_EQ(t.小时, c.h);
        EXPECT_EQ(t.分钟, c.m);
        EXPECT_EQ(t.秒, c.s);
        EXPECT_EQ(a, c.seconds);
    }
}

TEST(DailyReset, OnceWhateverTheDaysAndTheSettingsKeysToo) {
    testutil::TempDir tmp;
    plat::Storage storage(tmp.path());
    plat::SettingsStore settings(storage);
    settings.set(k上传次数, 0);
    settings.set(k自动点击, 1);
    基础 r = 新建记录(*plat::DateTime::fromFields(2026, 3, 1, 9));
    r.广告时间 = *plat::DateTime::fromFields(2026, 3, 1);
    r.轮回所需关卡 = 25;
    r.钻石广告观看次数 = 7;
    r.技能自选书是否购买 = true;
    r.历战副本进入次数 = 0;
    r.角色[0].技能一更换次数 = 3;
    r.角色[0].技能二更换次数 = 3;
    const plat::DateTime sameDay = *plat::DateTime::fromFields(2026, 3, 1, 23, 59, 59);
    EXPECT_FALSE(需要每日重置(r, sameDay));
    const plat::DateTime twoDays = *plat::DateTime::fromFields(2026, 3, 3, 7, 30);
    ASSERT_TRUE(需要每日重置(r, twoDays));
    每日重置(r, settings, twoDays);
    EXPECT_EQ(r.广告时间.toInvariant(), "03/03/2026 00:00:00");
    EXPECT_EQ(r.轮回所需关卡, 15) << "ten less, not twenty";
    EXPECT_EQ(r.钻石广告观看次数, 0);
    EXPECT_FALSE(r.技能自选书是否购买);
    EXPECT_EQ(r.历战副本进入次数, 5);
    EXPECT_EQ(r.角色[0].技能一更换次数, 3);
    EXPECT_EQ(r.角色[0].技能二更换次数, 0);
    EXPECT_EQ(settings.get(k上传次数), 3);
    EXPECT_EQ(settings.get(k下载次数), 3);
    EXPECT_EQ(settings.get(k自动点击), 0);
    r.轮回所需关卡 = 10;
    每日重置(r, settings, *plat::DateTime::fromFields(2026, 3, 4));
    EXPECT_EQ(r.轮回所需关卡, 10) << "not below ten";
}

// A time query that answers when the test says.
class HeldHttp final : public plat::HttpClient {
  public:
    void get(const std::string&, int, std::function<void(plat::HttpResponse)> done) override {
        pending = std::move(done);
    }
    std::function<void(plat::HttpResponse)> pending;
};

constexpr int64_t kClock = 1772330400000;  // 2026-03-01 10:00:00 in UTC+8

// The real main scene with the time query held back, a hero without skills on a boss that does not die.
class OfflineReward : public ::testing::Test {
  protected:
    void SetUp() override {
        重置注册表();
        engine = std::make_unique<plat::Engine>(plat::EngineConfig{tmp.path(), 42, kClock});
        engine->services().http = http;
        registerScenes(*engine);
        engine->loadScene(kMainScene);
        r().角色[0].技能一 = -1;
        r().BOSS最大血量 = r().BOSS当前血量 = 1e15;
        engine->loop().advanceSteps(1);  // components started, the query out
        ASSERT_TRUE(http->pending);
    }
    void TearDown() override {
        engine.reset();
        重置注册表();
    }
    基础& r() { return *全局数据::数据; }
    plat::DateTime now() const { return plat::DateTime::fromUnixMillis(kClock); }
    // The reply for the time now; the record was last present `away` seconds before.
    void answerAfter(int64_t away) {
        r().存档时间 = plat::DateTime{now().seconds - away};
        plat::HttpResponse reply;
        reply.ok = true;
        reply.status = 200;
        reply.body = timeReply(kClock);
        http->pending(reply);
    }
    std::string panelText() {
        plat::Node* n = engine->find("背景/离线奖励/面板/离线时间文本");
        return n && n->activeInHierarchy() ? n->text()->text() : "";
    }
    testutil::TempDir tmp;
    std::shared_ptr<HeldHttp> http = std::make_shared<HeldHttp>();
    std::unique_ptr<plat::Engine> engine;
};

TEST_F(OfflineReward, HitsFollowTheIntervalAndTheAbsenceCap) {
    struct Case {
        int64_t away;
        const char* text;  // empty: nothing paid
        int hits;
    };
    const Case cases[] = {
        {60, "", 0},
        {61, "离线0小时1分钟1秒\n获得以下奖励：", 15},  // 61 / 4 = 15.25
        {86400 * 3, "离线24小时0分钟0秒\n获得以下奖励：", 21600},
        {86400 + 1800, "离线24小时30分钟0秒\n获得以下奖励：", 22050},
        {10, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        const int exp = r().角色[0].攻击速度经验;
        answerAfter(c.away);
        EXPECT_EQ(panelText(), c.text);
        EXPECT_EQ(r().角色[0].攻击速度经验 - exp, c.hits);
        EXPECT_EQ(r().存档时间, now()) << "present as of the network time";
        EXPECT_EQ(获取时间::instance->离线奖励是否获取, c.hits > 0);
    }
}

TEST_F(OfflineReward, WholeKillsThenTheRemainder) {
    r().BOSS最大血量 = r().BOSS当前血量 = 30000;
    answerAfter(28800);  // 7200 hits of 10: 72000
    EXPECT_EQ(r().关卡, 2);
    EXPECT_EQ(r().BOSS最大血量, 300000);
    EXPECT_EQ(r().BOSS当前血量, 300000 - (72000 - 30000));
}

TEST_F(OfflineReward, ABulkCriticalHitCountsATenthOfTheHits) {
    r().角色[0].技能一 = 2;  // 致命一击, 10 %
    const int exp = r().角色[0].攻击速度经验;
    answerAfter(380);  // 95 hits
    // 95 for the hits, 9 for the skill's share, 1 for the skill's own hit on the boss.
    EXPECT_EQ(r().角色[0].攻击速度经验 - exp, 95 + 9 + 1);
}

TEST_F(OfflineReward, BulkGrowthSkillsMultiplyByTheCount) {
    struct Case {
        int skill, level;
        double attack;  // after 100 hits from attack 10, growth 1
    };
    const Case cases[] = {
        {20, 0, 10 + 100},       // 天选之人: growth per hit
        {20, 10, 10 + 2 * 100},  // at level 10 twice as much
        {1, 0, 10},              // 愈战愈强 with no attack levels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        r().角色[0].技能一 = c.skill;
        r().角色[0].技能一等级 = c.level;
        获取时间::instance->离线技能(100, 0);
        EXPECT_DOUBLE_EQ(r().角色[0].攻击力, c.attack);
    }
}

TEST_F(OfflineReward, TheClearQiSkillPaysTwicePerHit) {
    r().角色[0].技能一 = 28;
    r().角色[0].技能一等级 = 5;
    const double before = r().清源之气;
    获取时间::instance->离线技能(10, 0);
    EXPECT_EQ(r().清源之气 - before, 30);  // round(1.5 × 2 × 10)
}

TEST_F(OfflineReward, AFailedQueryStillKeepsThePresenceUp) {
    plat::HttpResponse down;
    down.error = "connect: Connection refused";
    http->pending(down);
    EXPECT_EQ(panelText(), 获取时间::k失败文字);
    engine->loop().advanceSteps(100);
    EXPECT_EQ(r().存档时间.seconds, now().seconds + 2);
}

TEST(CloudProtocol, RequestsAndTheDownloadFraming) {
    EXPECT_EQ(云存档::注册请求("甲", "p"), "注册甲注册的分割符号p结束");
    EXPECT_EQ(云存档::上传请求("甲", "p", "{}"),
              "上传甲上传的分割符号p上传的分割符号头验证上传的分割符号{}上传的分割符号尾验证结束");
    EXPECT_EQ(云存档::下载请求("甲", "p"), "下载甲下载的分割符号p结束");
    struct Case {
        std::string reply;
        std::optional<std::string> save;
    };
    const Case cases[] = {
        {"下载云端存档{\"a\":1}结尾验证", "{\"a\":1}"},
        {"下载abcd{}结尾验证", "{}"},  // any four characters
        {"下载云端存档结尾验证", ""},
        {"下载云端存{}结尾验", std::nullopt},
        {"下载结尾验证", std::nullopt},  // not even the four characters
        {"上传云端存档{}结尾验证", std::nullopt},
        {"下载云端存档{\xff}结尾验证", std::nullopt},  // not UTF-8
        {"下载云端存档{}结尾验证\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(云存档::下载内容(c.reply), c.save) << c.reply;
    EXPECT_EQ(云存档::去掉开头("登录登陆成功", "登录"), "登陆成功");
    EXPECT_EQ(云存档::去掉开头("注册x", "登录"), std::nullopt);
    EXPECT_EQ(云存档::k存档上限, 102370u);
}

TEST(GiftCodes, EmptyOrUnsetCodesNeverMatch) {
    GameConfig saved = GameConfig::current();
    GameConfig::current().giftCodes = {"A", "", "C"};
    EXPECT_EQ(匹配礼包码("A"), 0);
    EXPECT_EQ(匹配礼包码(""), -1);
    EXPECT_EQ(匹配礼包码("C"), 2);
    EXPECT_EQ(匹配礼包码("a"), -1);
    GameConfig::current() = saved;
    基础 r = 新建记录(plat::DateTime{});
    r.礼包.assign(5, false);  // an old save's flags, never loaded
    EXPECT_EQ(领取礼包码(r, 10), "礼包领取成功!");
    EXPECT_EQ(r.礼包.size(), 11u);
    EXPECT_EQ(领取礼包码(r, 10), "该CDK已使用!");
}

TEST(DiamondShop, TwoHoursOfEarningsAndTheAdReward) {
    基础 r = 新建记录(plat::DateTime{});
    r.角色[0].攻击力 = 100;
    r.角色[0].攻击速度 = 2.0;
    r.金币 = 0;
    r.凡品聚灵阵等级 = 2;
    两小时收益(r);
    EXPECT_EQ(r.金币, 100.0 * 3600 * 1000);
    EXPECT_EQ(r.凡品混沌之气, 2 * 2400);
    // An interval whose 7200 / t is not whole in single precision still truncates in double.
    r.金币 = 0;
    r.角色[0].攻击力 = 1;
    r.角色[0].攻击速度 = 0.3;
    两小时收益(r);
    EXPECT_EQ(r.金币, std::trunc(7200.0 / 0.3) * 1000);
    r.通关最大关卡数 = 35;
    EXPECT_EQ(钻石广告奖励(r), 26);
    r.钻石广告累计观看次数 = 1;
    EXPECT_EQ(钻石广告奖励(r), 28);
}

}  // namespace
