#pragma once
// Whether a remembered node still stands in the scene tree (internal to this folder). Panels keep raw
// pointers to roots that other code may have destroyed since; this is how they check before use.
#include "platform/engine.h"
#include "platform/node.h"

namespace game::dream_tree {

inline bool 在子树中(const plat::Node& root, const plat::Node* target) {
    if (&root == target) return true;
    for (const auto& c : root.children())
        if (在子树中(*c, target)) return true;
    return false;
}

// False for a node that is gone or on its way out at the end of this pass.
inline bool 在树中(plat::Engine& engine, const plat::Node* target) {
    if (!target) return false;
    for (const auto& c : engine.root().children())
        if (在子树中(*c, target)) return !target->destroyed();
    return false;
}

}  // namespace game::dream_tree
