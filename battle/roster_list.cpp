/*
 * Splits the roster rows into pages and places those of the current one. Page buttons, scrollbar
 * and a per-step check of the page count all lead to one layout routine, which clamps the page,
 * moves the rows and updates label and bar. It returns early when page and count are unchanged.
 */
#include "battle/roster_list.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/roster_row.h"
#include "platform/node.h"
#include "platform/widgets.h"
#include "state/record.h"

namespace game {

namespace {
constexpr float kOffCanvasX = 4000;
}

int 角色列表::页数() const {
    const int heroes = int(std::min<size_t>(全局数据::数据->角色.size(), 行.size()));
    // Rounds up: 5 heroes give (5 + 3) / 4 = 2 pages. An empty roster gives 0, raised to 1 so the
    // clamp and the divisions by the count stay valid.
    const int pages = (heroes + k每页 - 1) / k每页;
    return std::max(1, pages);
}

void 角色列表::start() {
    if (翻页条)
        翻页条->onChange([this](float v) {
            if (同步中_) return;
            const int pages = 页数();
            // With 3 pages, 0.5 gives page 1 and 0 gives page 2.
            const int page = int(std::lround((1 - v) * float(pages - 1)));
            if (page == 当前页) return;
            当前页 = page;
            排列();
        });
    排列();
}

void 角色列表::同步翻页条() {
    if (!翻页条) return;
    const int pages = 页数();
    // Keeps the writes below from coming back through onChange as a page turn.
    同步中_ = true;
    翻页条->setSize(1.0f / float(pages));
    翻页条->setValue(pages > 1 ? 1 - float(当前页) / float(pages - 1) : 1.0f);
    同步中_ = false;
}

void 角色列表::fixedUpdate() {
    // The roster grows and shrinks under other screens; keep the page inside it.
    if (页数() != 已排列页数_) 排列();
}

void 角色列表::上一页() {
    if (当前页 > 0) --当前页;
    排列();
}

void 角色列表::下一页() {
    if (当前页 + 1 < 页数()) ++当前页;
    排列();
}

void 角色列表::排列() {
    const int pages = 页数();
    当前页 = std::clamp(当前页, 0, pages - 1);
    if (当前页 == 已排列页_ && pages == 已排列页数_) return;
    已排列页_ = 当前页;
    已排列页数_ = pages;
    for (size_t i = 0; i < 行.size(); ++i) {
        plat::Node* row = 行[i];
        // On page 1, row 5 gets slot 1 and y 147 + 150 = 297; row 3 gets -1 and is hidden.
        const int slot = int(i) - 当前页 * k每页;
        const bool shown = slot >= 0 && slot < k每页;
        plat::Rect r = row->rect();
        r.x = shown ? 0 : kOffCanvasX;
        r.y = k首行 + float(shown ? slot : 0) * k行距;
        row->setRect(r);
        if (plat::DisplayGroup* g = row->displayGroup()) {
            g->setAlpha(shown ? 1.0f : 0.0f);
            g->setInteractable(shown);
            g->setBlocksInput(shown);
        }
    }
    if (页码) 页码->setText(std::to_string(当前页 + 1) + " / " + std::to_string(pages));
    同步翻页条();
}

}  // namespace game
