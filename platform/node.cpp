/*
 * Keeps a tree of nodes in which a parent owns its children, and reports changes to the engine.
 * New values are stored before markChanged() is called, so the engine finds them in place.
 * Visibility flows down from the parent: a changed flag or parent goes through refreshShown(),
 * which calls the engine when the result differs. A rectangle may come from a source, and
 * settleRect() then pulls it in on reading. Nothing here locks, so calls on one tree must not
 * overlap across threads.
 */
#include "platform/node.h"

#include <algorithm>

#include "platform/component.h"
#include "platform/engine.h"

namespace plat {

Node::Node(Engine& engine, Node* parent, std::string name)
    : engine_(engine),
      parent_(parent),
      id_(engine.allocateId()),
      life_(detail::acquireLife()),
      serial_(life_->serial.load(std::memory_order_relaxed)),
      name_(std::move(name)),
      shown_(!parent || parent->shown_) {
    // The node is not yet in its parent's children_ at this point, so siblingIndex() would give
    // -1; addChild() calls nodeAdded() after the insertion.
    engine_.registerNode(*this);
}

Node::~Node() {
    // Children go while this node is still registered; left to the member destructors, they would
    // outlast its registration and its life slot.
    children_.clear();
    engine_.unregisterNode(*this);
    detail::releaseLife(life_);
}

void Node::markChanged() {
    engine_.nodeChanged(*this);
}

void Node::setName(std::string n) {
    if (n == name_) return;
    name_ = std::move(n);
    markChanged();
}

void Node::setActive(bool on) {
    if (on == active_) return;
    active_ = on;
    markChanged();
    refreshShown();
}

void Node::refreshShown() {
    // Switching a node on under a hidden parent gives false again, so the engine is not called.
    const bool shown = active_ && (!parent_ || parent_->shown_);
    if (shown != shown_) engine_.setShown(*this, shown);
}

void Node::setRect(Rect r) {
    // Records the source's last move before the source is dropped, so the comparison below is with
    // where the node really was.
    if (rectSource_) settleRect();
    rectSource_ = nullptr;
    if (r == rect_) return;
    rect_ = r;
    // A drift's frames change nothing a client draws.
    if (!drifting()) markChanged();
}

void Node::setDrift(float vx, float vy) {
    const Rect& at = rect();
    // The same velocity still restarts a drift that has moved on: begun at y = 100 and set again
    // at y = 140, it gets 140 as its new start. Repeated at 140, or 0, 0 on a node at rest, it
    // changes nothing.
    if (vx == driftX_ && vy == driftY_ && (!drifting() || driftFrom_ == at)) return;
    driftX_ = vx;
    driftY_ = vy;
    driftFrom_ = at;
    markChanged();
}

void Node::setRectSource(RectSource* source) {
    // Takes the old source's final rectangle, so a null source leaves the node there.
    if (rectSource_) settleRect();
    rectSource_ = source;
}

void Node::settleRect() const {
    const Rect r = rectSource_->rectNow(rect_);
    if (r == rect_) return;
    rect_ = r;
    // Reading where it is changes nothing but the moment its move is recorded; a drift's frames
    // change nothing a client draws.
    if (!drifting()) const_cast<Node*>(this)->markChanged();
}

void Node::setPosition(float x, float y) {
    const Rect& at = rect();
    setRect(Rect{x, y, at.w, at.h});
}

void Node::setAnimated(bool on) {
    if (on == animated_) return;
    animated_ = on;
    markChanged();
}

Node& Node::addChild(std::string name) {
    children_.push_back(std::make_unique<Node>(engine_, this, std::move(name)));
    Node& child = *children_.back();
    engine_.nodeAdded(child);
    return child;
}

int Node::siblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return int(i);
    return -1;
}

void Node::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    int cur = siblingIndex();
    if (cur < 0) return;
    // The index is the final position, counted without the node itself: moving A to 2 in A B C D
    // leaves B C D after the erase, then B C A D.
    index = std::clamp(index, 0, int(sib.size()) - 1);
    if (index == cur) return;
    auto self = std::move(sib[size_t(cur)]);
    sib.erase(sib.begin() + cur);
    sib.insert(sib.begin() + index, std::move(self));
    engine_.nodeReordered(*parent_);
}

void Node::setParent(Node& newParent, int index) {
    // A root cannot be moved, and under the same parent a negative index keeps the order.
    if (!parent_ || &newParent == parent_) {
        if (&newParent == parent_ && index >= 0) setSiblingIndex(index);
        return;
    }
    // Refuse to move a node under its own subtree.
    for (const Node* n = &newParent; n; n = n->parent_)
        if (n == this) return;
    auto& sib = parent_->children_;
    int cur = siblingIndex();
    auto self = std::move(sib[size_t(cur)]);
    sib.erase(sib.begin() + cur);
    // Must precede the change of parent_, which still names the parent that lost the node.
    engine_.nodeReordered(*parent_);
    auto& dst = newParent.children_;
    if (index < 0 || index > int(dst.size())) index = int(dst.size());
    dst.insert(dst.begin() + index, std::move(self));
    // refreshShown() reads the parent's flag, so the new parent has to be set first.
    parent_ = &newParent;
    // A hidden node moves without changing what runs: only a move that shows or hides a subtree costs.
    refreshShown();
    engine_.nodeReordered(newParent);
}

Node* Node::find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "/a//b" equals "a/b", and an empty path gives this node.
        if (part.empty()) continue;
        const Node* next = nullptr;
        // There is no going back: with two children "a" of which the second alone holds "b", "a/b"
        // gives null.
        for (auto& ch : cur->children_)
            if (ch->name_ == part) {
                next = ch.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Node*>(cur);
}

Node* Node::findDeep(std::string_view name) const {
    for (auto& ch : children_) {
        if (ch->name_ == name) return ch.get();
        // A match deep in an earlier child wins over a later direct child.
        if (Node* n = ch->findDeep(name)) return n;
    }
    return nullptr;
}

std::string Node::path() const {
    std::vector<const Node*> chain;
    // The root's name is left out, so the root's own path is empty.
    for (const Node* n = this; n && n->parent_; n = n->parent_) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += (*it)->name_;
    }
    return out;
}

void Node::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    engine_.scheduleDestroy(*this);
}

void Node::markDestroyed() {
    destroyed_ = true;
    // Flags the subtree without scheduling it; a later destroy() on one of these nodes returns at
    // once.
    for (auto& ch : children_) ch->markDestroyed();
}

void Node::attach(std::unique_ptr<Component> c) {
    c->node_ = this;
    // The raw pointer is taken before ownership moves to the engine below.
    components_.push_back(c.get());
    engine_.adoptComponent(std::move(c));
}

// Adding a widget twice returns the first one, state intact, and marks no change.
#define IDLE_ADD_WIDGET(Type, member, fn)           \
    Type& Node::fn() {                              \
        if (!member) {                              \
            member = std::make_unique<Type>(*this); \
            markChanged();                          \
        }                                           \
        return *member;                             \
    }
IDLE_ADD_WIDGET(Text, text_, addText)
IDLE_ADD_WIDGET(Image, image_, addImage)
IDLE_ADD_WIDGET(Button, button_, addButton)
IDLE_ADD_WIDGET(Toggle, toggle_, addToggle)
IDLE_ADD_WIDGET(Slider, slider_, addSlider)
IDLE_ADD_WIDGET(Scrollbar, scrollbar_, addScrollbar)
IDLE_ADD_WIDGET(InputField, input_, addInputField)
IDLE_ADD_WIDGET(DisplayGroup, group_, addDisplayGroup)
IDLE_ADD_WIDGET(Pointer, pointer_, addPointer)
#undef IDLE_ADD_WIDGET

}  // namespace plat
