#pragma once
// Stand-ins for the outside login service and the minors' play-time service, reached over HTTP GET
// (the game's HTTP client sends GET only). Replies are JSON with a "code": 0 for success at the login
// service; the play-time check answers 500 (may play) or 1030 (refused).
//
//   /login?client_id=ID[&user=NAME]  -> {"code":0,"access_token":"…","expires_in":7200}
//   /profile?access_token=TOKEN      -> {"code":0,"unionid":"…","nickname":"…"}
//   /playtime?client_id=ID&user_id=U -> {"code":500} or {"code":1030,"message":"…"}
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace svc {

struct StandInReply {
    int status = 200;
    std::string body;  // JSON
};

using Query = std::map<std::string, std::string>;

// Splits and percent-decodes "a=1&b=2"; a malformed escape leaves the query empty.
Query parseQuery(std::string_view query);

class LoginStandIn {
  public:
    // `mode`: "ok"; "fail" refuses every login (the game shows its login-failure panel); "no_unionid"
    // answers profiles without the key.
    LoginStandIn(std::vector<std::string> clientIds, std::string mode, int64_t tokenMs);
    StandInReply login(const Query& q, int64_t nowMs);
    StandInReply profile(const Query& q, int64_t nowMs);
    // The player's stable identifier for a client and user name.
    static std::string unionId(const std::string& clientId, const std::string& user);

  private:
    bool knownClient(const std::string& id) const;
    struct Token {
        std::string clientId, user;
        int64_t expires;
    };
    static constexpr size_t kMaxTokens = 100000;
    std::vector<std::string> clientIds_;
    std::string mode_;
    int64_t tokenMs_;
    std::mutex mutex_;
    std::unordered_map<std::string, Token> tokens_;
};

class PlayTimeStandIn {
  public:
    // `rule`: "allow" answers 500, "deny" 1030, "list" 1030 for the users in `denied` and 500 otherwise.
    PlayTimeStandIn(std::vector<std::string> clientIds, std::string rule, std::vector<std::string> denied)
        : clientIds_(std::move(clientIds)), rule_(std::move(rule)), denied_(std::move(denied)) {}
    StandInReply check(const Query& q) const;

    static constexpr int kMayPlay = 500;
    static constexpr int kRefused = 1030;

  private:
    std::vector<std::string> clientIds_;
    std::string rule_;
    std::vector<std::string> denied_;
};

// A JSON string literal of `s` (quotes included).
std::string jsonString(std::string_view s);

}  // namespace svc
