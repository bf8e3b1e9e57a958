#pragma once
// A behaviour attached to a node. The engine calls awake() when it is added, start() before its first
// step or frame, then fixedUpdate() every 0.02 s step and update() every frame while its node is
// active in the hierarchy and it is enabled. Timers it starts die with it.
#include <cstddef>
#include <functional>

#include "platform/loop.h"

namespace plat {

class Node;
class Engine;

class Component {
  public:
    virtual ~Component() = default;
    Node& node() const { return *node_; }
    // On a node (always, from awake() until the node is freed).
    bool attached() const { return node_ != nullptr; }
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool alive() const { return alive_; }
    // Active, enabled, node not destroyed.
    bool runnable() const;

    virtual void awake() {}
    virtual void start() {}
    // The defaults note that the component has no work in that pass, which then leaves it out.
    virtual void fixedUpdate() { noStepWork_ = true; }
    virtual void update(float /*dt*/) { noFrameWork_ = true; }
    virtual void onDestroy() {}

    // Repeating timer: first call after `first` seconds, then every `period` seconds.
    TimerId repeat(double first, double period, std::function<void()> fn);
    TimerId after(double delay, std::function<void()> fn);
    // A step sequence: each entry waits its delay after the previous one, then runs.
    TimerId sequence(std::vector<std::pair<double, std::function<void()>>> steps);
    void cancel(TimerId id);
    void cancelTimers();

    // Runs start() again at the next pass, as for a component just made, and nothing of this one until
    // then: for components kept and reused instead of made anew.
    void restart();

  private:
    friend class Engine;
    friend class Node;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool started_ = false;
    bool alive_ = true;
    bool noStepWork_ = false;
    bool noFrameWork_ = false;
    bool timed_ = false;  // has started a timer, so its end has timers to cancel
    size_t index_ = 0;    // in the engine's component list
};

}  // namespace plat
