#include "platform/engine.h"

#include <algorithm>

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
    sweepComponents();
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
}

void Engine::runPosted() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(postMutex_);
        work.swap(posted_);
    }
    for (auto& fn : work) fn();
}

void Engine::adoptComponent(std::unique_ptr<Component> c) {
    Component& ref = *c;
    components_.push_back(std::move(c));
    pendingStart_.push_back(&ref);
    newPending_ = true;
    ref.awake();
}

void Engine::startPending() {
    // Components waiting on a hidden panel stay waiting until something is shown or added, so the
    // list is only scanned again after such a change.
    if (pendingStart_.empty() || (!newPending_ && startScanEpoch_ == structureEpoch_)) return;
    // Components made by a start() get their own start in the same pass; bounded against loops.
    for (int round = 0; round < 64 && !pendingStart_.empty(); ++round) {
        newPending_ = false;
        startBatch_.clear();
        startBatch_.swap(pendingStart_);
        startWaiting_.clear();
        bool any = false;
        for (Component* c : startBatch_) {
            if (!c->alive_) continue;
            if (!c->runnable()) {
                startWaiting_.push_back(c);
                continue;
            }
            c->started_ = true;
            any = true;
            c->start();
        }
        pendingStart_.insert(pendingStart_.begin(), startWaiting_.begin(), startWaiting_.end());
        if (!any) break;
    }
    startScanEpoch_ = structureEpoch_;
}

void Engine::fixedStep() {
    running_ = true;
    runPosted();
    startPending();
    // Components added during the pass wait for the next one.
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i].get();
        if (c->started_ && c->runnable()) c->fixedUpdate();
    }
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
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i].get();
        if (c->started_ && c->runnable()) c->update(dt);
    }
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
        std::vector<Node*> batch;
        batch.swap(pendingDestroy_);
        std::unordered_set<Node*> set(batch.begin(), batch.end());
        std::vector<Node*> tops;
        for (Node* n : batch) {
            bool covered = false;
            for (Node* p = n->parent_; p; p = p->parent_)
                if (set.count(p)) {
                    covered = true;
                    break;
                }
            if (!covered && std::find(tops.begin(), tops.end(), n) == tops.end()) tops.push_back(n);
        }
        for (Node* top : tops) {
            top->markDestroyed();
            // Tear down components, deepest first, before any memory goes.
            std::vector<Node*> order;
            std::vector<Node*> stack{top};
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
                        loop_.cancelOwner(c);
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

void Engine::sweepComponents() {
    if (!componentsDirty_) return;
    componentsDirty_ = false;
    std::erase_if(pendingStart_, [](Component* c) { return !c->alive_; });
    std::erase_if(components_, [](const std::unique_ptr<Component>& c) { return !c->alive_; });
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
            loop_.cancelOwner(c);
        }
        c->node_ = nullptr;
        componentsDirty_ = true;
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
