#pragma once
// Demon refining apart from its page: spirit essence (精魄) bought into the seven levels of
// 灵魂加成数组 — six bonus lines raised one level or a batch at a time, and the ladder (element 4) that
// unlocks the chaos-qi currencies of the upgrade panel.
#include <string>

#include "state/record.h"

namespace game {

// One bonus line of the page, by its element of 灵魂加成数组.
struct 炼妖加成 {
    int 元素;
    const char* 前缀;  // the page text before the percentage
    double 每级;       // fraction one level adds
    const char* 后缀;  // the page text after the percentage
    int 单次价格;
    int 批量级数;
    int 批量价格;
    int 单次上限;       // +1 is refused from this level on; 0: never capped
    int 批量上限;       // a batch is refused when level + 批量级数 reaches this; 0: never capped
    bool 批量提示解锁;  // the batch's success tip reads "解锁成功！" instead of "升级成功！"
};

inline constexpr int k炼妖加成数 = 6;
// Elements 0, 1, 2, 3, 5 and 6, in page order.
extern const 炼妖加成 k炼妖加成[k炼妖加成数];
inline constexpr int k解锁元素 = 4;
inline constexpr int k解锁满级 = 6;

// The line of element `元素`, or null for the ladder and anything outside 0..6.
const 炼妖加成* 炼妖加成行(int 元素);

// A level of the array; null when the element is missing.
int* 炼妖等级(基础& r, int 元素);
int 炼妖等级值(const 基础& r, int 元素);

// The page text of a line at level L: prefix, L × fraction × 100 in general form, suffix.
std::string 炼妖加成文本(const 炼妖加成& line, int L);

enum class 炼妖结果 { 成功, 精魄不足, 已达上限 };

// One purchase on a line, +1 or the batch: the essence check first, then the cap, then pay and raise.
// Any refusal changes nothing.
炼妖结果 炼妖升级(基础& r, const 炼妖加成& line, bool 批量);

// The ladder: the text for its current level, its price (level × 10 + 10), and one rung bought.
std::string 解锁文本(int L);
int 解锁价格(int L);
炼妖结果 解锁升级(基础& r);

}  // namespace game
