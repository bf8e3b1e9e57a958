// Cloud save over the HTTP port's WebSocket: after a real upgrade, the input goes to the server either
// as text messages (cut at 0xFF bytes, each sent as one masked frame) or, when its first byte is odd, as
// raw bytes where frames belong. Every reply is one message starting with an operation word, there is
// never more than one reply per message, and the server closes the socket in time, never crashing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/services_server.h"

namespace {

fuzz::ServicesInProcess* services;

constexpr std::string_view kUpgrade =
    "GET /ws/save HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// A client's frame: masked, as the protocol requires, with a zero key so the payload reads as it is.
std::string frame(unsigned opcode, std::string_view payload) {
    std::string f(1, char(0x80 | opcode));
    if (payload.size() < 126) {
        f += char(0x80 | payload.size());
    } else if (payload.size() < 65536) {
        f += char(0x80 | 126);
        f += char(payload.size() >> 8);
        f += char(payload.size() & 0xFF);
    } else {
        f += char(0x80 | 127);
        for (int i = 7; i >= 0; --i) f += char((uint64_t(payload.size()) >> (8 * i)) & 0xFF);
    }
    f.append(4, '\0');
    f += payload;
    return f;
}

class Client {
  public:
    explicit Client(int port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int attempt = 0;; ++attempt) {
            fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
            ::close(fd_);
            if (attempt == 1000) fuzz::finding("connect failed");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        start_ = std::chrono::steady_clock::now();
    }
    ~Client() {
        linger noWait{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &noWait, sizeof noWait);
        ::close(fd_);
    }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // the server closed: what it said is still to be read
            bytes.remove_prefix(size_t(n));
        }
    }
    void endSending() { ::shutdown(fd_, SHUT_WR); }

    // Reads until `enough` says so or the server closes; false at the deadline.
    template <class Enough>
    bool readUntil(Enough enough) {
        char buf[65536];
        while (!enough(in_)) {
            const auto left = 8000 - std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start_)
                                         .count();
            if (left <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            int ready = ::poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                closed_ = true;
                return true;
            }
            in_.append(buf, size_t(n));
        }
        return true;
    }
    std::string& in() { return in_; }
    bool closed() const { return closed_; }

  private:
    int fd_ = -1;
    std::string in_;
    bool closed_ = false;
    std::chrono::steady_clock::time_point start_;
};

struct ServerFrame {
    unsigned opcode;
    std::string payload;
};

// The server's frames in `bytes` (unmasked, as servers send them); a frame cut short stays unread.
std::vector<ServerFrame> serverFrames(std::string_view bytes) {
    std::vector<ServerFrame> out;
    while (bytes.size() >= 2) {
        const auto b0 = uint8_t(bytes[0]), b1 = uint8_t(bytes[1]);
        if (b1 & 0x80) fuzz::finding("a server frame that is masked");
        uint64_t len = b1 & 0x7F;
        size_t at = 2;
        if (len == 126 || len == 127) {
            const size_t n = len == 126 ? 2 : 8;
            if (bytes.size() < 2 + n) break;
            len = 0;
            for (size_t i = 0; i < n; ++i) len = len << 8 | uint8_t(bytes[2 + i]);
            at += n;
        }
        if (bytes.size() - at < len) break;
        out.push_back({b0 & 0x0Fu, std::string(bytes.substr(at, len))});
        bytes.remove_prefix(at + len);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    services = new fuzz::ServicesInProcess;  // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool raw = data[0] & 1;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    Client c(services->httpPort());
    c.send(kUpgrade);
    if (!c.readUntil([](const std::string& in) { return in.find("\r\n\r\n") != std::string::npos; }) ||
        !c.in().starts_with("HTTP/1.1 101 "))
        fuzz::finding("the upgrade was not accepted", c.in());
    c.in().erase(0, c.in().find("\r\n\r\n") + 4);

    size_t messages = 0;
    if (raw) {
        c.send(input);
    } else {
        std::string frames;
        while (true) {
            const size_t cut = input.find('\xFF');
            frames += frame(0x1, input.substr(0, cut));
            ++messages;
            if (cut == std::string_view::npos) break;
            input.remove_prefix(cut + 1);
        }
        c.send(frames);
        c.send(frame(0x8, std::string_view("\x03\xE8", 2)));  // close, normal
    }
    c.endSending();
    if (!c.readUntil([](const std::string&) { return false; }) || !c.closed())
        fuzz::finding("the server kept the socket open after the client finished", c.in());

    size_t replies = 0;
    for (const ServerFrame& f : serverFrames(c.in())) {
        if (f.opcode != 0x1) continue;  // close, ping
        ++replies;
        const std::string_view r(f.payload);
        if (!(r.starts_with("注册") || r.starts_with("登录") || r.starts_with("上传") ||
              r.starts_with("下载")))
            fuzz::finding("a reply that is not the protocol's", r);
    }
    if (!raw && replies > messages) fuzz::finding("more replies than messages");
    return 0;
}
