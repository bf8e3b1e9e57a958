#pragma once
// The retained scene graph: named nodes in order, each with a rectangle on the 1080 × 1920 portrait
// design canvas, optional widgets and components. Destruction is deferred to the end of the pass.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/node_life.h"
#include "platform/widgets.h"

namespace plat {

class Engine;
class Component;

using NodeId = uint64_t;

// What places a node whose rectangle follows from something else, such as a motion reckoned from its
// start: asked only when the rectangle is read, instead of the node being moved on every frame.
class RectSource {
  public:
    virtual ~RectSource() = default;
    // The rectangle now, given the one last placed.
    virtual Rect rectNow(const Rect& last) = 0;
};

// Handles to nodes (platform/ref.h); a NodeRef reads null once its node is gone.
template <class T>
class Ref;
using NodeRef = Ref<Node>;

class Node {
  public:
    Node(Engine& engine, Node* parent, std::string name);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeId id() const { return id_; }
    // What handles (Ref) compare against; unique to this node for the life of the process.
    const detail::Life* life() const { return life_; }
    uint64_t serial() const { return serial_; }
    Engine& engine() const { return engine_; }

    const std::string& name() const { return name_; }
    void setName(std::string n);

    bool activeSelf() const { return active_; }
    // Active itself and every ancestor active; kept up to date as flags and parents change.
    bool activeInHierarchy() const { return shown_; }
    void setActive(bool on);

    const Rect& rect() const {
        if (rectSource_) settleRect();
        return rect_;
    }
    // A set rectangle ends a source's placing.
    void setRect(Rect r);
    // The rectangle from now on follows `source` (null: stays where it is); the source must outlive
    // the node or be taken away first.
    void setRectSource(RectSource* source);
    void setPosition(float x, float y);
    bool animated() const { return animated_; }
    void setAnimated(bool on);
    // A node the game moves every frame by a steady velocity (a floating number), in design units per
    // second, from its rect as it is now; 0, 0 ends it. Drawing only: a client is given the rect the
    // drift started from and the velocity and moves the node itself, so the frames of the drift send
    // nothing. rect() moves as the game sets it, as ever.
    void setDrift(float vx, float vy);
    bool drifting() const { return driftX_ != 0 || driftY_ != 0; }
    float driftX() const { return driftX_; }
    float driftY() const { return driftY_; }
    // The rect a client draws the node at: where its drift started, else rect().
    const Rect& drawnRect() const { return drifting() ? driftFrom_ : rect(); }

    Node* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    Node& addChild(std::string name);
    // Moves this node under another parent, at the end of its children (or at index).
    void setParent(Node& newParent, int index = -1);
    int siblingIndex() const;
    void setSiblingIndex(int index);

    // "a/b/c" below this node, first match at each level, inactive nodes included.
    Node* find(std::string_view path) const;
    // First node of that name anywhere below this one (depth first).
    Node* findDeep(std::string_view name) const;
    // Path from the scene root, names joined with "/".
    std::string path() const;

    // Deferred: the node and its subtree go at the end of the current pass.
    void destroy();
    bool destroyed() const { return destroyed_; }

    Text& addText();
    Image& addImage();
    Button& addButton();
    Toggle& addToggle();
    Slider& addSlider();
    Scrollbar& addScrollbar();
    InputField& addInputField();
    DisplayGroup& addDisplayGroup();
    Pointer& addPointer();
    Text* text() const { return text_.get(); }
    Image* image() const { return image_.get(); }
    Button* button() const { return button_.get(); }
    Toggle* toggle() const { return toggle_.get(); }
    Slider* slider() const { return slider_.get(); }
    Scrollbar* scrollbar() const { return scrollbar_.get(); }
    InputField* inputField() const { return input_.get(); }
    DisplayGroup* displayGroup() const { return group_.get(); }
    Pointer* pointer() const { return pointer_.get(); }

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (auto* c : components_)
            if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    // Searches this node and its subtree.
    template <class T>
    T* getComponentInChildren() const {
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<Component*>& components() const { return components_; }

    // Marks this node's own properties as changed this frame (widgets call it).
    void markChanged();

  private:
    friend class Engine;
    void attach(std::unique_ptr<Component> c);
    void markDestroyed();
    // Brings shown_ in line with this node's flag and its parent's after one of them changed.
    void refreshShown();
    // Takes the source's rectangle, as a change of this node when it moved.
    void settleRect() const;

    Engine& engine_;
    Node* parent_;
    NodeId id_;
    detail::Life* life_;
    uint64_t serial_;
    std::string name_;
    bool active_ = true;
    bool destroyed_ = false;
    bool animated_ = false;
    bool shown_ = true;  // activeInHierarchy()
    mutable Rect rect_{};
    RectSource* rectSource_ = nullptr;
    float driftX_ = 0, driftY_ = 0;
    Rect driftFrom_{};
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<Component*> components_;  // owned by the engine's component list
    std::unique_ptr<Text> text_;
    std::unique_ptr<Image> image_;
    std::unique_ptr<Button> button_;
    std::unique_ptr<Toggle> toggle_;
    std::unique_ptr<Slider> slider_;
    std::unique_ptr<Scrollbar> scrollbar_;
    std::unique_ptr<InputField> input_;
    std::unique_ptr<DisplayGroup> group_;
    std::unique_ptr<Pointer> pointer_;
};

}  // namespace plat
