/*
 * Passes a component's timers, enabling and restarts on to the engine of its node. Timers are
 * registered with the component as owner, which lets one call cancel them together. The timer
 * functions need a node already attached; setEnabled() and restart() check for one.
 */
#include "platform/component.h"

#include <memory>

#include "platform/engine.h"
#include "platform/node.h"

namespace plat {

Engine& Component::engine() const {
    return node_->engine();
}

void Component::setEnabled(bool on) {
    // The engine hears only of real changes; without a node just the flag is kept.
    if (on == enabled_) return;
    enabled_ = on;
    if (node_) node_->engine().componentEnabled(*this);
}

bool Component::runnable() const {
    return alive_ && enabled_ && node_ && !node_->destroyed() && node_->activeInHierarchy();
}

TimerId Component::repeat(double first, double period, std::function<void()> fn) {
    timed_ = true;
    return engine().loop().addTimer(this, first, period, std::move(fn));
}

TimerId Component::after(double delay, std::function<void()> fn) {
    timed_ = true;
    return engine().loop().addTimer(this, delay, 0, std::move(fn));
}

TimerId Component::sequence(std::vector<std::pair<double, std::function<void()>>> steps) {
    if (steps.empty()) return 0;
    auto list = std::make_shared<std::vector<std::pair<double, std::function<void()>>>>(std::move(steps));
    // Each step schedules the next one when it has run; cancelTimers() stops the rest.
    auto runFrom = std::make_shared<std::function<void(size_t)>>();
    // A strong reference here would make the function own itself and never be freed. Instead the
    // pending timer holds it, so it lives until the last step has run or the timer is dropped.
    std::weak_ptr<std::function<void(size_t)>> weak = runFrom;
    *runFrom = [this, list, weak](size_t i) {
        (*list)[i].second();
        if (i + 1 < list->size())
            if (auto self = weak.lock()) after((*list)[i + 1].first, [self, i] { (*self)(i + 1); });
    };
    // The returned id is the first step's timer; later steps add timers whose ids the caller does
    // not get.
    return after((*list)[0].first, [runFrom] { (*runFrom)(0); });
}

void Component::cancel(TimerId id) {
    engine().loop().cancelTimer(id);
}

void Component::cancelTimers() {
    engine().loop().cancelOwner(this);
}

void Component::restart() {
    if (node_ && alive_) node_->engine().restartComponent(*this);
}

}  // namespace plat
