#pragma once
// What a player can touch: whether a node takes a touch or typing now, and what it does then. Every
// way input reaches the game (the headless driver, the web view) turns its path or id into a node and
// asks here, so a script can never press what a player could not.
#include <string>
#include <string_view>

namespace plat {

class Node;
class Scrollbar;

namespace input {

enum class Kind { Click, Press, Release, Toggle, Slider, Scroll, Swipe, Text };

struct Action {
    Kind kind = Kind::Click;
    bool on = false;        // Toggle
    float value = 0;        // Slider, Scroll (a scrollbar's value is kept in 0 … 1); Swipe: the
                            // finger's way in canvas units, downwards positive
    std::string_view text;  // Text: cut to the field's limit in UTF-16 units
};

// Why the node cannot take the action now, or empty when it can. A node takes a touch when it and
// its parents are shown and every display group on the way up is interactable and blocks input (one
// that lets touches through leaves nothing below it to hit). A release always reaches a held pointer,
// so a held button stops even when its page closed meanwhile.
std::string refusal(const Node& n, const Action& a);

// The scrollbar a swipe that starts on the node moves: the nearest one up the hierarchy, on the node
// itself or on a shown child of it or of a parent (a scroll view keeps its bar beside its content),
// the vertical ones only. Null when there is none.
Scrollbar* swipeTarget(const Node& n);

// Does the action when the node takes it; else returns why not and changes nothing.
std::string apply(Node& n, const Action& a);

}  // namespace input
}  // namespace plat
