#pragma once
// The engine object: node tree, scenes by name, the loop, and the injected clock, random numbers,
// storage, settings, credentials, audio and outside services. One per game; tests make their own.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/component.h"
#include "platform/credential_store.h"
#include "platform/loop.h"
#include "platform/node.h"
#include "platform/random.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "platform/storage.h"

namespace plat {

struct EngineConfig {
    std::string dataDir;  // private storage directory
    uint64_t seed = 1;
    int64_t clockStartMillis = -1;  // >= 0: simulated clock starting there; else the system clock
};

// Names and ids of what changed in the tree since the last take, for the web view.
struct TreeChanges {
    std::vector<NodeId> added;      // roots of added subtrees, in order
    std::vector<NodeId> removed;    // roots of removed subtrees
    std::vector<NodeId> changed;    // nodes whose own properties changed
    std::vector<NodeId> reordered;  // nodes whose children changed order or parent
    bool empty() const { return added.empty() && removed.empty() && changed.empty() && reordered.empty(); }
};

class Engine {
  public:
    explicit Engine(EngineConfig cfg);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Loop& loop() { return loop_; }
    Clock& clock() { return *clock_; }
    void setClock(std::unique_ptr<Clock> c) { clock_ = std::move(c); }
    // Real elapsed time, even when clock() follows the simulation; tests replace it.
    int64_t wallMillis() const { return wallMillis_(); }
    void setWallMillis(std::function<int64_t()> fn) { wallMillis_ = std::move(fn); }
    Random& random() { return random_; }
    Storage& storage() { return storage_; }
    SettingsStore& settings() { return *settings_; }
    CredentialStore& credentials() { return *credentials_; }
    Audio& audio() { return audio_; }
    Services& services() { return services_; }

    // The scene root: its children are the scene's top-level nodes; paths start below it.
    Node& root() { return *root_; }
    Node* find(std::string_view path) { return root_->find(path); }
    Node* nodeById(NodeId id) const;

    // Scenes and templates by name.
    using Builder = std::function<void(Node& parent)>;
    void registerScene(const std::string& name, Builder build);
    bool hasScene(const std::string& name) const { return scenes_.count(name) != 0; }
    // Builds the scene now when nothing runs yet, otherwise at the end of the current pass.
    bool loadScene(const std::string& name);
    const std::string& sceneName() const { return scene_; }
    void registerTemplate(const std::string& name, std::function<Node&(Node& parent)> build);
    Node* instantiate(const std::string& name, Node& parent);

    // Work handed from other threads, run on the main thread at the start of the next pass.
    void post(std::function<void()> fn);

    // Device back key: true during the frame after it was pressed.
    void pressBack() { backPending_ = true; }
    bool backPressed() const { return backThisFrame_; }

    void quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // The web view takes what changed at each frame end; while nobody listens nothing is kept.
    void setTracking(bool on);
    bool tracking() const { return tracking_; }
    TreeChanges takeChanges();
    void setFrameEndListener(std::function<void()> fn) { frameEndListener_ = std::move(fn); }

    // Internal: nodes and components report here.
    NodeId allocateId() { return nextId_++; }
    void registerNode(Node& n);
    void unregisterNode(Node& n);
    void nodeAdded(Node& n);
    void nodeRemoved(Node& n);
    void nodeChanged(Node& n);
    void nodeReordered(Node& n);
    void adoptComponent(std::unique_ptr<Component> c);
    void scheduleDestroy(Node& n);
    // A node's activeInHierarchy() turned to `on`: the same for its subtree down to hidden nodes, and
    // their components join or leave the passes.
    void setShown(Node& top, bool on);
    // A component's enabled flag changed.
    void componentEnabled(Component& c);
    // Component::restart().
    void restartComponent(Component& c);
    // Bumped by every change of a display group's flags, so that whoever keeps groups as they should
    // be can tell at a glance that none moved since it last looked.
    void groupChanged() { ++groupChanges_; }
    uint64_t groupChanges() const { return groupChanges_; }

  private:
    void fixedStep();
    void frame(float dt);
    void frameEnd();
    void startPending();
    void runPosted();
    void flushDestroyed();
    void applySceneLoad();
    void buildScene(const std::string& name);
    // Drops dead components from the lists once they are a quarter of them, or all of them when
    // `all` (a scene load).
    void sweepComponents(bool all = false);
    // A started component that is runnable now, or stopped being so, joins or leaves the passes.
    void joinPasses(const Component& c);
    void leavePasses(const Component& c);
    // `frames` picks the frame pass's list, else the fixed step's.
    template <typename Call>
    void runPass(bool frames, Call call);

    Loop loop_;
    std::unique_ptr<Clock> clock_;
    std::function<int64_t()> wallMillis_ = steadyMillis;
    Random random_;
    Storage storage_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<CredentialStore> credentials_;
    Audio audio_;
    Services services_;

    std::unique_ptr<Node> root_;
    std::map<std::string, Builder> scenes_;
    std::map<std::string, std::function<Node&(Node&)>> templates_;
    std::string scene_;
    std::string pendingScene_;
    bool running_ = false;  // a pass is under way

    std::vector<std::unique_ptr<Component>> components_;  // creation order
    std::vector<Component*> pendingStart_;
    std::vector<Node*> pendingDestroy_;
    bool componentsDirty_ = false;
    size_t deadComponents_ = 0;  // in components_ since the last sweep
    // Bumped whenever a component waiting to start may have become runnable (shown or enabled).
    uint64_t wakeEpoch_ = 1;
    uint64_t startScanEpoch_ = 0;  // wake epoch of the last scan that left components waiting
    bool newPending_ = false;
    std::vector<Component*> startBatch_, startWaiting_;
    // The first waitingKnown_ of pendingStart_ were found not runnable at wake epoch startScanEpoch_.
    size_t waitingKnown_ = 0;
    std::vector<Node*> destroyBatch_, destroyTops_, destroyOrder_, destroyStack_;  // flushDestroyed scratch
    std::vector<Node*> shownStack_;                                                // setShown scratch
    // What each pass runs, by index into components_ in creation order: every started, runnable
    // component less those known to have no work in that pass. Kept exact as flags change, so a
    // pass costs only the components it runs; dead ones stay until the sweep and are skipped.
    std::vector<size_t> stepList_, frameList_;
    uint64_t listVersion_ = 0;      // bumped at each change of either list
    std::vector<size_t> newIndex_;  // sweep scratch: old index to new, SIZE_MAX for the dead

    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::atomic<bool> postedAny_{false};  // posted_ holds work; set under the lock

    bool backPending_ = false;
    bool backThisFrame_ = false;
    bool quit_ = false;

    uint64_t groupChanges_ = 0;
    NodeId nextId_ = 1;
    std::unordered_map<NodeId, Node*> nodes_;
    bool tracking_ = false;
    TreeChanges changes_;
    std::unordered_set<NodeId> changedSet_, addedSet_, reorderedSet_;
    std::function<void()> frameEndListener_;
};

}  // namespace plat
