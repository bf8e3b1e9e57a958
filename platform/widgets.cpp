/*
 * Holds the widgets' state and marks the owning node when it changes. Bounded numbers are clamped
 * before they are compared, and a write of the value already held leaves the node unmarked, except
 * in Slider::setRange. Notifying setters store the value first and then run a copy of the handler
 * list, so handlers see the new state.
 */
#include "platform/widgets.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/gcc_warnings.h"
#include "platform/node.h"

namespace plat {

void Widget::changed() {
    owner_.markChanged();
}

// Compares with the stored text without running a pending builder, as the builder itself calls
// this; a stale mark stays set.
void Text::setText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    changed();
}
// The mark is cleared before the builder runs, since a builder that reads text() or color() would
// otherwise start itself again without end.
void Text::rebuild() const {
    stale_ = false;
    builder_();
}
void Text::setFontSize(int s) {
    if (s == size_) return;
    size_ = s;
    changed();
}
void Text::setColor(Color c) {
    if (c == color_) return;
    color_ = c;
    changed();
}
void Text::setAlign(Align a) {
    if (a == align_) return;
    align_ = a;
    changed();
}

void Image::setSprite(std::string path) {
    if (path == sprite_) return;
    sprite_ = std::move(path);
    changed();
}
void Image::setColor(Color c) {
    if (c == color_) return;
    color_ = c;
    changed();
}
void Image::setFill(float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    if (f == fill_) return;
    fill_ = f;
    changed();
}

void Button::setInteractable(bool on) {
    if (on == interactable_) return;
    interactable_ = on;
    changed();
}
void Button::click() {
    // Handlers may add handlers or destroy the node; run over a copy.
    auto hs = handlers_;
    for (auto& h : hs) h();
}

void Toggle::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    changed();
    auto hs = handlers_;
    // Handlers get the argument, not on_, so later ones still receive this value if an earlier one
    // flips the toggle. A handler that sets the same value again stops at the comparison above.
    for (auto& h : hs) h(on);
}
void Toggle::setOnWithoutNotify(bool on) {
    if (on == on_) return;
    on_ = on;
    changed();
}
void Toggle::setInteractable(bool on) {
    if (on == interactable_) return;
    interactable_ = on;
    changed();
}

void Slider::setValueWithoutNotify(float v) {
    v = std::clamp(v, min_, max_);
    if (v == value_) return;
    value_ = v;
    changed();
}
void Slider::setValue(float v) {
    v = std::clamp(v, min_, max_);
    if (v == value_) return;
    value_ = v;
    changed();
    auto hs = handlers_;
    for (auto& h : hs) h(v);
}
// The bounds are swapped first because std::clamp needs lo <= hi. The value is pulled inside
// without notifying: 0.8 with setRange(5, 2) gives the range 2..5 and the value 2.
void Slider::setRange(float lo, float hi) {
    if (hi < lo) std::swap(lo, hi);
    min_ = lo;
    max_ = hi;
    value_ = std::clamp(value_, min_, max_);
    changed();
}

void Scrollbar::setValue(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == value_) return;
    value_ = v;
    changed();
    auto hs = handlers_;
    for (auto& h : hs) h(v);
}
void Scrollbar::setSize(float s) {
    s = std::clamp(s, 0.0f, 1.0f);
    if (s == size_) return;
    size_ = s;
    changed();
}

void InputField::setTextWithoutNotify(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    changed();
}
void InputField::setText(std::string t) {
    // g++ 12 at -O3 loses track of the moved-from argument's buffer once the comparison is inlined.
    IDLE_GCC_FALSE_WARNING_BEGIN("-Wmaybe-uninitialized")
    setTextWithoutNotify(std::move(t));
    IDLE_GCC_FALSE_WARNING_END
    auto cs = change_;
    // Runs even when the text was the same, as an entry still ends. Handlers get text_ itself, so
    // a change made by one is seen by the next.
    for (auto& h : cs) h(text_);
    auto es = end_;
    for (auto& h : es) h(text_);
}
void InputField::setPlaceholder(std::string p) {
    if (p == placeholder_) return;
    placeholder_ = std::move(p);
    changed();
}
void InputField::setCharacterLimit(int n) {
    if (n == limit_) return;
    limit_ = n;
    changed();
}
void InputField::setPassword(bool on) {
    if (on == password_) return;
    password_ = on;
    changed();
}

void DisplayGroup::setAlpha(float a) {
    a = std::clamp(a, 0.0f, 1.0f);
    if (a == alpha_) return;
    alpha_ = a;
    groupChanged();
}
void DisplayGroup::setBlocksInput(bool on) {
    if (on == blocks_) return;
    blocks_ = on;
    groupChanged();
}
void DisplayGroup::setInteractable(bool on) {
    if (on == interactable_) return;
    interactable_ = on;
    groupChanged();
}
// A group acts on its whole subtree, so the engine is told as well as the group's own node.
void DisplayGroup::groupChanged() {
    changed();
    node().engine().groupChanged();
}

void Pointer::press() {
    // Set before the handlers run, so that held() is already true for them.
    held_ = true;
    auto hs = down_;
    for (auto& h : hs) h();
}
void Pointer::release() {
    held_ = false;
    auto hs = up_;
    for (auto& h : hs) h();
}

}  // namespace plat
