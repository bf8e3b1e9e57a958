/*
 * Keeps a browser's copy of the engine's node tree in step with the live one, and turns browser
 * events into engine input. Going out, captureNode snapshots a node, TreeModel holds the
 * snapshots, and Differ compares its mirror with the live tree, emitting ops and changing the
 * mirror alike. TreeModel::apply is the reading side: a full message builds the tree and diffs
 * then alter it. Coming in, parseInput checks a message, TextPieces joins text sent in parts, and
 * applyInput hands the event to the engine. Differ::reset must come before Differ::update, which
 * reports nothing on an empty mirror.
 */
#include "app/web_protocol.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "platform/float_chars.h"
#include "platform/input.h"
#include "platform/utf8.h"

namespace app::web {

using nlohmann::json;
using plat::NodeId;

namespace {

// Floats travel as the shortest decimal that reads back to the same float (0.1f is 0.1).
double wireFloat(float f) {
    // JSON has no infinity or NaN, so those go out as 0.
    if (!std::isfinite(f)) return 0;
    char buf[32];
    // One byte is held back for the terminator that strtod needs. Widening 0.1f directly would
    // give 0.10000000149011612 and send all those digits.
    auto res = plat::toChars(buf, buf + sizeof buf - 1, f);
    *res.ptr = '\0';
    return std::strtod(buf, nullptr);
}

// Two upper-case digits for each channel, alpha last: r 255, g 128, b 0, a 255 gives FF8000FF. The
// nine bytes are eight digits and the terminator.
std::string hexColor(plat::Color c) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
    return buf;
}

// The reverse of hexColor, taking either letter case. *out is written only after all four channels
// have parsed, so a bad string leaves the colour as it was.
bool parseHexColor(const json& j, plat::Color* out) {
    if (!j.is_string()) return false;
    const std::string& s = j.get_ref<const std::string&>();
    if (s.size() != 8) return false;
    uint8_t v[4];
    for (int i = 0; i < 4; ++i) {
        auto res = std::from_chars(s.data() + 2 * i, s.data() + 2 * i + 2, v[i], 16);
        // from_chars stops at the first character that is no hex digit, so "1G" would read as 1;
        // the end pointer shows whether both digits were used.
        if (res.ec != std::errc{} || res.ptr != s.data() + 2 * i + 2) return false;
    }
    *out = {v[0], v[1], v[2], v[3]};
    return true;
}

json rectJson(const plat::Rect& r) {
    return json::array({wireFloat(r.x), wireFloat(r.y), wireFloat(r.w), wireFloat(r.h)});
}

json driftJson(const NodeState& n) {
    return json::array({wireFloat(n.driftX), wireFloat(n.driftY)});
}

json textJson(const TextState& t) {
    return {{"s", t.text}, {"z", t.size}, {"c", hexColor(t.color)}, {"al", int(t.align)}};
}
json imageJson(const ImageState& i) {
    return {{"sp", i.sprite}, {"c", hexColor(i.color)}, {"f", wireFloat(i.fill)}};
}
json toggleJson(const ToggleState& t) {
    return {{"on", t.on}, {"i", t.interactable}};
}
json sliderJson(const SliderState& s) {
    return {{"v", wireFloat(s.value)}, {"lo", wireFloat(s.min)}, {"hi", wireFloat(s.max)}};
}
json scrollJson(const ScrollState& s) {
    return {{"v", wireFloat(s.value)}, {"s", wireFloat(s.size)}};
}
json inputJson(const InputState& i) {
    return {{"s", i.text}, {"ph", i.placeholder}, {"lim", i.limit}, {"pw", i.password}};
}
json groupJson(const GroupState& g) {
    return {{"al", wireFloat(g.alpha)}, {"b", g.blocks}, {"i", g.interactable}};
}

// Strict readers for the browser-side model: a field of the wrong type makes the message unfit.
struct Reader {
    const json& j;
    bool ok = true;

    // A missing key is no error and leaves *out alone, which lets the same code read whole records
    // and partial "set" ops. A wrong type leaves *out alone too but clears ok, and nothing here
    // sets ok again.
    template <class T>
    void get(const char* key, T* out) {
        auto it = j.find(key);
        if (it == j.end()) return;
        if constexpr (std::is_same_v<T, bool>) {
            if (!it->is_boolean())
                ok = false;
            else
                *out = it->template get<bool>();
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!it->is_string())
                ok = false;
            else
                *out = it->template get<std::string>();
        } else if constexpr (std::is_same_v<T, float>) {
            if (!it->is_number())
                ok = false;
            else
                *out = float(it->template get<double>());
        } else if constexpr (std::is_same_v<T, int>) {
            // A number written as 14.0 is refused, since the JSON parser keeps it as a float.
            if (!it->is_number_integer())
                ok = false;
            else
                *out = it->template get<int>();
        } else if constexpr (std::is_same_v<T, plat::Color>) {
            if (!parseHexColor(*it, out)) ok = false;
        }
    }
};

// Merges the widget objects of a message into the node. Each starts from the node's present state,
// or from defaults when it has none, so {"tg":{"on":true}} switches a toggle on and keeps its
// interactable flag, and an empty object is enough to create a widget. Fields that did parse are
// stored even when another one fails, so false means a refused message, not an unchanged node.
bool readWidgets(const json& j, NodeState& n) {
    bool ok = true;
    // Null stands for an absent key as well as for a wrong type; only the wrong type clears ok.
    auto obj = [&](const char* key) -> const json* {
        auto it = j.find(key);
        if (it == j.end()) return nullptr;
        if (!it->is_object()) {
            ok = false;
            return nullptr;
        }
        return &*it;
    };
    if (auto* w = obj("tx")) {
        TextState t = n.text.value_or(TextState{});
        Reader r{*w};
        r.get("s", &t.text);
        r.get("z", &t.size);
        r.get("c", &t.color);
        // Read through a plain int so that the range can be tested: anything but 0, 1 or 2 makes
        // the message unfit.
        int al = int(t.align);
        r.get("al", &al);
        if (al < 0 || al > 2) r.ok = false;
        t.align = plat::Align(al);
        ok = ok && r.ok;
        n.text = t;
    }
    if (auto* w = obj("im")) {
        ImageState i = n.image.value_or(ImageState{});
        Reader r{*w};
        r.get("sp", &i.sprite);
        r.get("c", &i.color);
        r.get("f", &i.fill);
        ok = ok && r.ok;
        n.image = i;
    }
    if (auto* w = obj("bt")) {
        // A button that arrives without "i" counts as interactable.
        bool on = n.button.value_or(true);
        Reader r{*w};
        r.get("i", &on);
        ok = ok && r.ok;
        n.button = on;
    }
    if (auto* w = obj("tg")) {
        ToggleState t = n.toggle.value_or(ToggleState{});
        Reader r{*w};
        r.get("on", &t.on);
        r.get("i", &t.interactable);
        ok = ok && r.ok;
        n.toggle = t;
    }
    if (auto* w = obj("sl")) {
        SliderState s = n.slider.value_or(SliderState{});
        Reader r{*w};
        r.get("v", &s.value);
        r.get("lo", &s.min);
        r.get("hi", &s.max);
        ok = ok && r.ok;
        n.slider = s;
    }
    if (auto* w = obj("sb")) {
        ScrollState s = n.scrollbar.value_or(ScrollState{});
        Reader r{*w};
        r.get("v", &s.value);
        r.get("s", &s.size);
        ok = ok && r.ok;
        n.scrollbar = s;
    }
    if (auto* w = obj("in")) {
        InputState s = n.input.value_or(InputState{});
        Reader r{*w};
        r.get("s", &s.text);
        r.get("ph", &s.placeholder);
        r.get("lim", &s.limit);
        r.get("pw", &s.password);
        ok = ok && r.ok;
        n.input = s;
    }
    if (auto* w = obj("dg")) {
        GroupState g = n.group.value_or(GroupState{});
        Reader r{*w};
        r.get("al", &g.alpha);
        r.get("b", &g.blocks);
        r.get("i", &g.interactable);
        ok = ok && r.ok;
        n.group = g;
    }
    // Only the presence of the key counts, not its value, and no field can take the mark off
    // again.
    if (auto it = j.find("pt"); it != j.end()) n.pointer = true;
    return ok;
}

// Own properties of a record or a "set" op.
bool readFields(const json& j, NodeState& n) {
    Reader r{j};
    r.get("n", &n.name);
    r.get("a", &n.active);
    r.get("an", &n.animated);
    if (auto it = j.find("r"); it != j.end()) {
        if (!it->is_array() || it->size() != 4) return false;
        // The four numbers are gathered to the side first, so a bad one leaves n.rect unchanged.
        float v[4];
        for (int i = 0; i < 4; ++i) {
            if (!(*it)[size_t(i)].is_number()) return false;
            v[i] = float((*it)[size_t(i)].get<double>());
        }
        n.rect = {v[0], v[1], v[2], v[3]};
    }
    if (auto it = j.find("dr"); it != j.end()) {
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
            return false;
        n.driftX = float((*it)[0].get<double>());
        n.driftY = float((*it)[1].get<double>());
    }
    return r.ok && readWidgets(j, n);
}

// The parser stores non-negative numbers as unsigned, while json built in code from a signed
// integer is signed, so both forms are taken. 0 is refused because it stands for "no parent".
bool readId(const json& j, NodeId* out) {
    if (!j.is_number_unsigned() && !(j.is_number_integer() && j.get<int64_t>() > 0)) return false;
    *out = j.get<NodeId>();
    return *out != 0;
}

// Leaves out id, parent and children: a snapshot's links come from the live tree, while the
// mirror's links may change only together with an add, rm or ord op. A new property of NodeState
// has to be copied here too, or the mirror keeps the old value and the same change is sent again.
void copyProperties(NodeState& to, const NodeState& from) {
    to.name = from.name;
    to.active = from.active;
    to.animated = from.animated;
    to.rect = from.rect;
    to.driftX = from.driftX;
    to.driftY = from.driftY;
    to.text = from.text;
    to.image = from.image;
    to.button = from.button;
    to.toggle = from.toggle;
    to.slider = from.slider;
    to.scrollbar = from.scrollbar;
    to.input = from.input;
    to.group = from.group;
    to.pointer = from.pointer;
}

}  // namespace

// Links to other nodes are stored as ids, not pointers, so a snapshot can still be compared after
// the live node is gone. Parent 0 means there is none.
NodeState captureNode(const plat::Node& node) {
    NodeState s;
    s.id = node.id();
    s.parent = node.parent() ? node.parent()->id() : 0;
    s.name = node.name();
    s.active = node.activeSelf();
    s.animated = node.animated();
    s.rect = node.drawnRect();
    s.driftX = node.driftX();
    s.driftY = node.driftY();
    if (auto* t = node.text()) s.text = TextState{t->text(), t->fontSize(), t->color(), t->align()};
    if (auto* i = node.image()) s.image = ImageState{i->sprite(), i->color(), i->fill()};
    if (auto* b = node.button()) s.button = b->interactable();
    if (auto* t = node.toggle()) s.toggle = ToggleState{t->isOn(), t->interactable()};
    if (auto* sl = node.slider()) s.slider = SliderState{sl->value(), sl->min(), sl->max()};
    if (auto* sb = node.scrollbar()) s.scrollbar = ScrollState{sb->value(), sb->size()};
    if (auto* f = node.inputField()) {
        // Because only stars are stored, changing a password to another with the same count of
        // characters gives an equal field, and no "in" is sent.
        InputState in{f->text(), f->placeholder(), f->characterLimit(), f->password()};
        // The browser only shows dots for a password, so the secret itself never leaves the game.
        if (in.password) in.text.assign(plat::utf8::characters(f->text()), '*');
        s.input = std::move(in);
    }
    if (auto* g = node.displayGroup()) s.group = GroupState{g->alpha(), g->blocksInput(), g->interactable()};
    s.pointer = node.pointer() != nullptr;
    s.children.reserve(node.children().size());
    for (auto& ch : node.children()) s.children.push_back(ch->id());
    return s;
}

// Fields at their usual value are left out to keep messages short. The reader fills a default
// NodeState, so each condition here has to agree with the default of that field. The child list is
// not written either: the reader rebuilds it from the order in which records arrive.
json nodeRecord(const NodeState& n) {
    json j = {{"id", n.id}, {"p", n.parent}, {"n", n.name}};
    if (!n.active) j["a"] = false;
    if (n.animated) j["an"] = true;
    if (!(n.rect == plat::Rect{})) j["r"] = rectJson(n.rect);
    if (n.driftX != 0 || n.driftY != 0) j["dr"] = driftJson(n);
    if (n.text) j["tx"] = textJson(*n.text);
    if (n.image) j["im"] = imageJson(*n.image);
    if (n.button) j["bt"] = {{"i", *n.button}};
    if (n.toggle) j["tg"] = toggleJson(*n.toggle);
    if (n.slider) j["sl"] = sliderJson(*n.slider);
    if (n.scrollbar) j["sb"] = scrollJson(*n.scrollbar);
    if (n.input) j["in"] = inputJson(*n.input);
    if (n.group) j["dg"] = groupJson(*n.group);
    if (n.pointer) j["pt"] = 1;
    return j;
}

// Gives what turns a into b, an empty object when no property differs. Unlike nodeRecord it writes
// "a" and "an" for both true and false, since the reader merges into a node that holds the old
// value. A widget is sent whole even if one of its fields changed. Parent and children are not
// looked at, as they travel in ops of their own.
json changedFields(const NodeState& a, const NodeState& b) {
    json j = json::object();
    if (a.name != b.name) j["n"] = b.name;
    if (a.active != b.active) j["a"] = b.active;
    if (a.animated != b.animated) j["an"] = b.animated;
    if (!(a.rect == b.rect)) j["r"] = rectJson(b.rect);
    if (a.driftX != b.driftX || a.driftY != b.driftY) j["dr"] = driftJson(b);
    // Widgets are only ever added, never taken off a node, so a present one stays present.
    if (b.text && a.text != b.text) j["tx"] = textJson(*b.text);
    if (b.image && a.image != b.image) j["im"] = imageJson(*b.image);
    if (b.button && a.button != b.button) j["bt"] = {{"i", *b.button}};
    if (b.toggle && a.toggle != b.toggle) j["tg"] = toggleJson(*b.toggle);
    if (b.slider && a.slider != b.slider) j["sl"] = sliderJson(*b.slider);
    if (b.scrollbar && a.scrollbar != b.scrollbar) j["sb"] = scrollJson(*b.scrollbar);
    if (b.input && a.input != b.input) j["in"] = inputJson(*b.input);
    if (b.group && a.group != b.group) j["dg"] = groupJson(*b.group);
    if (b.pointer && !a.pointer) j["pt"] = 1;
    return j;
}

// ---- TreeModel -------------------------------------------------------------------------------

TreeModel TreeModel::capture(const plat::Node& root) {
    TreeModel m;
    m.root_ = root.id();
    std::vector<const plat::Node*> stack{&root};
    while (!stack.empty()) {
        const plat::Node* n = stack.back();
        stack.pop_back();
        NodeState s = captureNode(*n);
        // The top gets no parent even when the captured node hangs below another live node, so
        // upward walks end inside the model.
        if (n == &root) s.parent = 0;
        m.nodes_.emplace(s.id, std::move(s));
        for (auto& ch : n->children()) stack.push_back(ch.get());
    }
    return m;
}

const NodeState* TreeModel::find(NodeId id) const {
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
}

void TreeModel::clear() {
    nodes_.clear();
    root_ = 0;
}

// Cuts the node from its parent but keeps it, and all below it, in the map, to be placed again or
// erased. The id must be known, as at() throws otherwise. This edits the parent's child list, so
// don't call it while looping over that list.
void TreeModel::detach(NodeId id) {
    NodeState& n = nodes_.at(id);
    if (n.parent == 0) return;
    if (auto it = nodes_.find(n.parent); it != nodes_.end()) std::erase(it->second.children, id);
    n.parent = 0;
}

// Does not touch the child list of the parent above id, so callers detach first; otherwise that
// list would keep an erased id. Ids not in the map are skipped.
void TreeModel::eraseSubtree(NodeId id) {
    std::vector<NodeId> stack{id};
    while (!stack.empty()) {
        NodeId cur = stack.back();
        stack.pop_back();
        auto it = nodes_.find(cur);
        if (it == nodes_.end()) continue;
        for (NodeId ch : it->second.children) stack.push_back(ch);
        nodes_.erase(it);
    }
}

// Writes parents before their children and siblings in order, as apply needs for a full message.
// With root 1 holding 2 and 3, and 2 holding 4, the records come out as 1, 2, 4, 3.
json TreeModel::nodesJson() const {
    json out = json::array();
    if (!root_) return out;
    std::vector<NodeId> stack{root_};
    while (!stack.empty()) {
        NodeId id = stack.back();
        stack.pop_back();
        const NodeState& n = nodes_.at(id);
        out.push_back(nodeRecord(n));
        // Pushed last to first, so that the first child is on top of the stack and is written
        // next.
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

// Accepts a "full" message, which replaces the model, or a "diff", which needs an earlier full.
// Work is done record by record, so after a failure the model may hold part of the message; the
// next full clears it. Other keys, such as audio or view, are not read here.
bool TreeModel::apply(const json& msg, std::string* why) {
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (!msg.is_object()) return fail("not an object");
    auto v = msg.find("v");
    if (v == msg.end() || !v->is_number_integer() || v->get<int>() != kProtocolVersion)
        return fail("wrong protocol version");
    auto t = msg.find("t");
    if (t == msg.end() || !t->is_string()) return fail("no message type");
    if (*t == "full") {
        clear();
        auto list = msg.find("nodes");
        if (list == msg.end() || !list->is_array() || list->empty()) return fail("full without nodes");
        for (const json& rec : *list) {
            if (!rec.is_object()) return fail("node record is not an object");
            NodeState n;
            NodeId parent = 0;
            if (!rec.contains("id") || !readId(rec["id"], &n.id)) return fail("node without id");
            // A parent of 0 is let through as "none" at this point; the checks below accept it for
            // the first record only.
            if (rec.contains("p") && rec["p"] != 0 && !readId(rec["p"], &parent)) return fail("bad parent");
            if (!readFields(rec, n)) return fail("bad node fields");
            if (nodes_.count(n.id)) return fail("duplicate node " + std::to_string(n.id));
            if (root_ == 0) {
                if (parent != 0) return fail("first node is not the root");
                root_ = n.id;
            } else {
                // Id 0 is never in the map, so a second record without a parent fails here as
                // well.
                auto p = nodes_.find(parent);
                if (p == nodes_.end()) return fail("parent not yet known for " + std::to_string(n.id));
                p->second.children.push_back(n.id);
                n.parent = parent;
            }
            nodes_.emplace(n.id, std::move(n));
        }
        return true;
    }
    if (*t == "diff") {
        if (!root_) return fail("diff before full");
        auto ops = msg.find("ops");
        // A diff may carry only sound or view changes, so having no ops is fine.
        if (ops == msg.end()) return true;
        if (!ops->is_array()) return fail("ops is not a list");
        for (const json& op : *ops)
            if (!applyOp(op, why)) return false;
        return true;
    }
    return fail("unknown message type");
}

// Each op is a list led by its kind: ["add", record], ["rm", id], ["set", id, fields] or ["ord",
// id, [child ids]]. Differ builds the same four, and its mirror must change as the code below
// does.
bool TreeModel::applyOp(const json& op, std::string* why) {
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (!op.is_array() || op.size() < 2 || !op[0].is_string()) return fail("op is not a list");
    const std::string& kind = op[0].get_ref<const std::string&>();
    if (kind == "add") {
        const json& rec = op[1];
        if (!rec.is_object()) return fail("add without record");
        NodeState n;
        if (!rec.contains("id") || !readId(rec["id"], &n.id)) return fail("add without id");
        if (!rec.contains("p") || !readId(rec["p"], &n.parent)) return fail("add without parent");
        if (nodes_.count(n.id)) return fail("add of known node " + std::to_string(n.id));
        auto p = nodes_.find(n.parent);
        if (p == nodes_.end()) return fail("add under unknown node " + std::to_string(n.parent));
        // Read before the node is linked anywhere, so a refused add leaves the tree as it was.
        if (!readFields(rec, n)) return fail("bad fields in add");
        // A new node goes to the end of the list; when it belongs elsewhere, a later "ord" puts it
        // there.
        p->second.children.push_back(n.id);
        nodes_.emplace(n.id, std::move(n));
        return true;
    }
    NodeId id = 0;
    if (!readId(op[1], &id)) return fail("op without node id");
    auto it = nodes_.find(id);
    if (it == nodes_.end()) return fail(kind + " of unknown node " + std::to_string(id));
    if (kind == "rm") {
        if (id == root_) return fail("rm of the root");
        detach(id);
        eraseSubtree(id);
        return true;
    }
    if (kind == "set") {
        if (op.size() != 3 || !op[2].is_object()) return fail("set without fields");
        return readFields(op[2], it->second) ? true : fail("bad fields in set");
    }
    if (kind == "ord") {
        if (op.size() != 3 || !op[2].is_array()) return fail("ord without list");
        // The list is the complete new child list of the node. It may name nodes now under other
        // parents, which is how a move is sent. All checks run before the first change.
        std::vector<NodeId> kids;
        for (const json& k : op[2]) {
            NodeId kid = 0;
            // The root may not be a child. The walk up starts at the node itself, so naming a node
            // as its own child is caught too. With 1 over 2 over 3, an ord of 3 that lists 2 meets
            // 2 on the way up from 3 and is refused.
            if (!readId(k, &kid) || !nodes_.count(kid) || kid == root_) return fail("ord with unknown child");
            // A node may not become its own ancestor.
            for (NodeId a = id; a != 0; a = nodes_.at(a).parent)
                if (a == kid) return fail("ord would make a cycle");
            kids.push_back(kid);
        }
        std::unordered_set<NodeId> keep(kids.begin(), kids.end());
        if (keep.size() != kids.size()) return fail("ord lists a child twice");
        // Children left out are detached, not erased: they stay known, with their subtrees, so
        // that a later op can place or remove them.
        for (NodeId old : it->second.children)
            if (!keep.count(old)) nodes_.at(old).parent = 0;
        it->second.children.clear();
        for (NodeId kid : kids) {
            // Takes the child off its former parent's list, so that no node stands in two lists.
            detach(kid);
            nodes_.at(kid).parent = id;
        }
        nodes_.at(id).children = std::move(kids);
        return true;
    }
    return fail("unknown op " + kind);
}

// Returns an empty string when both sides agree, else a text about the first difference met. Nodes
// of this side are checked first, then those found only on the other.
std::string TreeModel::differenceFrom(const TreeModel& other) const {
    if (root_ != other.root_) return "roots differ";
    for (auto& [id, n] : nodes_) {
        const NodeState* o = other.find(id);
        if (!o) return "node " + std::to_string(id) + " (" + n.name + ") only on this side";
        if (!(n == *o)) {
            // Links are named before properties, since changedFields would show nothing for them.
            // The dumped values are those of this side.
            std::string what = n.parent != o->parent       ? "parent"
                               : n.children != o->children ? "children"
                                                           : changedFields(*o, n).dump();
            return "node " + std::to_string(id) + " (" + n.name + ") differs: " + what;
        }
    }
    for (auto& [id, n] : other.nodes_)
        if (!nodes_.count(id))
            return "node " + std::to_string(id) + " (" + n.name + ") only on the other side";
    return {};
}

// ---- Differ ----------------------------------------------------------------------------------

void Differ::reset(const plat::Node& root) {
    // Only the mirror is set; no ops come out. The tabs must be given this same state in a full
    // message for later diffs to fit.
    mirror_ = TreeModel::capture(root);
}

// Sends one "add" for each unknown node from top down, a parent before its children, and enters
// them in the mirror. The live parent of top must be in the mirror already, as at() below throws
// otherwise.
void Differ::addSubtree(const plat::Node& top, json& ops) {
    std::vector<const plat::Node*> stack{&top};
    while (!stack.empty()) {
        const plat::Node* n = stack.back();
        stack.pop_back();
        if (mirror_.find(n->id())) {
            // Moved in from elsewhere: its new parent's child list needs an "ord".
            parentsToCheck_.push_back(n->parent());
            // Its children are not walked: the node and all the tab knows below it move as one.
            continue;
        }
        NodeState s = captureNode(*n);
        // Emptied because each new child enters the list with its own add. A child that moved in
        // is not there until an "ord" lists it, on the tab as in the mirror.
        s.children.clear();
        ops.push_back(json::array({"add", nodeRecord(s)}));
        mirror_.nodes_.at(s.parent).children.push_back(s.id);
        // Remembered so that update does not send a "set" for a node whose record is already
        // current.
        addedNow_.push_back(s.id);
        mirror_.nodes_.emplace(s.id, std::move(s));
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(it->get());
    }
}

// Makes the mirror's child list equal to the live one, sending an "ord" only if adding unknown
// children was not enough. With [5, 6] in the mirror, a live [5, 6, 9] needs only the add of 9,
// while [9, 5, 6] needs the add and then an ord. The parent must be in the mirror.
void Differ::reorder(const plat::Node& parent, json& ops) {
    std::vector<NodeId> live;
    live.reserve(parent.children().size());
    for (auto& ch : parent.children()) {
        if (!mirror_.find(ch->id())) addSubtree(*ch, ops);
        live.push_back(ch->id());
    }
    NodeState& m = mirror_.nodes_.at(parent.id());
    if (m.children == live) return;
    ops.push_back(json::array({"ord", parent.id(), live}));
    std::unordered_set<NodeId> keep(live.begin(), live.end());
    for (NodeId old : m.children)
        if (!keep.count(old)) {
            mirror_.nodes_.at(old).parent = 0;
            // Kept for update, which looks up where the node went, or that it is gone.
            loose_.push_back(old);
        }
    m.children.clear();
    for (NodeId kid : live) {
        // Same steps as the "ord" branch of applyOp: off the old list, then under the new parent.
        mirror_.detach(kid);
        mirror_.nodes_.at(kid).parent = parent.id();
    }
    mirror_.nodes_.at(parent.id()).children = std::move(live);
}

// An id that is not in the mirror is skipped. This is the normal case for nodes below a destroyed
// one: the rm of the upper node has already erased them, so they need no op.
void Differ::remove(NodeId id, json& ops) {
    if (!mirror_.find(id) || id == mirror_.root_) return;
    ops.push_back(json::array({"rm", id}));
    mirror_.detach(id);
    mirror_.eraseSubtree(id);
}

// The order of the phases matters: add new subtrees, cut off children that left, remove dead
// nodes, put child lists in order, then send property changes. Each step alters the mirror as
// apply will alter the tab's model, so later steps see what the tab will hold at that point.
json Differ::update(const plat::Engine& engine, const plat::TreeChanges& changes) {
    json ops = json::array();
    if (mirror_.empty()) return ops;
    addedNow_.clear();
    parentsToCheck_.clear();
    loose_.clear();
    auto live = [&](NodeId id) -> const plat::Node* { return engine.nodeById(id); };

    // New subtrees first, appended to their parents; "ord" ops below put them in place.
    for (NodeId id : changes.added) {
        // Climbs to the highest ancestor the tab does not know, so one call adds the whole branch.
        // If 8 is new under 7 and 7 is new under a known 3, the climb stops at 7 and both are
        // added; the report of 7 then finds it known.
        const plat::Node* top = live(id);
        if (!top) continue;
        while (top->parent() && !mirror_.find(top->parent()->id())) top = top->parent();
        // The climb reached a node without a parent, so this branch is not below any known node.
        if (!top->parent()) continue;
        if (!mirror_.find(top->id())) addSubtree(*top, ops);
        parentsToCheck_.push_back(top->parent());
    }
    for (NodeId id : changes.reordered)
        if (const plat::Node* n = live(id)) parentsToCheck_.push_back(n);

    std::vector<const plat::Node*> parents;
    std::unordered_set<NodeId> seen;
    for (size_t i = 0; i < parentsToCheck_.size(); ++i) {
        // Reported parents may repeat, be null or be unknown to the tab; each known one is kept
        // once, in order of first mention.
        const plat::Node* p = parentsToCheck_[i];
        if (p && mirror_.find(p->id()) && seen.insert(p->id()).second) parents.push_back(p);
    }

    // Children that left a parent are detached before anything is removed or moved in, so that a
    // node moving out of a destroyed subtree survives and no move can close a cycle.
    for (const plat::Node* p : parents) {
        NodeState& m = mirror_.nodes_.at(p->id());
        std::vector<NodeId> stay;
        bool leaving = false;
        for (NodeId kid : m.children) {
            const plat::Node* k = live(kid);
            // A destroyed child has no live node and stays in the list for now, because its rm
            // takes it off. Only children alive under another parent, or under none, are cut here.
            if (k && k->parent() != p)
                leaving = true;
            else
                stay.push_back(kid);
        }
        if (!leaving) continue;
        ops.push_back(json::array({"ord", p->id(), stay}));
        std::unordered_set<NodeId> keep(stay.begin(), stay.end());
        for (NodeId old : m.children)
            if (!keep.count(old)) {
                mirror_.nodes_.at(old).parent = 0;
                loose_.push_back(old);
            }
        m.children = std::move(stay);
    }

    // Coming before the child lists are compared, this often saves an ord: if 6 of [5, 6, 7] was
    // destroyed, the rm leaves [5, 7], which already equals the live list.
    for (NodeId id : changes.removed)
        if (!live(id)) remove(id, ops);

    // Subtrees added while placing children may report further parents; those are placed too. A
    // move the report missed would leave a node detached: it is placed, or dropped when gone.
    size_t late = parentsToCheck_.size();
    for (const plat::Node* p : parents) reorder(*p, ops);
    // Placing a node can turn up further parents or loose nodes, hence the rounds; the limit of 16
    // makes sure the loop ends.
    for (int round = 0; round < 16 && (late < parentsToCheck_.size() || !loose_.empty()); ++round) {
        while (late < parentsToCheck_.size()) {
            const plat::Node* p = parentsToCheck_[late++];
            if (p && mirror_.find(p->id()) && seen.insert(p->id()).second) reorder(*p, ops);
        }
        // Taken out first, because reorder adds to loose_ while this list is being walked.
        std::vector<NodeId> loose = std::move(loose_);
        loose_.clear();
        for (NodeId id : loose) {
            const NodeState* n = mirror_.find(id);
            // Erased with an ancestor, or placed again by an ord since it was cut off.
            if (!n || n->parent != 0) continue;
            const plat::Node* l = live(id);
            if (!l) {
                remove(id, ops);
                continue;
            }
            // Finds the nearest ancestor the tab knows. If that is the direct parent, reorder
            // places the node at once. If new nodes lie between, reorder adds them, and addSubtree
            // queues the node's parent for the next round.
            for (const plat::Node* p = l->parent(); p; p = p->parent())
                if (mirror_.find(p->id())) {
                    reorder(*p, ops);
                    break;
                }
        }
    }

    std::unordered_set<NodeId> fresh(addedNow_.begin(), addedNow_.end());
    // Comes last, when moves and removals are settled, so a "set" names only nodes the mirror
    // still holds.
    for (NodeId id : changes.changed) {
        if (fresh.count(id)) continue;
        const plat::Node* n = live(id);
        auto it = mirror_.nodes_.find(id);
        if (!n || it == mirror_.nodes_.end()) continue;
        NodeState now = captureNode(*n);
        json fields = changedFields(it->second, now);
        // A value that changed and changed back, or a change the snapshot does not show, needs no
        // op.
        if (fields.empty()) continue;
        ops.push_back(json::array({"set", id, std::move(fields)}));
        copyProperties(it->second, now);
    }
    return ops;
}

// ---- Messages --------------------------------------------------------------------------------

json audioJson(plat::Audio& audio) {
    // Music is sent as a state with its clip and whether it is playing. For effects only mute and
    // volume go here; single sounds travel as "sfx" in diffMessage.
    const plat::AudioPlayer& m = audio.music();
    const plat::AudioPlayer& e = audio.effects();
    return {{"mu", {{"m", m.mute}, {"v", wireFloat(m.volume)}, {"c", m.clip}, {"p", m.playing}}},
            {"fx", {{"m", e.mute}, {"v", wireFloat(e.volume)}}}};
}

json viewJson(int textPercent) {
    return {{"ts", textPercent}};
}

// The message that starts a tab off; TreeModel::apply can build a model from it with no earlier
// state. The view is written only when the text size is not the design size.
std::string fullMessage(const TreeModel& model, const json& audio, int textPercent) {
    json msg = {{"v", kProtocolVersion}, {"t", "full"}, {"nodes", model.nodesJson()}, {"audio", audio}};
    if (textPercent != kDesignTextPercent) msg["view"] = viewJson(textPercent);
    // Strict dumping throws on text that is not valid UTF-8; this mode writes the replacement
    // character instead, so one bad name cannot stop the message.
    return msg.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Parts with nothing to say are left out: empty ops or sfx, and a null audio or view. With all of
// them absent the result holds just the version and type, which apply accepts.
std::string diffMessage(json ops, const json* audio, const std::vector<std::string>& sfx, const json* view) {
    json msg = {{"v", kProtocolVersion}, {"t", "diff"}};
    if (!ops.empty()) msg["ops"] = std::move(ops);
    if (audio) msg["audio"] = *audio;
    if (!sfx.empty()) msg["sfx"] = sfx;
    if (view) msg["view"] = *view;
    return msg.dump(-1, ' ', false, json::error_handler_t::replace);
}

// ---- Input -----------------------------------------------------------------------------------

std::optional<InputEvent> parseInput(std::string_view message, std::string* why) {
    auto fail = [&](std::string reason) -> std::optional<InputEvent> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    // Parsing without exceptions gives a discarded value for broken text, which the next line
    // turns into a refusal.
    json j = json::parse(message, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    auto v = j.find("v");
    if (v == j.end() || !v->is_number_integer() || v->get<int64_t>() != kProtocolVersion)
        return fail("protocol version is not " + std::to_string(kProtocolVersion));
    auto t = j.find("t");
    if (t == j.end() || !t->is_string()) return fail("no message type");
    const std::string& type = t->get_ref<const std::string&>();
    static const std::pair<const char*, InputEvent::Kind> kKinds[] = {
        {"click", InputEvent::Kind::Click},   {"down", InputEvent::Kind::Down},
        {"up", InputEvent::Kind::Up},         {"toggle", InputEvent::Kind::Toggle},
        {"slider", InputEvent::Kind::Slider}, {"scroll", InputEvent::Kind::Scroll},
        {"swipe", InputEvent::Kind::Swipe},   {"input", InputEvent::Kind::Text},
        {"back", InputEvent::Kind::Back},
    };
    InputEvent ev;
    bool known = false;
    for (auto& [name, kind] : kKinds)
        if (type == name) {
            ev.kind = kind;
            known = true;
        }
    if (!known) return fail("unknown message type");
    // Back is for the whole game, not a node, so it needs no id and returns before the id check.
    if (ev.kind == InputEvent::Kind::Back) return ev;
    auto id = j.find("id");
    if (id == j.end() || !readId(*id, &ev.id)) return fail("no node id");
    switch (ev.kind) {
        case InputEvent::Kind::Toggle: {
            auto on = j.find("on");
            if (on == j.end() || !on->is_boolean()) return fail("toggle without on");
            ev.on = on->get<bool>();
            break;
        }
        case InputEvent::Kind::Slider:
        case InputEvent::Kind::Scroll:
        case InputEvent::Kind::Swipe: {
            auto value = j.find("value");
            if (value == j.end() || !value->is_number()) return fail("no value");
            double d = value->get<double>();
            // The bound lies well inside the range of float, about 3.4e38, so the conversion below
            // cannot overflow.
            if (!std::isfinite(d) || std::fabs(d) > 1e30) return fail("value out of range");
            ev.value = float(d);
            break;
        }
        case InputEvent::Kind::Text: {
            auto text = j.find("text");
            if (text == j.end() || !text->is_string()) return fail("input without text");
            ev.text = text->get<std::string>();
            // The limit counts bytes, not characters, and holds for this one message; TextPieces
            // limits the joined text.
            if (ev.text.size() > kMaxInputText) return fail("text too long");
            if (!plat::utf8::valid(ev.text)) return fail("text is not UTF-8");
            auto more = j.find("more");
            if (more != j.end() && !more->is_boolean()) return fail("more is not true or false");
            // A missing "more" means the text is complete.
            ev.more = more != j.end() && more->get<bool>();
            break;
        }
        // Click, down and up carry nothing beyond the node id.
        default:
            break;
    }
    return ev;
}

// Joins text that arrives in several messages. Pieces "ab" and "cd" with more set return nothing,
// and a last "e" without it returns the event with "abcde". An empty result with an empty *why
// means waiting for the rest; with a reason in *why the text was refused. Events of other kinds
// pass straight through and leave open pieces as they are.
std::optional<InputEvent> TextPieces::add(InputEvent ev, std::string* why) {
    if (why) why->clear();
    if (ev.kind != InputEvent::Kind::Text) return ev;
    if (open_ && ev.id != id_) {
        // The field the pieces were for was left: they were never a whole entry.
        open_ = false;
        text_.clear();
    }
    // The common case: a text that fits in one message is handed on without being stored.
    if (!open_ && !ev.more) return ev;
    if (!open_) {
        open_ = true;
        id_ = ev.id;
    }
    // Tested before appending, so the stored text never grows past the limit.
    if (text_.size() + ev.text.size() > kMaxPastedText) {
        open_ = false;
        text_ = std::string();
        if (why) *why = "pasted text too long";
        return std::nullopt;
    }
    text_ += ev.text;
    if (ev.more) return std::nullopt;
    open_ = false;
    // Hands the joined text over and leaves text_ empty for the next entry.
    ev.text = std::exchange(text_, std::string());
    return ev;
}

namespace {

// Click is the result for the cases that leave the switch. Back is listed to make the switch
// complete; applyInput deals with it before calling this.
plat::input::Kind playerKind(InputEvent::Kind k) {
    using K = InputEvent::Kind;
    using P = plat::input::Kind;
    switch (k) {
        case K::Down:
            return P::Press;
        case K::Up:
            return P::Release;
        case K::Toggle:
            return P::Toggle;
        case K::Slider:
            return P::Slider;
        case K::Scroll:
            return P::Scroll;
        case K::Swipe:
            return P::Swipe;
        case K::Text:
            return P::Text;
        case K::Click:
        case K::Back:
            break;
    }
    return P::Click;
}

}  // namespace

// Carries out one checked event and returns false with a reason when it is refused. Text sent in
// pieces should have gone through TextPieces first, as ev.more is not looked at here.
bool applyInput(plat::Engine& engine, const InputEvent& ev, std::string* why) {
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (ev.kind == InputEvent::Kind::Back) {
        engine.pressBack();
        return true;
    }
    plat::Node* n = engine.nodeById(ev.id);
    // A tab can act on a node that has gone since its last diff, so an unknown id is an ordinary
    // refusal.
    if (!n || n->destroyed()) return fail("no node " + std::to_string(ev.id));
    // The reply is the reason for a refusal, and an empty one means the input was taken. All value
    // fields are passed whatever the kind; those the event did not set keep their InputEvent
    // defaults.
    std::string refused = plat::input::apply(
        *n, {.kind = playerKind(ev.kind), .on = ev.on, .value = ev.value, .text = ev.text});
    if (!refused.empty()) return fail(std::move(refused));
    return true;
}

}  // namespace app::web
