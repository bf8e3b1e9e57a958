/*
 * Judges whether a touch or typed text can land on a node and, if so, carries it out. apply() asks
 * refusal() first and goes on only with an empty answer, so the controls it then uses without a
 * null test were found there. refusal() goes from the general to the particular: a node that is
 * gone, a release, a hidden node, the control the action needs, and last the display groups above
 * it. A swipe acts on another node than the one touched, so both functions look up its scrollbar
 * through swipeTarget().
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>

#include "platform/gcc_warnings.h"
#include "platform/node.h"
#include "platform/utf8.h"

namespace plat::input {

namespace {

std::string quoted(const Node& n) {
    // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
    IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
    return "'" + n.path() + "'";
    IDLE_GCC_FALSE_WARNING_END
}

// The first display group from the node up that keeps touches from it, with why.
std::string groupRefusal(const Node& n, const char* what) {
    // The walk starts at the node itself, so its own group counts too, and the nearest group that
    // refuses is the one named.
    for (const Node* p = &n; p; p = p->parent()) {
        const DisplayGroup* g = p->displayGroup();
        if (!g) continue;
        if (!g->interactable())
            return std::string(what) + " " + quoted(n) + " is not interactable: display group " + quoted(*p) +
                   " is not interactable";
        if (!g->blocksInput())
            return std::string(what) + " " + quoted(n) + " takes no touch: display group " + quoted(*p) +
                   " lets touches through";
    }
    return {};
}

// A square bar counts as vertical: 20 by 20 passes, 300 wide by 20 high does not.
bool vertical(const Node& n) {
    return n.scrollbar() && n.rect().h >= n.rect().w;
}

}  // namespace

Scrollbar* swipeTarget(const Node& n) {
    if (vertical(n)) return n.scrollbar();
    // Each round looks at the direct children of one ancestor, in order, starting with the node's
    // own; the first match wins. refusal() has already found the node shown in its hierarchy, so a
    // child's own activeSelf() is enough here.
    for (const Node* p = &n; p; p = p->parent())
        for (auto& ch : p->children())
            if (!ch->destroyed() && ch->activeSelf() && vertical(*ch)) return ch->scrollbar();
    return nullptr;
}

std::string refusal(const Node& n, const Action& a) {
    if (n.destroyed()) return "node " + quoted(n) + " is gone";
    // Decided ahead of the hidden and display group tests, which must not stop a release.
    if (a.kind == Kind::Release) {
        if (!n.pointer()) return "node " + quoted(n) + " takes no pointer down and up";
        if (!n.pointer()->held()) return "node " + quoted(n) + " is not pressed";
        return {};
    }
    if (!n.activeInHierarchy()) return "node " + quoted(n) + " is hidden";
    switch (a.kind) {
        case Kind::Click:
            if (!n.button()) return "node " + quoted(n) + " has no button";
            if (!n.button()->interactable()) return "button " + quoted(n) + " is not interactable";
            return groupRefusal(n, "button");
        case Kind::Press:
            if (!n.pointer()) return "node " + quoted(n) + " takes no pointer down and up";
            return groupRefusal(n, "node");
        case Kind::Toggle:
            if (!n.toggle()) return "node " + quoted(n) + " has no toggle";
            if (!n.toggle()->interactable()) return "toggle " + quoted(n) + " is not interactable";
            return groupRefusal(n, "toggle");
        case Kind::Slider:
            if (!n.slider()) return "node " + quoted(n) + " has no slider";
            return groupRefusal(n, "slider");
        case Kind::Scroll:
            if (!n.scrollbar()) return "node " + quoted(n) + " has no scrollbar";
            return groupRefusal(n, "scrollbar");
        case Kind::Swipe: {
            Scrollbar* bar = swipeTarget(n);
            if (!bar) return "node " + quoted(n) + " is in no scroll view";
            // The touched node and the bar can sit under different display groups, so both chains
            // must let the touch in; the node's reason is told first.
            std::string why = groupRefusal(n, "node");
            return why.empty() ? groupRefusal(bar->node(), "scrollbar") : why;
        }
        case Kind::Text:
            if (!n.inputField()) return "node " + quoted(n) + " has no input field";
            if (!utf8::valid(a.text)) return "the text for " + quoted(n) + " is not UTF-8";
            return groupRefusal(n, "input field");
        case Kind::Release:
            break;
    }
    return {};
}

std::string apply(Node& n, const Action& a) {
    std::string why = refusal(n, a);
    if (!why.empty()) return why;
    switch (a.kind) {
        case Kind::Click:
            n.button()->click();
            break;
        case Kind::Press:
            // A second finger on a held button does not press it twice.
            if (!n.pointer()->held()) n.pointer()->press();
            break;
        case Kind::Release:
            n.pointer()->release();
            break;
        case Kind::Toggle:
            n.toggle()->setOn(a.on);
            break;
        case Kind::Slider:
            n.slider()->setValue(a.value);
            break;
        case Kind::Scroll:
            n.scrollbar()->setValue(std::clamp(a.value, 0.0f, 1.0f));
            break;
        case Kind::Swipe: {
            // The content follows the finger: the bar's whole travel is the part of the content out of
            // view, its track length times (1 - size) / size; a bar with nothing hidden stays.
            Scrollbar& bar = *swipeTarget(n);
            const float track = bar.node().rect().h, size = bar.size();
            // Sizes of 0 and 1 must be out before the division: 0 would divide by zero, and 1
            // would give a travel of 0.
            if (size >= 1 || size <= 0 || track <= 0) break;
            // With a track of 200 and a size of 0.25, the travel is 200 * 0.75 / 0.25 = 600, so a
            // swipe of 150 moves the value by 0.25.
            const float travel = track * (1 - size) / size;
            const float to = bar.value() + a.value / travel;
            // Written as !(travel > 0) so that a NaN travel stops here too. std::clamp would hand
            // a NaN on to the bar, hence the test of the sum.
            if (!(travel > 0) || std::isnan(to)) break;  // a bar too small to measure stays
            bar.setValue(std::clamp(to, 0.0f, 1.0f));
            break;
        }
        case Kind::Text: {
            const int limit = n.inputField()->characterLimit();
            // A limit of zero or less goes on as 0, since a negative one cast to size_t would
            // become a huge number.
            n.inputField()->setText(std::string(utf8::cutToUtf16(a.text, limit > 0 ? size_t(limit) : 0)));
            break;
        }
    }
    return {};
}

}  // namespace plat::input
