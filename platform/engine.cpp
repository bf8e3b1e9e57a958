#include "platform/engine.h"

#include <algorithm>
#include <cstdint>

#include "platform/guard.h"
#include "platform/log.h"

namespace plat {

Engine::Engine(EngineConfig cfg) : random_(cfg.seed), storage_(cfg.dataDir) {
    std::string err;
    if (!storage_.ensureDir(&err)) log().error("data directory {}: {}", storage_.dir(), err);
    settings_ = std::make_unique<SettingsStore>(storage_);
    credentials_ = std::make_unique<CredentialStore>(storage_);
    if (cfg.clockStartMillis >= 0)
        clock_ = std::make_unique<SimulatedClock>(cfg.clockStartMillis, [this] { return loop_.seconds(); });
    else
        clock_ = std::make_unique<SystemClock>();
    services_ = nullServices([this](std::function<void()> fn) { post(std::move(fn)); });
    root_ = std::make_unique<Node>(*this, nullptr, "");
    loop_.setHooks({[this] { fixedStep(); }, [this](float dt) { frame(dt); }, [this] { frameEnd(); }});
}

Engine::~Engine() {
    // Components first, while their nodes still exist, then the tree.
    for (auto& c : components_)
        if (c->alive_) {
            c->alive_ = false;
            c->onDestroy();
        }
    tracking_ = false;
    root_.reset();
    components_.clear();
}

Node* Engine::nodeById(NodeId id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second;
}

void Engine::registerScene(const std::string& name, Builder build) {
    scenes_[name] = std::move(build);
}

bool Engine::loadScene(const std::string& name) {
    if (!hasScene(name)) {
        log().warn("no scene named {}", name);
        return false;
    }
    if (!running_ && scene_.empty()) {
        buildScene(name);
        return true;
    }
    pendingScene_ = name;
    return true;
}

void Engine::buildScene(const std::string& name) {
    scene_ = name;
    running_ = true;
    scenes_[name](*root_);
    running_ = false;
}

void Engine::applySceneLoad() {
    if (pendingScene_.empty()) return;
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    for (auto& ch : root_->children()) ch->destroy();
    flushDestroyed();
    sweepComponents(true);
    buildScene(name);
}

void Engine::registerTemplate(const std::string& name, std::function<Node&(Node&)> build) {
    templates_[name] = std::move(build);
}

Node* Engine::instantiate(const std::string& name, Node& parent) {
    auto it = templates_.find(name);
    if (it == templates_.end()) {
        log().warn("no template named {}", name);
        return nullptr;
    }
    return &it->second(parent);
}

void Engine::post(std::function<void()> fn) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
    postedAny_.store(true, std::memory_order_release);
}

namespace {

// One component's turn: what it throws is logged with its node's path and the pass goes on.
template <class F>
void turn(Component& c, const char* phase, F&& fn) {
    guardedWith(
        [&c, phase] {
            return std::string(phase) + " of a component on '" + (c.attached() ? c.node().path() : "") + "'";
        },
        std::forward<F>(fn));
}

}  // namespace

void Engine::runPosted() {
    // Every step and frame asks; work handed over is rare, so most ask without taking the lock.
    if (!postedAny_.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(postMutex_);
        work.swap(posted_);
        postedAny_.store(false, std::memory_order_relaxed);
    }
    for (auto& fn : work) guarded("work handed to the main thread", fn);
}

void Engine::adoptComponent(std::unique_ptr<Component> c) {
    Component& ref = *c;
    ref.index_ = components_.size();
    components_.push_back(std::move(c));
    pendingStart_.push_back(&ref);
    newPending_ = true;
    turn(ref, "awake", [&ref] { ref.awake(); });
}

void Engine::startPending() {
    // Components waiting on a hidden panel stay waiting until something is shown or added, so the
    // list is only scanned again after such a change.
    if (pendingStart_.empty() || (!newPending_ && startScanEpoch_ == wakeEpoch_)) return;
    // The first waitingKnown_ were found waiting at the end of the last scan: with no change of flags
    // or parents since, they still wait, and only the components added after them need asking.
    if (startScanEpoch_ != wakeEpoch_) waitingKnown_ = 0;
    // Components made by a start() get their own start in the same pass; bounded against loops.
    for (int round = 0; round < 64 && !pendingStart_.empty(); ++round) {
        newPending_ = false;
        startBatch_.clear();
        startBatch_.swap(pendingStart_);
        startWaiting_.clear();
        bool any = false;
        const uint64_t epoch = wakeEpoch_;
        const size_t known = std::min(waitingKnown_, startBatch_.size());
        for (size_t k = 0; k < startBatch_.size(); ++k) {
            Component* c = startBatch_[k];
            if (!c->alive_) continue;
            if (k < known || !c->runnable()) {
                startWaiting_.push_back(c);
                continue;
            }
            c->started_ = true;
            joinPasses(*c);
            any = true;
            turn(*c, "start", [c] { c->start(); });
        }
        pendingStart_.insert(pendingStart_.begin(), startWaiting_.begin(), startWaiting_.end());
        waitingKnown_ = wakeEpoch_ == epoch ? startWaiting_.size() : 0;
        if (!any) break;
    }
    startScanEpoch_ = wakeEpoch_;
}

namespace {

// Sorted lists of component indices.
bool insertSorted(std::vector<size_t>& list, size_t i) {
    auto it = std::lower_bound(list.begin(), list.end(), i);
    if (it != list.end() && *it == i) return false;
    list.insert(it, i);
    return true;
}

bool eraseSorted(std::vector<size_t>& list, size_t i) {
    auto it = std::lower_bound(list.begin(), list.end(), i);
    if (it == list.end() || *it != i) return false;
    list.erase(it);
    return true;
}

}  // namespace

void Engine::joinPasses(const Component& c) {
    bool changed = false;
    if (!c.noStepWork_) changed |= insertSorted(stepList_, c.index_);
    if (!c.noFrameWork_) changed |= insertSorted(frameList_, c.index_);
    if (changed) ++listVersion_;
}

void Engine::leavePasses(const Component& c) {
    bool changed = eraseSorted(stepList_, c.index_);
    changed |= eraseSorted(frameList_, c.index_);
    if (changed) ++listVersion_;
}

void Engine::setShown(Node& top, bool on) {
    std::vector<Node*>& stack = shownStack_;
    stack.assign(1, &top);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->shown_ = on;
        for (Component* c : n->components_) {
            if (!c->alive_ || !c->enabled_) continue;
            if (!c->started_)
                wakeEpoch_ += on;
            else if (on)
                joinPasses(*c);
            else
                leavePasses(*c);
        }
        // A hidden child stays hidden whatever its parent does.
        for (auto& ch : n->children_)
            if (ch->active_) stack.push_back(ch.get());
    }
}

void Engine::componentEnabled(Component& c) {
    if (!c.alive_ || !c.node_ || !c.node_->shown_) return;
    if (!c.started_)
        wakeEpoch_ += c.enabled_;
    else if (c.enabled_)
        joinPasses(c);
    else
        leavePasses(c);
}

void Engine::restartComponent(Component& c) {
    if (!c.started_) return;
    c.started_ = false;
    leavePasses(c);
    pendingStart_.push_back(&c);
    newPending_ = true;
}

template <typename Call>
void Engine::runPass(bool frames, Call call) {
    // Components added during the pass wait for the next one.
    const size_t n = components_.size();
    const std::vector<size_t>& list = frames ? frameList_ : stepList_;
    auto noWork = [frames](const Component& c) { return frames ? c.noFrameWork_ : c.noStepWork_; };
    // A component's turn may show, hide, enable or disable others: the list then changes under the
    // pass, which goes on with the first component after the last one handled, so that exactly the
    // runnable ones run, in creation order, for the rest of the pass.
    size_t k = 0;
    size_t next = 0;  // index after the last component handled
    uint64_t seen = listVersion_;
    for (;;) {
        if (seen != listVersion_) {
            k = size_t(std::lower_bound(list.begin(), list.end(), next) - list.begin());
            seen = listVersion_;
        }
        if (k >= list.size()) break;
        const size_t i = list[k];
        if (i >= n) break;
        Component* c = components_[i].get();
        next = i + 1;
        if (c->alive_ && c->node_ && !c->node_->destroyed()) {
            call(*c);
            // Found to have no work in this pass: the next pass leaves it out.
            if (noWork(*c) && eraseSorted(frames ? frameList_ : stepList_, i)) ++listVersion_;
        }
        if (seen == listVersion_) ++k;
    }
}

void Engine::fixedStep() {
    running_ = true;
    runPosted();
    startPending();
    runPass(false, [](Component& c) { turn(c, "fixed step", [&c] { c.fixedUpdate(); }); });
    flushDestroyed();
    sweepComponents();
    running_ = false;
}

void Engine::frame(float dt) {
    running_ = true;
    backThisFrame_ = backPending_;
    backPending_ = false;
    runPosted();
    startPending();
    runPass(true, [dt](Component& c) { turn(c, "frame", [&c, dt] { c.update(dt); }); });
}

void Engine::frameEnd() {
    flushDestroyed();
    applySceneLoad();
    sweepComponents();
    backThisFrame_ = false;
    running_ = false;
    if (frameEndListener_) frameEndListener_();
    if (!tracking_) changes_ = {};
}

void Engine::scheduleDestroy(Node& n) {
    pendingDestroy_.push_back(&n);
}

void Engine::flushDestroyed() {
    for (int round = 0; round < 64 && !pendingDestroy_.empty(); ++round) {
        std::vector<Node*>& batch = destroyBatch_;
        batch.clear();
        batch.swap(pendingDestroy_);
        // Most batches hold a node or two: a search of the batch is cheaper than a set then.
        constexpr size_t kSmallBatch = 16;
        std::unordered_set<Node*> set;
        if (batch.size() > kSmallBatch) set.insert(batch.begin(), batch.end());
        auto inBatch = [&](Node* p) {
            return batch.size() > kSmallBatch ? set.count(p) != 0
                                              : std::find(batch.begin(), batch.end(), p) != batch.end();
        };
        std::vector<Node*>& tops = destroyTops_;
        tops.clear();
        for (Node* n : batch) {
            bool covered = false;
            for (Node* p = n->parent_; p; p = p->parent_)
                if (inBatch(p)) {
                    covered = true;
                    break;
                }
            if (!covered && std::find(tops.begin(), tops.end(), n) == tops.end()) tops.push_back(n);
        }
        std::vector<Node*>& order = destroyOrder_;
        std::vector<Node*>& stack = destroyStack_;
        for (Node* top : tops) {
            top->markDestroyed();
            // Tear down components, deepest first, before any memory goes.
            order.clear();
            stack.assign(1, top);
            while (!stack.empty()) {
                Node* cur = stack.back();
                stack.pop_back();
                order.push_back(cur);
                for (auto& ch : cur->children_) stack.push_back(ch.get());
            }
            for (auto it = order.rbegin(); it != order.rend(); ++it)
                for (Component* c : (*it)->components_)
                    if (c->alive_) {
                        c->alive_ = false;
                        if (c->timed_) loop_.cancelOwner(c);
                        c->onDestroy();
                    }
        }
        for (Node* top : tops) {
            Node* parent = top->parent_;
            if (!parent) continue;  // the root itself is never destroyed
            nodeRemoved(*top);
            auto& sib = parent->children_;
            auto it = std::find_if(sib.begin(), sib.end(), [top](auto& p) { return p.get() == top; });
            if (it != sib.end()) sib.erase(it);
        }
    }
}

void Engine::sweepComponents(bool all) {
    if (!componentsDirty_) return;
    // Every pass skips the dead, so they can wait: compacting the whole list for each one removed
    // would make a removal cost as much as all the components together.
    if (!all && deadComponents_ * 4 < components_.size()) return;
    componentsDirty_ = false;
    deadComponents_ = 0;
    // Dead ones leave the waiting list; those among the known waiting ones shorten that prefix.
    size_t kept = 0, knownKept = 0;
    for (size_t r = 0; r < pendingStart_.size(); ++r) {
        if (!pendingStart_[r]->alive_) continue;
        if (r < waitingKnown_) ++knownKept;
        pendingStart_[kept++] = pendingStart_[r];
    }
    pendingStart_.resize(kept);
    waitingKnown_ = knownKept;
    // Compact in place, carrying the run list's indices along instead of rebuilding it.
    newIndex_.resize(components_.size());
    size_t w = 0;
    for (size_t r = 0; r < components_.size(); ++r) {
        if (!components_[r]->alive_) {
            newIndex_[r] = SIZE_MAX;
            continue;
        }
        newIndex_[r] = w;
        if (w != r) components_[w] = std::move(components_[r]);
        components_[w]->index_ = w;
        ++w;
    }
    components_.resize(w);
    for (std::vector<size_t>* list : {&stepList_, &frameList_}) {
        size_t k = 0;
        for (size_t i : *list)
            if (newIndex_[i] != SIZE_MAX) (*list)[k++] = newIndex_[i];
        list->resize(k);
    }
    ++listVersion_;
}

void Engine::registerNode(Node& n) {
    nodes_[n.id()] = &n;
}

void Engine::unregisterNode(Node& n) {
    nodes_.erase(n.id());
    // A node's components are gone with it; dead ones are swept at the pass end.
    for (Component* c : n.components_) {
        if (c->alive_) {
            c->alive_ = false;
            if (c->timed_) loop_.cancelOwner(c);
        }
        c->node_ = nullptr;
        componentsDirty_ = true;
        ++deadComponents_;
    }
    if (tracking_) {
        addedSet_.erase(n.id());
        changedSet_.erase(n.id());
        reorderedSet_.erase(n.id());
    }
}

void Engine::setTracking(bool on) {
    tracking_ = on;
    changes_ = {};
    addedSet_.clear();
    changedSet_.clear();
    reorderedSet_.clear();
}

void Engine::nodeAdded(Node& n) {
    if (!tracking_) return;
    addedSet_.insert(n.id());
    if (n.parent_) reorderedSet_.insert(n.parent_->id());
}

void Engine::nodeRemoved(Node& n) {
    if (!tracking_) return;
    // A subtree added and removed within one frame was never sent.
    if (!addedSet_.count(n.id())) changes_.removed.push_back(n.id());
    if (n.parent_) reorderedSet_.insert(n.parent_->id());
}

void Engine::nodeChanged(Node& n) {
    if (!tracking_) return;
    changedSet_.insert(n.id());
}

void Engine::nodeReordered(Node& n) {
    if (!tracking_) return;
    reorderedSet_.insert(n.id());
}

TreeChanges Engine::takeChanges() {
    TreeChanges out = std::move(changes_);
    changes_ = {};
    for (NodeId id : addedSet_) {
        Node* n = nodeById(id);
        if (n && !(n->parent_ && addedSet_.count(n->parent_->id()))) out.added.push_back(id);
    }
    for (NodeId id : changedSet_)
        if (!addedSet_.count(id) && nodes_.count(id)) out.changed.push_back(id);
    for (NodeId id : reorderedSet_)
        if (!addedSet_.count(id) && nodes_.count(id)) out.reordered.push_back(id);
    std::sort(out.added.begin(), out.added.end());
    std::sort(out.changed.begin(), out.changed.end());
    std::sort(out.reordered.begin(), out.reordered.end());
    addedSet_.clear();
    changedSet_.clear();
    reorderedSet_.clear();
    return out;
}

}  // namespace plat
