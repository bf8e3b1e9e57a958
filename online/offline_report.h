#pragma once
// What an absence brought, told in the player's terms: the record's differences from before the
// offline reward to after it (gold, chaos qi of each grade, stages, bosses beaten, what dropped), and
// the short log of the last absences kept in a file of its own beside the save.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/datetime.h"

namespace plat {
class Storage;
}

namespace game {

struct 基础;

struct 离线收获 {
    plat::DateTime 返回时间;  // the network time the reward was paid at
    int 离线秒数 = 0;         // as paid: at most a day
    double 金币 = 0;
    std::array<double, 6> 混沌之气{};  // 凡品 … 混沌, as the spirit arrays and the skills paid them
    int 关卡前 = 0, 关卡后 = 0;
    int 击败BOSS = 0;
    // Everything else that grew, by the name the player knows it by, in a fixed order.
    std::vector<std::pair<std::string, double>> 掉落;
};

// The differences between two records of one absence; 击败 is the kills the battle counted between them.
离线收获 离线收获之差(const 基础& 前, const 基础& 后, int 击败, int 秒数, plat::DateTime 返回);

// The report under the offline panel's own texts, every figure through the number formatter.
std::string 离线收获文字(const 离线收获& g);
// One line of the log: when, how long, and what it paid.
std::string 离线记录文字(const 离线收获& g);

inline constexpr const char* k离线记录文件 = "offline_log.json";
inline constexpr size_t k离线记录条数 = 10;

// The logged absences, newest first; a missing or damaged file is an empty log.
std::vector<离线收获> 读取离线记录(const plat::Storage& storage);
// Puts g first and keeps the newest k离线记录条数; false when the file could not be written (the
// reward itself stands either way).
bool 记下离线(plat::Storage& storage, const 离线收获& g);

}  // namespace game
