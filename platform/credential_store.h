#pragma once
// Secrets kept apart from the save: one file readable by the owner only (mode 0600) in the data
// directory. Nothing here writes a secret to the log.
#include <map>
#include <optional>
#include <string>

namespace plat {

class Storage;

class CredentialStore {
  public:
    CredentialStore(Storage& storage, std::string fileName = "credentials.json");
    std::optional<std::string> get(const std::string& account) const;
    bool put(const std::string& account, const std::string& secret);
    bool remove(const std::string& account);

  private:
    void load();
    bool flush();
    Storage& storage_;
    std::string file_;
    std::map<std::string, std::string> secrets_;
};

}  // namespace plat
