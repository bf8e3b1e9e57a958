/*
 * Lists in what one record falls behind another, ties not counting as behind, and writes a save
 * time as text with the clock fields padded to two digits.
 */
#include "state/save_compare.h"

#include <cstdio>

namespace game {

std::vector<std::string> 落后之处(const 基础& a, const 基础& b) {
    std::vector<std::string> out;
    if (a.通关最大关卡数 < b.通关最大关卡数) out.push_back("最高关卡更低");
    if (a.周目 < b.周目) out.push_back("周目更低");
    if (a.存档时间 < b.存档时间) out.push_back("保存时间更早");
    return out;
}

std::string 存档时间文本(const plat::DateTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d年%d月%d日 %02d:%02d:%02d", t.year(), t.month(), t.day(), t.hour(),
                  t.minute(), t.second());
    return buf;
}

}  // namespace game
