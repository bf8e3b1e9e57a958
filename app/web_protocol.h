#pragma once
// What travels on the web view's WebSocket, kept free of sockets so that it can be tested alone.
//
// Server to browser: {"v":1,"t":"full","nodes":[…]} with every node in pre-order, then, once per frame
// in which something changed, {"v":1,"t":"diff","ops":[…]} with ops applied in order:
//   ["add", record]          a node new to the browser, appended to its parent "p"
//   ["rm", id]               the node and what the browser still holds below it go
//   ["ord", id, [ids…]]      the node's children are exactly these now; nodes that were elsewhere move
//                            here, former children left out are detached until a later op places them
//   ["set", id, {fields…}]   changed properties; a widget is always sent whole
// A node record's "dr": [vx, vy] is a drift: the client moves the node itself from its "r" by that
// many design units a second, starting again whenever "r", "dr" or "a" comes for it.
// Both kinds may carry "audio" (player state) and "sfx" (one-shot clips since the last message).
//
// Browser to server: {"v":1,"t":KIND,"id":N,…} with KIND click, down, up, toggle ("on"), slider and
// scroll ("value"), swipe ("value": the finger's way down the canvas, in its units), input ("text") or
// back (no id).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio.h"
#include "platform/engine.h"

namespace app::web {

inline constexpr int kProtocolVersion = 1;

struct TextState {
    std::string text;
    int size = 0;
    plat::Color color;
    plat::Align align = plat::Align::Center;
    bool operator==(const TextState&) const = default;
};
struct ImageState {
    std::string sprite;
    plat::Color color;
    float fill = 1;
    bool operator==(const ImageState&) const = default;
};
struct ToggleState {
    bool on = false, interactable = true;
    bool operator==(const ToggleState&) const = default;
};
struct SliderState {
    float value = 0, min = 0, max = 1;
    bool operator==(const SliderState&) const = default;
};
struct ScrollState {
    float value = 0, size = 1;
    bool operator==(const ScrollState&) const = default;
};
struct InputState {
    std::string text, placeholder;  // a password field's text travels as as many dots
    int limit = 0;
    bool password = false;
    bool operator==(const InputState&) const = default;
};
struct GroupState {
    float alpha = 1;
    bool blocks = true, interactable = true;
    bool operator==(const GroupState&) const = default;
};

// One node as the browser holds it.
struct NodeState {
    plat::NodeId id = 0, parent = 0;  // parent 0: the root, or detached
    std::string name;
    bool active = true, animated = false;
    plat::Rect rect;               // a drifting node's: where its drift started
    float driftX = 0, driftY = 0;  // design units per second
    std::optional<TextState> text;
    std::optional<ImageState> image;
    std::optional<bool> button;  // interactable
    std::optional<ToggleState> toggle;
    std::optional<SliderState> slider;
    std::optional<ScrollState> scrollbar;
    std::optional<InputState> input;
    std::optional<GroupState> group;
    bool pointer = false;
    std::vector<plat::NodeId> children;
    bool operator==(const NodeState&) const = default;
};

// The node's own properties, read from the live node; children and parent are filled in too.
NodeState captureNode(const plat::Node& node);

// A tree of NodeStates: what the browser holds. The server keeps one as the mirror of its clients and
// tests rebuild one from the message stream.
class TreeModel {
  public:
    static TreeModel capture(const plat::Node& root);

    bool empty() const { return nodes_.empty(); }
    size_t size() const { return nodes_.size(); }
    plat::NodeId root() const { return root_; }
    const NodeState* find(plat::NodeId id) const;
    void clear();

    // Browser side: a "full" message replaces everything, a "diff" is applied op by op. False with a
    // reason when the message does not fit the tree (the model is then unspecified).
    bool apply(const nlohmann::json& message, std::string* why);

    // The whole tree as a "full" message body (nodes in pre-order).
    nlohmann::json nodesJson() const;

    // First difference from another model, empty when they are equal.
    std::string differenceFrom(const TreeModel& other) const;

  private:
    friend class Differ;
    bool applyOp(const nlohmann::json& op, std::string* why);
    void eraseSubtree(plat::NodeId id);
    void detach(plat::NodeId id);

    std::unordered_map<plat::NodeId, NodeState> nodes_;
    plat::NodeId root_ = 0;
};

// Keeps the mirror of what the clients hold and turns the engine's change report into ops.
class Differ {
  public:
    // Starts over from the live tree (a first client connected).
    void reset(const plat::Node& root);
    void clear() { mirror_.clear(); }
    const TreeModel& mirror() const { return mirror_; }

    // Ops that bring the clients from the mirror to the live tree; the mirror follows. Empty when
    // nothing visible changed.
    nlohmann::json update(const plat::Engine& engine, const plat::TreeChanges& changes);

  private:
    void addSubtree(const plat::Node& top, nlohmann::json& ops);
    void reorder(const plat::Node& parent, nlohmann::json& ops);
    void remove(plat::NodeId id, nlohmann::json& ops);

    TreeModel mirror_;
    std::vector<plat::NodeId> addedNow_;
    std::vector<const plat::Node*> parentsToCheck_;
    std::vector<plat::NodeId> loose_;  // detached by an "ord" this update, to be placed or removed
};

// Node record and partial property set, as the messages carry them.
nlohmann::json nodeRecord(const NodeState& n);
// Fields of `now` that differ from `before` (empty object when none).
nlohmann::json changedFields(const NodeState& before, const NodeState& now);

// Audio player state as the browser needs it.
nlohmann::json audioJson(plat::Audio& audio);

// How the browser draws: "ts", the texts' scale in percent (the larger-text setting). A full message
// carries it when it is not 100, a diff when it changed.
inline constexpr int kDesignTextPercent = 100;
nlohmann::json viewJson(int textPercent);

// Messages, with the protocol version.
std::string fullMessage(const TreeModel& model, const nlohmann::json& audio,
                        int textPercent = kDesignTextPercent);
std::string diffMessage(nlohmann::json ops, const nlohmann::json* audio, const std::vector<std::string>& sfx,
                        const nlohmann::json* view = nullptr);

// Input from a browser tab.
struct InputEvent {
    enum class Kind { Click, Down, Up, Toggle, Slider, Scroll, Swipe, Text, Back };
    Kind kind = Kind::Click;
    plat::NodeId id = 0;
    bool on = false;
    float value = 0;
    std::string text;
    bool more = false;  // Text: a piece of a longer entry, with more pieces to come
};
inline constexpr size_t kMaxInputText = 4096;              // bytes of one text message
inline constexpr size_t kMaxPastedText = size_t(2) << 20;  // bytes of one entry sent in pieces

// A text entry longer than one message (a pasted save) comes in pieces, in order, each but the last
// marked "more", all for one field. This joins them for one tab: a piece for another field starts
// over, and a whole past kMaxPastedText is dropped.
class TextPieces {
  public:
    // The event to apply: any other event as it came, a text once its last piece is in. Nothing while
    // more is to come (`why` empty), or when the entry is dropped (`why` says why).
    std::optional<InputEvent> add(InputEvent ev, std::string* why);

  private:
    bool open_ = false;
    plat::NodeId id_ = 0;
    std::string text_;
};

// Parses one message; nullopt with a reason for anything malformed, of another version or unknown.
std::optional<InputEvent> parseInput(std::string_view message, std::string* why);
// Applies it as a player's touch would; false with a reason when the widget is missing, hidden, not
// interactable or behind a display group that takes no input. Nothing changes then.
bool applyInput(plat::Engine& engine, const InputEvent& event, std::string* why);

}  // namespace app::web
