#include "roster/hero_ref.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "state/registries.h"

namespace game {

namespace {

// One number per roster entry, in roster order, for the record they were handed out for.
struct 编号表 {
    std::weak_ptr<基础> 记录;  // expired once the record is replaced and freed
    std::vector<uint64_t> 编号;
    uint64_t 下一个 = 1;
};

编号表& 表() {
    static 编号表 t;
    return t;
}

// Brings the table in line with the live roster; starts afresh when the record or its length changed.
std::vector<角色>& 同步() {
    编号表& t = 表();
    const std::shared_ptr<基础>& live = 全局数据::数据;
    std::vector<角色>& roster = live->角色;
    if (t.记录.lock() != live || t.编号.size() != roster.size()) {
        t.记录 = live;
        t.编号.clear();
        for (size_t i = 0; i < roster.size(); ++i) t.编号.push_back(t.下一个++);
    }
    return roster;
}

bool 在内(const std::vector<角色>& roster, int i) {
    return i >= 0 && size_t(i) < roster.size();
}

}  // namespace

角色引用 引用角色(int i) {
    std::vector<角色>& roster = 同步();
    if (!在内(roster, i)) return {};
    return {表().编号[size_t(i)]};
}

int 引用下标(角色引用 ref) {
    if (ref.编号 == 0) return -1;
    同步();
    const std::vector<uint64_t>& ids = 表().编号;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == ref.编号) return int(i);
    return -1;
}

void 角色追加(角色 h) {
    std::vector<角色>& roster = 同步();
    roster.push_back(std::move(h));
    表().编号.push_back(表().下一个++);
}

void 角色移除(int i) {
    std::vector<角色>& roster = 同步();
    if (!在内(roster, i)) return;
    roster.erase(roster.begin() + i);
    表().编号.erase(表().编号.begin() + i);
    // The upgrade panel keeps its hero when one before it leaves.
    if (选中的角色::数组下标 > i) 选中的角色::数组下标 -= 1;
}

void 角色插入(int i, 角色 h) {
    std::vector<角色>& roster = 同步();
    const size_t at = i < 0 ? roster.size() : std::min(size_t(i), roster.size());
    roster.insert(roster.begin() + ptrdiff_t(at), std::move(h));
    表().编号.insert(表().编号.begin() + ptrdiff_t(at), 表().下一个++);
    if (选中的角色::数组下标 >= int(at)) 选中的角色::数组下标 += 1;
}

void 角色交换(int i, int j) {
    std::vector<角色>& roster = 同步();
    if (!在内(roster, i) || !在内(roster, j) || i == j) return;
    std::swap(roster[size_t(i)], roster[size_t(j)]);
    std::swap(表().编号[size_t(i)], 表().编号[size_t(j)]);
    int& selected = 选中的角色::数组下标;
    if (selected == i)
        selected = j;
    else if (selected == j)
        selected = i;
}

}  // namespace game
