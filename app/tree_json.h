#pragma once
// The node tree as JSON, the shape the web view and the headless driver's "tree" both show: name, id,
// active flag, rectangle, animation flag, every widget with its properties, and the children in order.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/node.h"

namespace app {

// One node's own properties (no children): what changes when the node changes.
nlohmann::ordered_json nodeProperties(const plat::Node& node);
// The node and its whole subtree.
nlohmann::ordered_json nodeTree(const plat::Node& node);
// A password field's text as it is shown: one dot per character, never the secret.
std::string maskedText(const std::string& s);
// "#RRGGBBAA", as the rich-text colour tags write it.
std::string colorText(plat::Color c);
// A float as the shortest decimal that reads back to it (0.1f is 0.1, not 0.10000000149011612).
double shortFloat(float f);

}  // namespace app
