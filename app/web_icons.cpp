/*
 * Turns an icon package's JSON into lookup tables and wraps single icons from them as SVG
 * documents. load fills two maps, one from icon name to SVG body and one from alias to parent
 * name; svg follows the aliases to a body and puts the shared size around it. Until a load
 * succeeds, svg finds nothing.
 */
#include "app/web_icons.h"

#include <nlohmann/json.hpp>

#include "platform/file_read.h"

namespace app::web {

namespace {

// The icon set is some megabytes of JSON; far more is not it.
constexpr size_t kMaxIconFileBytes = size_t(128) << 20;

}  // namespace

std::string iconFileBelow(const std::string& webRoot) {
    return webRoot + "/node_modules/@iconify-json/game-icons/icons.json";
}

bool IconSet::load(const std::string& path, std::string* error) {
    bodies_.clear();
    aliases_.clear();
    plat::FileRead read = plat::readRegularFile(path, kMaxIconFileBytes);
    if (!read) {
        if (error) *error = read.error;
        return false;
    }
    // Called without exceptions, so a broken file comes back as a discarded value and fails the
    // shape test below.
    nlohmann::json j = nlohmann::json::parse(read.bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("icons") || !j["icons"].is_object()) {
        if (error) *error = path + " is not an icon set";
        return false;
    }
    if (j.contains("width") && j["width"].is_number_integer()) width_ = j["width"].get<int>();
    if (j.contains("height") && j["height"].is_number_integer()) height_ = j["height"].get<int>();
    // Entries without a string body are skipped, so one odd icon does not cost the whole set.
    for (auto& [name, icon] : j["icons"].items())
        if (icon.is_object() && icon.contains("body") && icon["body"].is_string())
            bodies_.emplace(name, icon["body"].get<std::string>());
    if (j.contains("aliases") && j["aliases"].is_object())
        for (auto& [name, alias] : j["aliases"].items())
            if (alias.is_object() && alias.contains("parent") && alias["parent"].is_string())
                aliases_.emplace(name, alias["parent"].get<std::string>());
    if (bodies_.empty()) {
        if (error) *error = path + " holds no icons";
        return false;
    }
    return true;
}

// Four aliases in a row still resolve, as the lookup after the loop tests the name the fourth hop
// gave; a fifth is not followed.
std::optional<std::string> IconSet::svg(std::string_view name) const {
    std::string key(name);
    // Aliases may chain; a short bound keeps a looping table harmless.
    for (int hop = 0; hop < 4 && !bodies_.count(key); ++hop) {
        auto a = aliases_.find(key);
        if (a == aliases_.end()) return std::nullopt;
        key = a->second;
    }
    auto it = bodies_.find(key);
    if (it == bodies_.end()) return std::nullopt;
    std::string w = std::to_string(width_), h = std::to_string(height_);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + w + " " + h + "\" width=\"" + w +
           "\" height=\"" + h + "\">" + it->second + "</svg>";
}

}  // namespace app::web
