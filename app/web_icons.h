#pragma once
// The picture set behind the sprite table: icon bodies by name from the icon package's JSON file,
// served to the browser as small SVG documents.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace app::web {

class IconSet {
  public:
    // Reads the package file (prefix, width, height, icons{name:{body}}, aliases{name:{parent}}).
    // False with a reason when the file is missing or not of that shape; the set is then empty.
    bool load(const std::string& path, std::string* error);
    bool empty() const { return bodies_.empty(); }
    size_t size() const { return bodies_.size(); }
    // A whole SVG document for the icon, or nothing for an unknown name.
    std::optional<std::string> svg(std::string_view name) const;

  private:
    std::unordered_map<std::string, std::string> bodies_;
    std::unordered_map<std::string, std::string> aliases_;
    int width_ = 512, height_ = 512;
};

// Where the icon package keeps its JSON file, below the browser client's folder.
std::string iconFileBelow(const std::string& webRoot);

}  // namespace app::web
