/*
 * Builds screen nodes in layers: box() places a child, panel() adds an image to a box, and the
 * larger pieces are put together from those and label(). The builders return the node they added,
 * so a caller can hang more children on it. button() and caption() are tied together by the child
 * name "文本", which must change in both.
 */
#include "platform/ui.h"

namespace plat::ui {

Node& box(Node& parent, std::string name, Rect r) {
    Node& n = parent.addChild(std::move(name));
    n.setRect(r);
    return n;
}

Node& panel(Node& parent, std::string name, Rect r, Color color, std::string sprite) {
    Node& n = box(parent, std::move(name), r);
    Image& img = n.addImage();
    img.setColor(color);
    if (!sprite.empty()) img.setSprite(std::move(sprite));
    return n;
}

Node& label(Node& parent, std::string name, Rect r, std::string text, int size, Color color, Align align) {
    Node& n = box(parent, std::move(name), r);
    Text& t = n.addText();
    t.setText(std::move(text));
    t.setFontSize(size);
    t.setColor(color);
    t.setAlign(align);
    return n;
}

Node& button(Node& parent, std::string name, Rect r, std::string caption, std::function<void()> onClick,
             Color color, int size) {
    Node& n = panel(parent, std::move(name), r, color);
    Button& b = n.addButton();
    if (onClick) b.onClick(std::move(onClick));
    // Positions are relative to the parent, so 0, 0 with the button's own size lays the caption
    // over all of it.
    label(n, "文本", Rect{0, 0, r.w, r.h}, std::move(caption), size);
    return n;
}

Node& picture(Node& parent, std::string name, Rect r, std::string sprite, Color tint) {
    return panel(parent, std::move(name), r, tint, std::move(sprite));
}

Node& modal(Node& parent, std::string name) {
    Node& shade = panel(parent, std::move(name), Rect{0, 0, 1080, 1920}, palette::kShade);
    shade.addDisplayGroup().setBlocksInput(true);
    return shade;
}

Text* caption(Node& button) {
    Node* n = button.find("文本");
    // Null when there is no such child, so callers must check before use.
    return n ? n->text() : nullptr;
}

}  // namespace plat::ui
