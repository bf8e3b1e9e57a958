// Connection fairness on the real server: sixteen addresses holding all they may on both ports, while
// a fresh client still uploads, downloads and reads the time.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "service_process.h"
#include "services/protocol.h"

namespace {

using namespace std::chrono_literals;
using namespace svctest;
namespace reply = svc::wire::reply;

constexpr int kAddresses = 16, kPerAddress = 64;

// Open connections as the server counts them (both ports), asked through the HTTP port from `from`.
long long activeConnections(int httpPort, const char* from) {
    const std::string body = httpGet(httpPort, "/metrics", from).body;
    const std::string key = "\nidle_connections_active ";
    const size_t at = body.find(key);
    return at == std::string::npos ? -1 : std::stoll(body.substr(at + key.size()));
}

long long refusals(int httpPort, const char* kind, const char* from) {
    const std::string body = httpGet(httpPort, "/metrics", from).body;
    const std::string key = "\nidle_refusals_total{kind=\"" + std::string(kind) + "\"} ";
    const size_t at = body.find(key);
    return at == std::string::npos ? -1 : std::stoll(body.substr(at + key.size()));
}

TEST(Fairness, SlowConnectionsFromSixteenAddressesLeaveRoomForAFreshClientOnBothPorts) {
    // The flood takes 2,048 descriptors here and as many in the server.
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < 2 * kAddresses * kPerAddress + 256)
        GTEST_SKIP() << "too few descriptors for the flood: " << files.rlim_cur;

    TempDir dir;
    auto args = testSettings();
    // Without fairness the flood would hold every slot for the whole test: nothing times it out.
    args.insert(args.end(), {"--data-dir", dir.path(), "--set", "limits.idle_timeout_ms=120000", "--set",
                             "limits.request_timeout_ms=120000", "--set", "limits.unserved_grace_ms=0",
                             "--set", "limits.http_requests_per_minute=1000000"});
    ServiceProcess s(args, dir.file("log.txt"));
    ASSERT_TRUE(s.ready()) << s.log();
    const char* fresh = "127.0.0.200";
    ASSERT_EQ(talk(s.savePort(), registerRequest("fresh", "pw"), {.from = fresh}).reply, reply::kRegistered);

    std::vector<std::string> addresses;
    for (int a = 0; a < kAddresses; ++a) addresses.push_back("127.0.1." + std::to_string(a + 1));
    std::vector<std::unique_ptr<HeldConnection>> flood;
    for (const auto& address : addresses)
        for (int i = 0; i < kPerAddress; ++i)
            for (int port : {s.savePort(), s.httpPort()}) {
                flood.push_back(std::make_unique<HeldConnection>(port, address.c_str()));
                ASSERT_TRUE(flood.back()->connected());
            }
    // Both pools are full: each question of ours takes the place of one flooding connection.
    const long long full = 2 * kAddresses * kPerAddress;
    bool counted = false;
    for (int i = 0; i < 300 && !counted; ++i) {
        counted = activeConnections(s.httpPort(), fresh) == full;
        if (!counted) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(counted) << activeConnections(s.httpPort(), fresh);

    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const std::string save = "{\"第\":" + std::to_string(round) + "}";
        EXPECT_EQ(talk(s.savePort(), uploadRequest("fresh", "pw", save), {.from = fresh}).reply,
                  reply::kUploaded);
        EXPECT_EQ(downloadedSave(talk(s.savePort(), downloadRequest("fresh", "pw"), {.from = fresh}).reply),
                  save);
        HttpReply time = httpGet(s.httpPort(), "/time", fresh);
        EXPECT_EQ(time.status, 200);
        EXPECT_NE(time.body.find("\"t\":"), std::string::npos) << time.body;
    }
    // Each pool made room by closing flooding connections, and only as many as it needed: the rest of
    // the flood is still open, and no newcomer was turned away.
    const long long evicted = refusals(s.httpPort(), "evicted", fresh);
    EXPECT_GE(evicted, 2);
    EXPECT_LE(evicted, 40);
    EXPECT_GE(activeConnections(s.httpPort(), fresh), full - evicted);
    EXPECT_EQ(refusals(s.httpPort(), "connection_cap", fresh), 0);
}

}  // namespace
