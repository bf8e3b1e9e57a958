/*
 * Computes prices and refunds and carries out recruiting, dismissal, its undo and the line toggle.
 * A dismissal records the hero, its damage row and the balances around the refund, which is what
 * the undo needs to reverse it. Changes of the roster's order go through the functions of
 * hero_ref, so open cards and dialogs still find their heroes; references into the roster vector
 * must not be relied on after such a call.
 */
#include "roster/recruit.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <string>

#include "battle/number_format.h"
#include "battle/zhandou.h"
#include "platform/number_text.h"
#include "platform/random.h"
#include "roster/hero_ref.h"
#include "state/registries.h"

namespace game {

// clang-format off
const std::array<std::string_view, 74> k招募名字{
    "八云紫", "张三", "李四", "王五", "王麻子", "王铁树", "赵开花", "朕有钱", "梅名字", "范剑", "扬伟", "姬从良",
    "范统", "夏建仁", "朱逸群", "秦寿生", "沈京兵", "曾桃燕", "毕云涛", "朱嫦粉", "黄叔兰", "曲京", "朱纷",
    "曹林良", "段明", "李建仁", "沈得健", "张浪", "吴迪", "夏剑", "刘产", "矫厚根", "杜子腾", "史珍香", "宋合泛",
    "夏史壬", "范措悟", "侯辟谷", "马辟京", "赵邀靖", "钱书光", "梅文化", "魏朱", "邱依", "邱酷", "曾昆楠", "尹浩",
    "袁工", "吴工", "申晶冰", "夏柳", "杜紫达", "史昊驰", "古辉何", "安世珠", "银建", "吴能", "吴仁爱", "吴壬耀",
    "吴厚岱", "杨聪", "马统", "宋中", "史昌营", "贾超", "季声崇", "郑至泛", "魏升旨", "魏枸史", "杨滇峰", "吴健康",
    "陈建南", "郑方行", "王司妮"};
// clang-format on

double 招募价格(int 招募等级) {
    const double L = 招募等级;
    return L * L * 10;
}

double 兽肉退款(const 角色& h) {
    if (h.成长值 < 1) return 1;
    // A growth of 25 gives 2.5 and pays 2; a growth of 35 gives 3.5 and pays 4.
    return plat::roundHalfEven(h.成长值 / 10);
}

int 技能丹退款(const 角色& h, int 通关最大关卡数) {
    int64_t pills = 0;
    for (int L : {h.技能一等级, h.技能二等级, h.技能三等级})
        if (L > 通关最大关卡数) pills += (int64_t(L) - 通关最大关卡数) / 2;
    return int(std::min<int64_t>(pills, std::numeric_limits<int>::max()));
}

角色 招募新角色(const 基础& r, double 属性成长, plat::Random& rnd) {
    角色 h;  // 升级次数 seven zeros, 当前升级 0, not locked
    h.名字 = std::string(k招募名字[size_t(rnd.range(0, int(k招募名字.size())))]);
    // 1 after a hero of ID 0 at the end of the roster, else 0.
    h.ID = 0;
    for (const 角色& other : r.角色) h.ID = other.ID == 0 ? 1 : 0;
    h.等级 = 0;
    // Real division: a growth base of 2 draws from 0.2.
    const float lo = float(属性成长) / 10.0f;
    // At recruit level 5 the meat path passes a base of 10, so with best stage 30 the growth is
    // drawn between 1 and 40.
    const float hi = float(属性成长 + r.通关最大关卡数);
    h.成长值 = 四舍五入(double(rnd.range(lo, hi)), 3);
    h.攻击力 = plat::roundHalfEven(h.成长值 * 1000);
    h.基础攻击速度 = h.攻击速度 = 四舍五入(rnd.range(50, 101) / 10.0, 3);
    h.攻击速度成长 = 四舍五入(rnd.range(50, 101) / 1000.0, 3);
    h.攻击速度经验 = 0;
    h.攻击力等级 = 0;
    h.攻击速度等级 = 0;
    // The talent skill is never skill 0.
    h.技能一 = rnd.range(1, int(全局技能::技能.size()));
    h.技能二 = h.技能三 = -1;
    // The empty slots get the recruit level too, and 技能丹退款 counts it.
    h.技能一等级 = h.技能二等级 = h.技能三等级 = r.招募等级;
    h.技能一更换次数 = h.技能二更换次数 = h.技能三更换次数 = 0;
    h.是否上阵 = false;
    return h;
}

招募结果 招募(bool 钻石, plat::Random& rnd, double* 属性成长out) {
    基础& r = *全局数据::数据;
    if (r.角色.size() >= size_t(k角色上限)) return 招募结果::角色已满;
    const double price = 招募价格(r.招募等级);
    // Written as a negated >= so that a NaN balance is refused as well.
    if (!钻石 && !(r.兽肉 >= price)) return 招募结果::兽肉不足;
    double 属性成长;
    if (钻石) {
        属性成长 = double(r.通关最大关卡数) * 3;
    } else {
        r.兽肉 -= price;
        属性成长 = double(r.招募等级) * 2;
    }
    if (属性成长out) *属性成长out = 属性成长;
    // The hero is complete before it is appended, so its ID is chosen from the roster without it.
    角色追加(招募新角色(r, 属性成长, rnd));
    return 招募结果::成功;
}

std::optional<伤害行> 移除伤害记录(const std::string& 名字) {
    zhandou* z = zhandou::instance;
    if (!z) return std::nullopt;
    for (auto it = z->伤害计算.begin(); it != z->伤害计算.end(); ++it)
        if (it->名字 == 名字) {
            // The position and a copy are taken first, since erasing invalidates the iterator.
            伤害行 taken{size_t(it - z->伤害计算.begin()), *it};
            z->伤害计算.erase(it);
            return taken;
        }
    return std::nullopt;
}

void 放回伤害记录(const 伤害行& row) {
    zhandou* z = zhandou::instance;
    if (!z) return;
    auto& tally = z->伤害计算;
    // The position is capped because the tally may have shrunk: a row from place 5 goes to place 3
    // of a tally of 3.
    tally.insert(tally.begin() + ptrdiff_t(std::min(row.位置, tally.size())), row.行);
}

namespace {
constexpr const char* k撤销满员 = "英雄数量已达上限，无法撤销！";
constexpr const char* k撤销缺少返还 = "返还的兽肉或技能丹已经用掉，无法撤销！";

int 加上(int a, int b) {
    return int(std::clamp<int64_t>(int64_t(a) + b, INT_MIN, INT_MAX));
}
}  // namespace

遣散 遣散角色(基础& r, int i, bool 返还技能丹) {
    const 角色& h = r.角色[size_t(i)];
    // Copies the hero and both balances before anything changes. With the later values added
    // below, the amount really paid is known even when 加上 capped the pills.
    遣散 done{i, h, {}, {r.兽肉, 0}, {r.技能丹, 0}};
    done.伤害 = 移除伤害记录(h.名字.value_or(""));
    if (返还技能丹) r.技能丹 = 加上(r.技能丹, 技能丹退款(h, r.通关最大关卡数));
    r.兽肉 += 兽肉退款(h);
    done.兽肉.后值 = r.兽肉;
    done.技能丹.后值 = r.技能丹;
    // Must come last, as `h` refers to the entry being erased.
    角色移除(i);
    return done;
}

std::string 撤销遣散(基础& r, const 遣散& d) {
    if (r.角色.size() >= size_t(k角色上限)) return k撤销满员;
    // Both balances are tested before either is reduced, so a refusal leaves the record as it was.
    if (!d.兽肉.够(r.兽肉) || !d.技能丹.够(r.技能丹)) return k撤销缺少返还;
    d.兽肉.退回(r.兽肉);
    d.技能丹.退回(r.技能丹);
    角色插入(d.下标, d.英雄);
    if (d.伤害) 放回伤害记录(*d.伤害);
    return {};
}

void 提供遣散撤销(遣散 d) {
    // The undo gets the record as it stands when used, instead of keeping a reference to one that
    // may have been replaced.
    chexiao::提供([d = std::move(d)](基础& now) { return 撤销遣散(now, d); });
}

void 上下阵(int j) {
    基础& r = *全局数据::数据;
    std::vector<角色>& roster = r.角色;
    if (j <= 0 || size_t(j) >= roster.size()) return;
    角色& h = roster[size_t(j)];
    h.是否上阵 = !h.是否上阵;
    if (h.是否上阵) {
        // Forward into the first gap of the line; the main hero's place is never a gap to fill.
        for (int i = 1; i < j; ++i)
            if (!roster[size_t(i)].是否上阵) {
                // With places 1 and 2 on the line and 3 and 4 off, switching 4 on swaps it with 3.
                // `h` then names another hero, so the function returns at once.
                角色交换(j, i);
                return;
            }
    } else {
        // Change places with the last hero of the line block.
        for (int k = int(roster.size()) - 1; k > j && k >= 1; --k)
            if (roster[size_t(k)].是否上阵) {
                // With places 1 to 4 on the line, switching 2 off swaps it with 4, so 1 to 3 stay
                // filled. The last hero of the block finds nobody behind it and stays put.
                角色交换(j, k);
                return;
            }
    }
}

}  // namespace game
