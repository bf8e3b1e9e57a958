/*
 * Turns nodes into JSON by recursion: nodeTree takes one node's own properties from
 * nodeProperties, then appends its children's trees. The text helpers give colours, floats and
 * passwords the form in which they are shown.
 */
#include "app/tree_json.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/float_chars.h"
#include "platform/utf8.h"

namespace app {

std::string colorText(plat::Color c) {
    // Nine characters and the terminator fill the buffer exactly, for channels of 0 to 255; opaque
    // red gives #FF0000FF.
    char buf[10];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
    return buf;
}

double shortFloat(float f) {
    char buf[32];
    // One byte is held back for the terminator that strtod needs. Parsing the short digits as a
    // double keeps the widened float's extra digits out of the JSON.
    auto res = plat::toChars(buf, buf + sizeof buf - 1, f);
    *res.ptr = '\0';
    return std::strtod(buf, nullptr);
}

namespace {

const char* alignText(plat::Align a) {
    switch (a) {
        case plat::Align::Left:
            return "left";
        case plat::Align::Right:
            return "right";
        default:
            return "center";
    }
}

}  // namespace

std::string maskedText(const std::string& s) {
    std::string out;
    // Counts characters, not bytes: an é of two bytes gives one dot.
    for (size_t n = plat::utf8::characters(s); n > 0; --n) out += "\u2022";
    return out;
}

nlohmann::ordered_json nodeProperties(const plat::Node& n) {
    using json = nlohmann::ordered_json;
    // The ordered type keeps keys in the order they are assigned here.
    json j;
    j["name"] = n.name();
    j["id"] = n.id();
    j["active"] = n.activeSelf();
    const plat::Rect& r = n.rect();
    j["rect"] = {
        {"x", shortFloat(r.x)}, {"y", shortFloat(r.y)}, {"w", shortFloat(r.w)}, {"h", shortFloat(r.h)}};
    j["animated"] = n.animated();
    // Made an object at once, so that a node without widgets shows {} and not null.
    json w = json::object();
    if (auto* t = n.text())
        w["text"] = {{"text", t->text()},
                     {"size", t->fontSize()},
                     {"color", colorText(t->color())},
                     {"align", alignText(t->align())}};
    if (auto* i = n.image())
        w["image"] = {
            {"sprite", i->sprite()}, {"color", colorText(i->color())}, {"fill", shortFloat(i->fill())}};
    if (auto* b = n.button()) w["button"] = {{"interactable", b->interactable()}};
    if (auto* t = n.toggle()) w["toggle"] = {{"on", t->isOn()}, {"interactable", t->interactable()}};
    if (auto* s = n.slider())
        w["slider"] = {
            {"value", shortFloat(s->value())}, {"min", shortFloat(s->min())}, {"max", shortFloat(s->max())}};
    if (auto* s = n.scrollbar())
        w["scrollbar"] = {{"value", shortFloat(s->value())}, {"size", shortFloat(s->size())}};
    // A password is masked before it enters the JSON, so only its length can be read there.
    if (auto* f = n.inputField())
        w["input"] = {{"text", f->password() ? maskedText(f->text()) : f->text()},
                      {"placeholder", f->placeholder()},
                      {"limit", f->characterLimit()},
                      {"password", f->password()}};
    if (auto* g = n.displayGroup())
        w["group"] = {{"alpha", shortFloat(g->alpha())},
                      {"blocksInput", g->blocksInput()},
                      {"interactable", g->interactable()}};
    if (auto* p = n.pointer()) w["pointer"] = {{"held", p->held()}};
    j["widgets"] = std::move(w);
    return j;
}

nlohmann::ordered_json nodeTree(const plat::Node& n) {
    nlohmann::ordered_json j = nodeProperties(n);
    nlohmann::ordered_json kids = nlohmann::ordered_json::array();
    // A destroyed child is left out with its whole subtree; the node passed in is not checked
    // itself.
    for (auto& ch : n.children())
        if (!ch->destroyed()) kids.push_back(nodeTree(*ch));
    j["children"] = std::move(kids);
    return j;
}

}  // namespace app
