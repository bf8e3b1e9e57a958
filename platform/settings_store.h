#pragma once
// Integers under string keys, kept in one file of the data directory and replaced crash-safely on
// every change, so a switch or counter the player set is never lost.
#include <map>
#include <string>

namespace plat {

class Storage;

class SettingsStore {
  public:
    SettingsStore(Storage& storage, std::string fileName = "settings.json");
    bool has(const std::string& key) const;
    int get(const std::string& key, int fallback = 0) const;
    void set(const std::string& key, int value);
    void remove(const std::string& key);

  private:
    void load();
    void flush();
    Storage& storage_;
    std::string file_;
    std::map<std::string, int> values_;
};

}  // namespace plat
