#pragma once
// Browser-side helpers for the idle-services tests: HTTP requests with headers of our choosing (an
// Origin, Accept-Encoding) and a WebSocket client of the cloud-save endpoint, each over plain TCP or
// TLS (checked against a throwaway certificate authority).
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace svctest {

// A self-signed certificate for 127.0.0.1 and localhost with its key, written into `dir` by the openssl
// command; empty paths when it could not be made.
struct TestCertificate {
    std::string certificate, key;
};
TestCertificate makeTestCertificate(const std::string& dir);

struct Tls {
    std::string caFile;  // "" means plain TCP
};

struct WebReply {
    int status = 0;                              // 0 when nothing came back
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    bool has(const std::string& name) const { return headers.count(name) > 0; }
};

// One request on a connection of its own. `headers` are "Name: value" lines.
WebReply webRequest(int port, const std::string& method, const std::string& target,
                    const std::vector<std::string>& headers = {}, const Tls& tls = {});

// A WebSocket to /ws/save. Each call sends one text message and reads one reply.
class SaveSocket {
  public:
    SaveSocket(int port, const std::string& origin = "", const Tls& tls = {});
    ~SaveSocket();
    SaveSocket(const SaveSocket&) = delete;
    SaveSocket& operator=(const SaveSocket&) = delete;

    bool open() const;
    const std::string& error() const { return error_; }
    // The reply, or nothing when the server closed the socket instead (closeCode() then says why).
    std::optional<std::string> request(const std::string& message);
    // The close code the server sent, 0 when none.
    int closeCode() const { return closeCode_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
    int closeCode_ = 0;
};

}  // namespace svctest
