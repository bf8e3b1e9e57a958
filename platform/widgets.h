#pragma once
// Widgets attach to a Node; every setter that changes what a player sees marks the node changed so that
// the web view can send only what changed in a frame.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

class Node;

struct Color {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color&) const = default;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // design-canvas units, relative to the parent's top-left corner
    bool operator==(const Rect&) const = default;
};

enum class Align : uint8_t { Left, Center, Right };

class Widget {
  public:
    explicit Widget(Node& owner) : owner_(owner) {}
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
    virtual ~Widget() = default;
    Node& node() const { return owner_; }

  protected:
    void changed();

  private:
    Node& owner_;
};

// Text with the rich-text tags <color=#RRGGBBAA>…</color>.
// A text may be built only when read: its owner gives a builder and marks it stale instead of
// building it; the next read of the text or its colour runs the builder first.
class Text : public Widget {
  public:
    using Widget::Widget;
    const std::string& text() const {
        fresh();
        return text_;
    }
    void setText(std::string t);
    int fontSize() const { return size_; }
    void setFontSize(int s);
    Color color() const {
        fresh();
        return color_;
    }
    void setColor(Color c);
    Align align() const { return align_; }
    void setAlign(Align a);

    // The builder sets the text (and colour) through the setters, as they read when it went stale.
    void setBuilder(std::function<void()> build) { builder_ = std::move(build); }
    void setStale(bool on) { stale_ = on && builder_; }

  private:
    void fresh() const {
        if (stale_) rebuild();
    }
    void rebuild() const;

    std::string text_;
    int size_ = 30;
    Color color_{};
    Align align_ = Align::Center;
    mutable bool stale_ = false;
    std::function<void()> builder_;
};

class Image : public Widget {
  public:
    using Widget::Widget;
    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string path);
    Color color() const { return color_; }
    void setColor(Color c);
    float fill() const { return fill_; }  // 0..1, horizontal fill from the left
    void setFill(float f);

  private:
    std::string sprite_;
    Color color_{};
    float fill_ = 1.0f;
};

class Button : public Widget {
  public:
    using Widget::Widget;
    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    void onClick(std::function<void()> fn) { handlers_.push_back(std::move(fn)); }
    void click();  // runs the handlers as a player's tap would

  private:
    bool interactable_ = true;
    std::vector<std::function<void()>> handlers_;
};

class Toggle : public Widget {
  public:
    using Widget::Widget;
    bool isOn() const { return on_; }
    void setOn(bool on);  // notifies the handlers when the value changes
    void setOnWithoutNotify(bool on);
    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    void onChange(std::function<void(bool)> fn) { handlers_.push_back(std::move(fn)); }

  private:
    bool on_ = false;
    bool interactable_ = true;
    std::vector<std::function<void(bool)>> handlers_;
};

class Slider : public Widget {
  public:
    using Widget::Widget;
    float value() const { return value_; }
    void setValue(float v);  // clamped to [min, max]; notifies on change
    void setValueWithoutNotify(float v);
    float min() const { return min_; }
    float max() const { return max_; }
    void setRange(float lo, float hi);
    void onChange(std::function<void(float)> fn) { handlers_.push_back(std::move(fn)); }

  private:
    float value_ = 0, min_ = 0, max_ = 1;
    std::vector<std::function<void(float)>> handlers_;
};

class Scrollbar : public Widget {
  public:
    using Widget::Widget;
    float value() const { return value_; }  // 0..1
    void setValue(float v);
    float size() const { return size_; }  // visible share, 0..1
    void setSize(float s);
    void onChange(std::function<void(float)> fn) { handlers_.push_back(std::move(fn)); }

  private:
    float value_ = 0, size_ = 1;
    std::vector<std::function<void(float)>> handlers_;
};

class InputField : public Widget {
  public:
    using Widget::Widget;
    const std::string& text() const { return text_; }
    void setText(std::string t);  // as a player's entry: notifies change and end of edit
    void setTextWithoutNotify(std::string t);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p);
    int characterLimit() const { return limit_; }  // 0 = none
    void setCharacterLimit(int n);
    bool password() const { return password_; }
    void setPassword(bool on);
    void onChange(std::function<void(const std::string&)> fn) { change_.push_back(std::move(fn)); }
    void onEndEdit(std::function<void(const std::string&)> fn) { end_.push_back(std::move(fn)); }

  private:
    std::string text_, placeholder_;
    int limit_ = 0;
    bool password_ = false;
    std::vector<std::function<void(const std::string&)>> change_, end_;
};

// Opacity for a whole subtree, and whether it takes input.
class DisplayGroup : public Widget {
  public:
    using Widget::Widget;
    float alpha() const { return alpha_; }
    void setAlpha(float a);
    bool blocksInput() const { return blocks_; }
    void setBlocksInput(bool on);
    bool interactable() const { return interactable_; }
    void setInteractable(bool on);

  private:
    void groupChanged();
    float alpha_ = 1;
    bool blocks_ = true;
    bool interactable_ = true;
};

// Pointer down and up, for buttons that repeat while held.
class Pointer : public Widget {
  public:
    using Widget::Widget;
    void onDown(std::function<void()> fn) { down_.push_back(std::move(fn)); }
    void onUp(std::function<void()> fn) { up_.push_back(std::move(fn)); }
    void press();
    void release();
    bool held() const { return held_; }

  private:
    bool held_ = false;
    std::vector<std::function<void()>> down_, up_;
};

}  // namespace plat
