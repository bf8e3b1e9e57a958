// The real idle-services process on free ports, with a temporary SQLite file or a PostgreSQL database
// of its own, driven through the protocol exactly as the game's client speaks it.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "platform/gcc_warnings.h"
#include "service_process.h"
#include "service_runs.h"
#include "services/protocol.h"
#include "services/stand_ins.h"
#include "services/store.h"

namespace {

using namespace std::chrono_literals;
using namespace svctest;
namespace reply = svc::wire::reply;

// The text holds the protocol's own marker words, an escaped quote and a closing brace inside its
// strings, so a server that cut the save at the first marker or counted braces without reading
// strings would return something else.
const std::string kTrickySave =
    R"({"角色":[{"名字":"上传的分割符号尾验证结束","称号":"结束\"}结尾验证"}],"关卡":12,"金币":1000.0})";

// Each test runs once per storage backend, and the parameter is the backend's name. All servers a
// test starts share its dir_ and url_, so a second start() serves the same accounts and saves as
// the first, at the same time or after it.
class ServerTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        // For SQLite url_ stays empty, which args() takes to mean that no storage.url is passed.
        // The check sits in SetUp so that a skip here keeps the test body from running at all.
        if (GetParam() == "postgresql") IDLE_PG_DATABASE_OR_SKIP(url_);
    }

    // Builds the command line in a fixed order: the common test settings, the data directory, the
    // database if there is one, and last what the single test asks for.
    std::vector<std::string> args(const std::vector<std::string>& extra, bool cheap = true) {
        auto a = testSettings(cheap);
        a.insert(a.end(), {"--data-dir", dir_.path()});
        if (!url_.empty()) a.insert(a.end(), {"--set", "storage.url=" + url_});
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }

    std::unique_ptr<ServiceProcess> start(const std::vector<std::string>& extra = {}, bool cheap = true) {
        // runs_ is raised before use, so the logs are log1.txt, log2.txt and so on. Servers
        // running side by side, or one started after another was killed, never write to the same
        // log.
        auto p = std::make_unique<ServiceProcess>(args(extra, cheap),
                                                  dir_.file("log" + std::to_string(++runs_) + ".txt"));
        // This must be an EXPECT: the fatal ASSERT macros return without a value and do not
        // compile in a function that returns one. The test goes on with a server that is not
        // ready, and the log is printed to tell why.
        EXPECT_TRUE(p->ready()) << p->log();
        return p;
    }

    // Opens the same storage the servers use, from inside the test process, so a test can look at
    // stored hashes and kept saves that the protocol does not show.
    std::unique_ptr<svc::StoreConnection> openDb() { return svc::openStore(url_, dir_.path()); }

    TempDir dir_;
    std::string url_;
    int runs_ = 0;
};

// Makes a valid JSON save of exactly the given number of bytes, not characters. In UTF-8 the head
// takes 29 bytes and the tail 2, so saveOfSize(200) gets 169 fill characters. The size must be at
// least 31, because the subtraction is unsigned and would wrap around below that.
std::string saveOfSize(size_t bytes, char fill = 'x') {
    const std::string head = "{\"名字\":\"结束\",\"填充\":\"", tail = "\"}";
    return head + std::string(bytes - head.size() - tail.size(), fill) + tail;
}

// The steps form one session on one server, and each relies on what the earlier ones stored: the
// account comes first, then the saves that replace each other, and the stored hash is looked at
// last.
TEST_P(ServerTest, RegisterLoginUploadDownloadAsTheGameDoes) {
    auto s = start({}, /*cheap=*/false);  // the default password cost
    const int port = s->savePort();
    EXPECT_EQ(talk(port, registerRequest("道友", "口令1")).reply, reply::kRegistered);
    EXPECT_EQ(talk(port, registerRequest("道友", "another")).reply, reply::kNameTaken);
    // The name contains one of the four forbidden words, the one that also ends a request, so it
    // has to be refused before it can become an account.
    EXPECT_EQ(talk(port, registerRequest("游戏结束", "pw")).reply,
              "注册账号不能包含“分割符号”“结束”“头验证”“尾验证”");
    EXPECT_EQ(talk(port, registerRequest("道友2", "")).reply, "注册账号和密码不能为空");

    Exchange login = talk(port, loginRequest("道友", "口令1"));
    EXPECT_EQ(login.reply, "登录登陆成功");
    // The server closes the connection after its answer.
    EXPECT_TRUE(login.closed);
    // Wrong password and unknown account read the same.
    EXPECT_EQ(talk(port, loginRequest("道友", "口令2")).reply, "登录账号或密码错误");
    EXPECT_EQ(talk(port, loginRequest("无名", "口令1")).reply, "登录账号或密码错误");

    // The password is right but nothing has been uploaded yet, which is a different answer from a
    // refused login.
    EXPECT_EQ(talk(port, downloadRequest("道友", "口令1")).reply, reply::kNoSave);
    EXPECT_EQ(talk(port, uploadRequest("道友", "口令1", kTrickySave)).reply, "上传上传成功");
    // This upload carries a different save on purpose: the download that follows would return {}
    // if a wrong password could still replace the stored one.
    EXPECT_EQ(talk(port, uploadRequest("道友", "口令2", "{}")).reply, "上传账号或密码错误");
    EXPECT_EQ(downloadedSave(talk(port, downloadRequest("道友", "口令1")).reply), kTrickySave);
    EXPECT_EQ(talk(port, downloadRequest("道友", "口令2")).reply, "下载账号或密码错误");

    // A request arriving in small pieces, cut inside characters and marker words.
    const std::string second = saveOfSize(3000);
    // The 3000 bytes of the save alone need 429 pieces of 7 bytes. A Chinese character takes three
    // bytes in UTF-8, so the server must collect bytes first and may not judge a piece by itself.
    SendOptions dribble;
    dribble.chunk = 7;
    dribble.pause = 1ms;
    EXPECT_EQ(talk(port, uploadRequest("道友", "口令1", second), dribble).reply, "上传上传成功");

    // The largest save that fits the client's buffer: its download reply is exactly 102,400 bytes and
    // arrives in several pieces.
    const std::string largest = saveOfSize(svc::wire::kMaxSaveBytes);
    EXPECT_EQ(talk(port, uploadRequest("道友", "口令1", largest)).reply, "上传上传成功");
    // Reading at most 1000 bytes at a time means the 102,400 byte reply cannot come in one read,
    // so the full length proves that the pieces were put together.
    SendOptions smallReads;
    smallReads.receiveSize = 1000;
    Exchange big = talk(port, downloadRequest("道友", "口令1"), smallReads);
    EXPECT_EQ(big.reply.size(), svc::wire::kMaxDownloadReply);
    EXPECT_GT(big.pieces, 1);
    EXPECT_EQ(downloadedSave(big.reply), largest);

    // One byte more is refused, and so is a request past the size limit; the stored save stays.
    Exchange over = talk(port, uploadRequest("道友", "口令1", saveOfSize(svc::wire::kMaxSaveBytes + 1)));
    EXPECT_EQ(over.reply, reply::kSaveTooLarge);
    Exchange huge = talk(port, uploadRequest("道友", "口令1", saveOfSize(400000)));
    // Only the operation's prefix and the absence of success are required here, because the exact
    // wording of this refusal is left open.
    EXPECT_TRUE(huge.reply.starts_with("上传")) << huge.reply.substr(0, 60);
    EXPECT_NE(huge.reply, "上传上传成功");
    // Checked after both refusals, so it covers the save that was one byte too long as well as the
    // far larger request.
    EXPECT_EQ(downloadedSave(talk(port, downloadRequest("道友", "口令1")).reply), largest);

    // Only an Argon2id hash of the password is stored, at the default cost.
    auto acc = openDb()->findAccount("道友");
    ASSERT_TRUE(acc);
    // In this format m is the memory in KiB and t the number of passes. The expected figures are
    // those of the default cost, which is why this test starts its server with cheap set to false.
    EXPECT_TRUE(acc->passwordHash.starts_with("$argon2id$v=19$m=19456,t=2,")) << acc->passwordHash;
    EXPECT_EQ(acc->passwordHash.find("口令1"), std::string::npos);
}

TEST_P(ServerTest, BrokenAndSlowRequestsNeverHoldUpOtherClients) {
    // The two limits are set apart on purpose, so that the elapsed times below can tell which one
    // ended a connection: 700 ms without any data, or 1500 ms for the whole request.
    auto s = start({"--set", "limits.request_timeout_ms=1500", "--set", "limits.idle_timeout_ms=700"});
    const int port = s->savePort();
    // The setup uses ASSERT because every later check needs this account and its save. It also
    // comes before any thread is started, so returning early is harmless here.
    ASSERT_EQ(talk(port, registerRequest("good", "pw")).reply, reply::kRegistered);
    const std::string kept = saveOfSize(200);
    ASSERT_EQ(talk(port, uploadRequest("good", "pw", kept)).reply, reply::kUploaded);

    // One misbehaving client: its name for the lookup below, the bytes it sends and how it sends
    // them. Its own thread fills in result, which may be read only after the join.
    struct Bad {
        const char* what;
        std::string bytes;
        SendOptions options;
        Exchange result;
    };
    SendOptions halfClose;
    halfClose.halfClose = true;
    SendOptions drip;
    drip.chunk = 1;
    // A byte every 300 ms stays inside the idle limit of 700 ms, so this client never looks idle
    // and only the 1500 ms request deadline can stop it.
    drip.pause = 300ms;
    SendOptions flood;
    flood.chunk = 65536;
    // The 4,000,000 byte body goes out in 62 pieces, and the client gives up after eight seconds
    // at the latest, so the test ends even if the server went on reading.
    flood.timeout = 8s;
    // The truncated entry stops in the middle of a marker and then closes its sending side, so the
    // server learns that no more will come. The broken save is well framed but has a trailing
    // comma, which JSON does not allow.
    std::vector<Bad> bad = {
        {"malformed",
         "上传good上传的分割符号pw上传的分割符号头验证XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
         {},
         {}},
        {"broken save", uploadRequest("good", "pw", "{\"a\":1,}"), {}, {}},
        {"truncated", "登录good登录的分割", halfClose, {}},
        {"oversized", "登录good登录的分割符号" + std::string(6000, 'p') + "结束", {}, {}},
        {"slow drip", loginRequest("good", "pw"), drip, {}},
        // Never ends: an upload whose save is an endless string.
        {"never ending",
         "上传good上传的分割符号pw上传的分割符号头验证上传的分割符号{\"a\":\"" + std::string(4000000, 'z'),
         flood,
         {}},
        {"not this protocol", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", {}, {}},
        {"silent", "", {}, {}},
    };
    std::vector<std::thread> threads;
    // The threads keep references into bad, so the vector must not grow or shrink from here until
    // they are joined. Each thread writes only its own element and needs no lock.
    for (auto& b : bad) threads.emplace_back([&b, port] { b.result = talk(port, b.bytes, b.options); });

    // Meanwhile a well-behaved client keeps being served promptly.
    int served = 0;
    // The loop lasts 2500 ms, longer than the 1500 ms deadline, so the good client is measured
    // both while the bad connections are open and while the server is ending the slow ones.
    const auto end = std::chrono::steady_clock::now() + 2500ms;
    while (std::chrono::steady_clock::now() < end) {
        Exchange l = talk(port, loginRequest("good", "pw"));
        EXPECT_EQ(l.reply, reply::kLoggedIn);
        EXPECT_LT(l.elapsed, 1000ms);
        Exchange d = talk(port, downloadRequest("good", "pw"));
        // The comparison is wrapped in EXPECT_TRUE so that a failure prints the first 80 bytes of
        // the reply and not two whole saves.
        EXPECT_TRUE(downloadedSave(d.reply) == kept) << d.reply.substr(0, 80);
        EXPECT_LT(d.elapsed, 1000ms);
        ++served;
    }
    for (auto& t : threads) t.join();
    // The time limits above hold for single requests; this one makes sure that enough rounds took
    // place for them to mean something.
    EXPECT_GT(served, 5);

    auto find = [&](const char* what) -> const Exchange& {
        for (auto& b : bad)
            if (std::string(b.what) == what) return b.result;
        // A misspelled name throws and fails the test, where returning some default result could
        // let a check pass by accident.
        throw std::logic_error(what);
    };
    EXPECT_EQ(find("malformed").reply, "上传请求格式错误");
    EXPECT_EQ(find("broken save").reply, "上传请求格式错误");
    EXPECT_EQ(find("truncated").reply, "登录请求不完整");
    EXPECT_EQ(find("oversized").reply, "登录请求过长");
    // These clients never complete a request that the server can recognise, so they are closed
    // without a word.
    for (const char* quiet : {"slow drip", "not this protocol", "silent"}) {
        SCOPED_TRACE(quiet);
        EXPECT_TRUE(find(quiet).closed);
        EXPECT_EQ(find(quiet).reply, "");
    }
    EXPECT_LT(find("slow drip").elapsed, 2500ms);  // the request deadline, not the client, ended it
    EXPECT_LT(find("silent").elapsed, 1500ms);     // the idle timeout
    const Exchange& endless = find("never ending");
    EXPECT_TRUE(endless.closed);
    // Both outcomes are accepted because closing a TCP connection with unread data can reset it,
    // and the reset may destroy a refusal that was already on its way to the client.
    EXPECT_TRUE(endless.reply.empty() || endless.reply == reply::kSaveTooLarge) << endless.reply;
    // Nothing broken reached the store.
    EXPECT_EQ(downloadedSave(talk(port, downloadRequest("good", "pw")).reply), kept);
    // The download shows only the current save, while the list also holds older kept ones. A
    // single entry proves that none of the bad uploads was stored even for a moment.
    EXPECT_EQ(openDb()->listSaves(openDb()->findAccount("good")->id).size(), 1u);
}

// The save of upload `seq` by account `k`: distinct, and with marker words inside.
std::string numberedSave(int k, int seq) {
    // The length changes with seq and the fill letter with k, so a save mixed from two uploads
    // cannot pass for either. For k = 2 and seq = 82 the fill is 1000 + 3034 % 3000 = 1034 times
    // the letter c.
    return "{\"账号\":" + std::to_string(k) + ",\"序号\":" + std::to_string(seq) +
           ",\"名字\":\"上传的分割符号尾验证结束\",\"填充\":\"" +
           std::string(size_t(1000 + (seq * 37) % 3000), char('a' + k)) + "\"}";
}

// One figure of /metrics, or -1 when it is missing.
long long metric(int httpPort, const std::string& series) {
    // Asks from an address that no test client uses, so reading a figure does not use up a
    // client's allowance and is not caught by its lock.
    const std::string body = httpGet(httpPort, "/metrics", "127.0.0.250").body;
    // The line break in front and the space behind make the match a whole series name at the start
    // of a line, not part of a longer name or of a comment line.
    const size_t at = body.find("\n" + series + " ");
    if (at == std::string::npos) return -1;
    // The 2 skips the line break and the space around the name. stoll stops at the first character
    // that is no digit, so the rest of the body does no harm.
    return std::stoll(body.substr(at + series.size() + 2));
}

SendOptions fromAddress(const char* address) {
    SendOptions o;
    o.from = address;
    return o;
}

// A wait long enough that no test outlasts it: an account at its limit stays there.
const std::vector<std::string> kLongDelays = {"--set", "security.account_delay_seconds=600"};

TEST_P(ServerTest, RepeatedFailuresSlowTheAccountThenLockTheAddress) {
    auto s = start(kLongDelays);
    const int port = s->savePort();
    for (const char* name : {"victim", "bystander", "newcomer"})
        ASSERT_EQ(talk(port, registerRequest(name, "right")).reply, reply::kRegistered);
    // Five wrong passwords bring the account to its limit and the address halfway to its own limit
    // of ten.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(talk(port, loginRequest("victim", "guess" + std::to_string(i))).reply, "登录账号或密码错误")
            << i;
    // The next try must wait: even the right password is refused now, on every operation.
    EXPECT_EQ(talk(port, loginRequest("victim", "right")).reply, reply::lockedOut(svc::wire::Op::Login));
    EXPECT_EQ(talk(port, downloadRequest("victim", "right")).reply,
              reply::lockedOut(svc::wire::Op::Download));
    EXPECT_EQ(talk(port, uploadRequest("victim", "right", "{}")).reply,
              reply::lockedOut(svc::wire::Op::Upload));
    // Other accounts from the same address still work, until the address has failed ten times.
    EXPECT_EQ(talk(port, loginRequest("bystander", "right")).reply, reply::kLoggedIn);
    // Every guess uses a new name, so no account reaches five and only the address adds up, 5 + 5
    // = 10. All five are still evaluated, which shows that the three refusals above did not count
    // as failures of the address.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(talk(port, loginRequest("ghost" + std::to_string(i), "x")).reply, "登录账号或密码错误");
    // This account has no failure of its own and the password is right, so the refusal can come
    // only from the address.
    EXPECT_EQ(talk(port, loginRequest("newcomer", "right")).reply, reply::lockedOut(svc::wire::Op::Login));
    // An account that logged in from here before is not locked out by the others' failures.
    EXPECT_EQ(talk(port, loginRequest("bystander", "right")).reply, reply::kLoggedIn);
    EXPECT_NE(s->log().find("locked after repeated failures"), std::string::npos);
    // The four are the login, download and upload of the victim and the login of the newcomer. The
    // ten wrong ones are five guesses at the victim and five at unknown names.
    EXPECT_EQ(metric(s->httpPort(), "idle_refusals_total{kind=\"locked\"}"), 4);
    EXPECT_EQ(metric(s->httpPort(), "idle_refusals_total{kind=\"wrong_credentials\"}"), 10);
}

TEST_P(ServerTest, ABurstOfWrongLoginsIsEvaluatedOnlyUpToTheLimit) {
    auto s = start(kLongDelays);
    const int port = s->savePort();
    ASSERT_EQ(talk(port, registerRequest("victim", "right")).reply, reply::kRegistered);
    // 200 guesses at once from eight addresses (under the connection cap of each), the right one among
    // them from an address of its own: a right password that wins the race makes its address a known
    // device with an allowance of its own, so guesses sharing that address would get more than five
    // whenever it came early.
    constexpr int kGuesses = 200, kRight = 120;
    // Taking i modulo 8 gives each address 25 guesses, except the first, which gets 24 because
    // number 120, the right password, goes out from elsewhere.
    const std::array<const char*, 8> from = {"127.0.0.10", "127.0.0.11", "127.0.0.12", "127.0.0.13",
                                             "127.0.0.14", "127.0.0.15", "127.0.0.16", "127.0.0.17"};
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<std::string> replies(kGuesses);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kGuesses; ++i)
        threads.emplace_back([&, i] {
            // Every thread counts itself in and then spins until all 200 are there, so the
            // requests go out together. Without this the first ones could be finished before the
            // last thread exists, and there would be no race to test.
            ++ready;
            while (ready < kGuesses) std::this_thread::yield();
            replies[size_t(i)] =
                talk(port, loginRequest("victim", i == kRight ? "right" : "guess" + std::to_string(i)),
                     fromAddress(i == kRight ? "127.0.0.18" : from[size_t(i) % from.size()]))
                    .reply;
        });
    for (auto& t : threads) t.join();
    int wrong = 0, locked = 0;
    for (int i = 0; i < kGuesses; ++i) {
        if (replies[size_t(i)] == "登录账号或密码错误") ++wrong;
        if (replies[size_t(i)] == reply::lockedOut(svc::wire::Op::Login)) ++locked;
    }
    // With five wrong replies and the right password refused, 195 replies must say locked and the
    // server must have checked 5 passwords. If the right one got in, it is 194 locked and 6
    // checked.
    const bool rightIn = replies[kRight] == reply::kLoggedIn;
    EXPECT_LE(wrong, 5) << "the right password " << (rightIn ? "got in" : "was refused");
    // Every reply must be one of the three kinds, so a dropped connection or any other refusal
    // shows up as a sum below 200.
    EXPECT_EQ(wrong + locked + int(rightIn), kGuesses);
    // Every password checked is one of those five, or the right one when it came early enough.
    EXPECT_EQ(metric(s->httpPort(), "idle_password_checks_total"), wrong + int(rightIn));
    // A right password admitted while the guesses were under way gave its held failure back, so the
    // account may still have a guess in hand: that many more are evaluated, then the limit holds.
    for (int i = wrong; i < 5; ++i)
        EXPECT_EQ(
            talk(port, loginRequest("victim", "late" + std::to_string(i)), fromAddress("127.0.0.3")).reply,
            "登录账号或密码错误")
            << i;
    // Past the limit the right password gets nowhere either.
    EXPECT_EQ(talk(port, loginRequest("victim", "right"), fromAddress("127.0.0.2")).reply,
              reply::lockedOut(svc::wire::Op::Login));
}

TEST_P(ServerTest, AVictimLogsInFromItsOwnAddressWhileAnAttackerHammersIt) {
    auto s = start(kLongDelays);
    const int port = s->savePort();
    const SendOptions home = fromAddress("127.0.0.5"), attacker = fromAddress("127.0.0.9");
    ASSERT_EQ(talk(port, registerRequest("victim", "right"), home).reply, reply::kRegistered);
    // This success makes the home address a known device of the account before the attack begins.
    // Without it the logins from home below would be locked out with the rest.
    ASSERT_EQ(talk(port, loginRequest("victim", "right"), home).reply, reply::kLoggedIn);

    std::atomic<bool> stop{false};
    std::atomic<int> tries{0};
    // Each round makes one guess at the victim and one at a fresh name, so the attacker runs into
    // the limit of the account as well as that of its address. The test waits for 20 rounds, well
    // past both.
    std::thread hammer([&] {
        while (!stop) {
            talk(port, loginRequest("victim", "guess" + std::to_string(tries)), attacker);
            talk(port, loginRequest("other" + std::to_string(tries), "guess"), attacker);
            ++tries;
        }
    });
    while (tries < 20) std::this_thread::sleep_for(5ms);
    // Three requests a round make the 15 password checks in the last bound, next to the attacker's
    // ten and the one login above. Only EXPECT is used while hammer runs: a fatal ASSERT would
    // return and destroy a running thread, which ends the whole process.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(talk(port, loginRequest("victim", "right"), home).reply, reply::kLoggedIn);
        EXPECT_EQ(talk(port, uploadRequest("victim", "right", numberedSave(0, i)), home).reply,
                  reply::kUploaded);
        EXPECT_EQ(downloadedSave(talk(port, downloadRequest("victim", "right"), home).reply),
                  numberedSave(0, i));
    }
    stop = true;
    hammer.join();
    // The attacker's address is locked, and a device the account never used waits its turn.
    EXPECT_EQ(talk(port, loginRequest("victim", "right"), attacker).reply,
              reply::lockedOut(svc::wire::Op::Login));
    EXPECT_EQ(talk(port, loginRequest("victim", "right"), fromAddress("127.0.0.6")).reply,
              reply::lockedOut(svc::wire::Op::Login));
    // Of all the attacker's guesses, only the first few were ever checked.
    EXPECT_LE(metric(s->httpPort(), "idle_password_checks_total"), 10 + 1 + 5 * 3);
}

TEST_P(ServerTest, AKilledServerKeepsEveryAcknowledgedUpload) {
    constexpr int kAccounts = 4;
    auto s = start();
    const int port = s->savePort();
    for (int k = 0; k < kAccounts; ++k)
        ASSERT_EQ(talk(port, registerRequest("k" + std::to_string(k), "pw")).reply, reply::kRegistered);

    // The writers note how far each account got. inFlight is set before an upload is sent and
    // acked after its answer, so when the server dies inFlight equals acked or is one ahead.
    std::atomic<int> acked[kAccounts] = {}, inFlight[kAccounts] = {}, total{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int k = 0; k < kAccounts; ++k)
        writers.emplace_back([&, k] {
            for (int seq = 1; !stop; ++seq) {
                // This has to happen before the request goes out. Otherwise an upload that was
                // stored but never answered would look like a save nobody sent.
                inFlight[k] = seq;
                // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
                IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
                Exchange e = talk(port, uploadRequest("k" + std::to_string(k), "pw", numberedSave(k, seq)));
                IDLE_GCC_FALSE_WARNING_END
                if (e.reply != reply::kUploaded) return;  // the server is gone
                acked[k] = seq;
                ++total;
            }
        });
    // The server is killed in the middle of the work once 60 uploads are acknowledged, or after
    // ten seconds on a slow machine. In that case the check for at least 20 below decides whether
    // the run was worth anything.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (total < 60 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    // SIGKILL cannot be caught, so the server gets no chance to flush or close anything, and what
    // survives must already have been stored when the upload was acknowledged.
    s->kill(SIGKILL);
    s->wait();
    stop = true;
    // The join comes before the ASSERT and before the counters are read: the figures are final by
    // then, and an early return can no longer destroy a running thread.
    for (auto& w : writers) w.join();
    ASSERT_GE(total.load(), 20);

    // Starts on the same storage, so this server has to recover whatever the killed one left
    // behind.
    auto again = start();
    auto db = openDb();
    for (int k = 0; k < kAccounts; ++k) {
        SCOPED_TRACE("account " + std::to_string(k));
        const int a = acked[k], f = inFlight[k];
        ASSERT_GT(a, 0);
        // The download is the last acknowledged upload, or the one in flight when the server died.
        auto got =
            downloadedSave(talk(again->savePort(), downloadRequest("k" + std::to_string(k), "pw")).reply);
        ASSERT_TRUE(got);
        // With 14 acknowledged and 15 in flight, either may be the current save, because the
        // server can die after storing number 15 and before answering. Anything else fails the
        // next two checks.
        const int newest = *got == numberedSave(k, a) ? a : f;
        EXPECT_EQ(*got, numberedSave(k, newest));
        EXPECT_TRUE(newest == a || (newest == f && f == a + 1));
        // The kept uploads are the newest five, byte for byte, every acknowledged one among them.
        auto kept = db->listSaves(db->findAccount("k" + std::to_string(k))->id);
        // The list runs from newest to oldest. With newest = 15 it must hold 15, 14, 13, 12 and
        // 11, and with newest = 3 only the three that exist.
        ASSERT_EQ(kept.size(), size_t(std::min(newest, 5)));
        for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].body, numberedSave(k, newest - int(i)));
    }
}

TEST_P(ServerTest, TwoInstancesServeOneDatabase) {
    auto a = start();
    auto b = start();
    EXPECT_EQ(talk(a->savePort(), registerRequest("shared", "pw")).reply, reply::kRegistered);
    EXPECT_EQ(talk(b->savePort(), registerRequest("shared", "pw")).reply, reply::kNameTaken);
    EXPECT_EQ(talk(b->savePort(), uploadRequest("shared", "pw", kTrickySave)).reply, reply::kUploaded);
    EXPECT_EQ(downloadedSave(talk(a->savePort(), downloadRequest("shared", "pw")).reply), kTrickySave);
    // Both write at once.
    std::thread t([&] {
        // The instances write under different account numbers, 0 here and 1 below, so the fill
        // letter tells which of them a save came from.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(talk(a->savePort(), uploadRequest("shared", "pw", numberedSave(0, i))).reply,
                      reply::kUploaded);
    });
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(talk(b->savePort(), uploadRequest("shared", "pw", numberedSave(1, i))).reply,
                  reply::kUploaded);
    t.join();
    auto last = downloadedSave(talk(b->savePort(), downloadRequest("shared", "pw")).reply);
    // Each side sends its uploads one after another, so whichever came last overall is the final
    // one of its side, number 19. An older number would mean that a later write was lost or
    // overtaken.
    EXPECT_TRUE(last == numberedSave(0, 19) || last == numberedSave(1, 19));
}

TEST_P(ServerTest, InstancesSharingPostgresqlShareTheLoginCounters) {
    if (GetParam() != "postgresql") GTEST_SKIP() << "instances on SQLite keep their counters in memory";
    auto a = start(kLongDelays);
    auto b = start(kLongDelays);
    const SendOptions home = fromAddress("127.0.0.5");
    ASSERT_EQ(talk(a->savePort(), registerRequest("victim", "right")).reply, reply::kRegistered);
    ASSERT_EQ(talk(a->savePort(), loginRequest("victim", "right"), home).reply, reply::kLoggedIn);
    // Odd guesses go to the first instance and even ones to the second, which makes two and three.
    // Neither has seen five by itself, so the lock that follows must come from a shared count.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(talk(i % 2 ? a->savePort() : b->savePort(), loginRequest("victim", "guess")).reply,
                  "登录账号或密码错误");
    // The second instance gives no second allowance, to the account or to the address.
    for (auto* s : {a.get(), b.get()})
        EXPECT_EQ(talk(s->savePort(), loginRequest("victim", "right")).reply,
                  reply::lockedOut(svc::wire::Op::Login));
    // The replies do not matter here. These five failures at the second instance bring the shared
    // address to ten, and the first instance must then refuse a name it has never heard of.
    for (int i = 0; i < 5; ++i) talk(b->savePort(), loginRequest("ghost" + std::to_string(i), "x"));
    EXPECT_EQ(talk(a->savePort(), loginRequest("ghost9", "x")).reply, reply::lockedOut(svc::wire::Op::Login));
    // The device known to one instance is known to the other.
    EXPECT_EQ(talk(b->savePort(), loginRequest("victim", "right"), home).reply, reply::kLoggedIn);
    // One check for the first login from home, ten for the wrong guesses and one for the last
    // login. The guesses at unknown names are counted too, while locked requests and the
    // registration are not.
    EXPECT_EQ(metric(a->httpPort(), "idle_password_checks_total") +
                  metric(b->httpPort(), "idle_password_checks_total"),
              1 + 10 + 1);
}

TEST_P(ServerTest, InstancesSharingPostgresqlShareTheRequestRate) {
    if (GetParam() != "postgresql") GTEST_SKIP() << "instances on SQLite count requests in memory";
    const std::vector<std::string> rate = {"--set", "limits.requests_per_minute=3"};
    auto a = start(rate);
    auto b = start(rate);
    const std::string wrong = "登录账号或密码错误", tooFrequent = "登录请求过于频繁，请稍后再试";
    EXPECT_EQ(talk(a->savePort(), loginRequest("x", "y")).reply, wrong);
    EXPECT_EQ(talk(b->savePort(), loginRequest("x", "y")).reply, wrong);
    EXPECT_EQ(talk(a->savePort(), loginRequest("x", "y")).reply, wrong);
    // This is only the second request the instance has seen, but the fourth from the address, so a
    // count kept per process would let it through.
    EXPECT_EQ(talk(b->savePort(), loginRequest("x", "y")).reply, tooFrequent);
    EXPECT_EQ(talk(a->savePort(), loginRequest("x", "y")).reply, tooFrequent);
    // The same name from another address is served, so the rate belongs to the address. The
    // account has failed three times so far, which is still below its own limit of five.
    EXPECT_EQ(talk(b->savePort(), loginRequest("x", "y"), fromAddress("127.0.0.2")).reply, wrong);
}

// The names serve both as the parameter that SetUp compares and as the ending of the test names,
// so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, ServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

using Services = ServiceRuns;

TEST_F(Services, TimeEndpointAnswersWhereTheGameLooks) {
    auto s = start({"--set", "time.fixed=2026-01-01T08:00:00", "--set", "time.offset_seconds=28800"});
    HttpReply r = httpGet(s->httpPort(), "/time");
    EXPECT_EQ(r.status, 200);
    // The position is fixed to the byte: any change in the length of what stands before this key
    // breaks the check, even if the JSON stays valid.
    EXPECT_EQ(r.body.find("{\"t\":\""), 75u) << r.body;
    // 2026-01-01 08:00 in UTC+8 is 00:00 UTC; eight hours later.
    EXPECT_TRUE(r.body.ends_with("{\"t\":\"" + std::to_string(1767225600000 + 28800000) + "\"}}")) << r.body;

    auto live = start();
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::smatch m;
    std::string body = httpGet(live->httpPort(), "/time").body;
    ASSERT_TRUE(std::regex_search(body, m, std::regex(R"re(\{"t":"(\d+)"\}\}$)re")));
    // Without a fixed time the answer follows the system clock in milliseconds since 1970. The
    // five seconds leave room for the request itself, as now was read before it was sent.
    EXPECT_NEAR(double(std::stoll(m[1])), double(now), 5000.0);
}

TEST_F(Services, LoginAndPlayTimeStandIns) {
    auto s =
        start({"--set", "playtime.rule=list", "--set",
               "playtime.deny_users=[\"" + svc::LoginStandIn::unionId("idle-game-local", "child") + "\"]"});
    const int port = s->httpPort();
    HttpReply login = httpGet(port, "/login?client_id=idle-game-local");
    EXPECT_EQ(login.status, 200);
    // The match only points into the string it searched, so login.body must stay unchanged until
    // m[1] has been copied out for the next request.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(login.body, m, std::regex(R"re("access_token":"([0-9a-f]+)")re")))
        << login.body;
    HttpReply profile = httpGet(port, "/profile?access_token=" + std::string(m[1]));
    EXPECT_EQ(profile.status, 200);
    // The login named no user, and the profile must then belong to the user called guest.
    const std::string guest = svc::LoginStandIn::unionId("idle-game-local", "guest");
    EXPECT_NE(profile.body.find("\"unionid\":\"" + guest + "\""), std::string::npos) << profile.body;

    EXPECT_EQ(httpGet(port, "/login?client_id=stranger").status, 400);
    EXPECT_EQ(httpGet(port, "/profile?access_token=nope").status, 401);

    // The verdict is in the code of the body and not in the HTTP status, which is 200 both for the
    // listed user and for the one who may play.
    struct Case {
        std::string user;
        int code;
    } cases[] = {{guest, 500}, {svc::LoginStandIn::unionId("idle-game-local", "child"), 1030}};
    for (auto& c : cases) {
        HttpReply r = httpGet(port, "/playtime?client_id=idle-game-local&user_id=" + c.user);
        EXPECT_EQ(r.status, 200);
        EXPECT_NE(r.body.find("\"code\":" + std::to_string(c.code)), std::string::npos) << r.body;
    }
    EXPECT_EQ(httpGet(port, "/playtime?client_id=idle-game-local").status, 400);

    auto failing = start({"--set", "login.mode=fail", "--set", "playtime.rule=deny"});
    EXPECT_EQ(httpGet(failing->httpPort(), "/login?client_id=idle-game-local").status, 401);
    EXPECT_NE(httpGet(failing->httpPort(), "/playtime?client_id=idle-game-local&user_id=u")
                  .body.find("\"code\":1030"),
              std::string::npos);

    auto anonymous = start({"--set", "login.mode=no_unionid"});
    // Replacing login invalidates the earlier match, so the search is done again before m is used.
    login = httpGet(anonymous->httpPort(), "/login?client_id=idle-game-local&user=x");
    ASSERT_TRUE(std::regex_search(login.body, m, std::regex(R"re("access_token":"([0-9a-f]+)")re")));
    profile = httpGet(anonymous->httpPort(), "/profile?access_token=" + std::string(m[1]));
    EXPECT_EQ(profile.status, 200);
    // In this mode login and profile both succeed, and only the one field is left out.
    EXPECT_EQ(profile.body.find("unionid"), std::string::npos) << profile.body;
}

TEST_F(Services, HealthMetricsAndHttpRefusals) {
    auto s = start();
    const int http = s->httpPort();
    EXPECT_EQ(httpGet(http, "/healthz").body, "ok\n");
    talk(s->savePort(), registerRequest("m", "pw"));
    talk(s->savePort(), loginRequest("m", "pw"));
    // A failed login counts as a request as well as a failure, hence two requests and one failure
    // for login in the lines below. Both also appear in the latency figures, where the +Inf bucket
    // equals the count.
    talk(s->savePort(), loginRequest("m", "bad"));
    HttpReply metrics = httpGet(http, "/metrics");
    EXPECT_EQ(metrics.status, 200);
    for (const char* line :
         {"idle_save_requests_total{op=\"login\"} 2", "idle_save_failures_total{op=\"login\"} 1",
          "idle_save_requests_total{op=\"register\"} 1", "idle_save_latency_seconds_count{op=\"login\"} 2",
          "idle_http_requests_total{route=\"healthz\"} 1",
          "idle_save_latency_seconds_bucket{op=\"login\",le=\"+Inf\"} 2"})
        EXPECT_NE(metrics.body.find(line), std::string::npos) << line;

    EXPECT_EQ(httpGet(http, "/nothing-here").status, 404);
    Exchange post =
        talk(http, "POST /time HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(post.reply.starts_with("HTTP/1.1 405")) << post.reply;
    Exchange junk = talk(http, "BLAH\r\n\r\n");
    EXPECT_TRUE(junk.reply.starts_with("HTTP/1.1 400")) << junk.reply;
    // The single header of 20,000 bytes is what goes over the limit; the request is otherwise a
    // plain one.
    Exchange fat = talk(http, "GET /time HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n");
    EXPECT_TRUE(fat.reply.starts_with("HTTP/1.1 413")) << fat.reply.substr(0, 40);
    Exchange head = talk(http, "HEAD /time HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(head.reply.starts_with("HTTP/1.1 200")) << head.reply;
    // The reply must end with the blank line after the headers, since an answer to HEAD carries no
    // body.
    EXPECT_TRUE(head.reply.ends_with("\r\n\r\n"));
}

TEST_F(Services, RequestRatesArePerAddress) {
    auto s = start({"--set", "limits.requests_per_minute=3", "--set", "limits.http_requests_per_minute=2"});
    // Rejected logins use up the request rate too. Three of them stay below the five that would
    // lock the account, so the next refusal can come only from the rate.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(talk(s->savePort(), loginRequest("x", "y")).reply, "登录账号或密码错误");
    EXPECT_EQ(talk(s->savePort(), loginRequest("x", "y")).reply, "登录请求过于频繁，请稍后再试");
    SendOptions other;
    other.from = "127.0.0.2";  // another address has its own allowance
    EXPECT_EQ(talk(s->savePort(), loginRequest("x", "y"), other).reply, "登录账号或密码错误");
    EXPECT_EQ(httpGet(s->httpPort(), "/time").status, 200);
    EXPECT_EQ(httpGet(s->httpPort(), "/time").status, 200);
    // The address has already sent four save requests, yet two HTTP requests were answered before
    // this one, so the two rates are counted apart.
    EXPECT_EQ(httpGet(s->httpPort(), "/time").status, 429);
    EXPECT_EQ(httpGet(s->httpPort(), "/time", "127.0.0.2").status, 200);
}

TEST_F(Services, ConnectionsAreCappedPerAddress) {
    auto s = start({"--set", "limits.max_connections_per_address=2"});
    // Open connections as the server counts them, asked from an address of its own.
    auto activeIs = [&](int n) {
        // The request that reads the figure is an open connection itself, so waiting for n = 2
        // means looking for 3. The line break at the end keeps 3 from matching 30.
        const std::string want = "idle_connections_active " + std::to_string(n + 1) + "\n";  // with this one
        // The server notices new and closed connections a little later than the client, so the
        // figure is polled, 200 times with pauses of 10 ms or about two seconds, before giving up.
        for (int i = 0; i < 200; ++i) {
            if (httpGet(s->httpPort(), "/metrics", "127.0.0.3").body.find(want) != std::string::npos)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };
    {
        HeldConnection a(s->savePort()), b(s->savePort());
        ASSERT_TRUE(a.connected() && b.connected());
        // A client can be connected before the server has counted it. Without this wait the third
        // connection could come too early and be let in.
        ASSERT_TRUE(activeIs(2));
        // A third from the same address is closed at once, unanswered; another address is served.
        Exchange third = talk(s->savePort(), loginRequest("x", "y"));
        EXPECT_TRUE(third.closed);
        EXPECT_EQ(third.reply, "");
        SendOptions other;
        other.from = "127.0.0.2";
        EXPECT_EQ(talk(s->savePort(), loginRequest("x", "y"), other).reply, "登录账号或密码错误");
    }
    // The held connections end with the block above, and the address gets its places back only
    // when the server has noticed.
    ASSERT_TRUE(activeIs(0));
    EXPECT_EQ(talk(s->savePort(), loginRequest("x", "y")).reply, "登录账号或密码错误");
}

TEST_F(Services, StopsCleanlyOnSigtermAndLogsNoSecret) {
    auto s = start();
    // Only the ASCII part of the password is searched for in the log, so it would be found even if
    // the log wrote the Chinese characters in some escaped form.
    const std::string password = "口令Secret42", marker = "SAVE-CONTENT-7f3a";
    talk(s->savePort(), registerRequest("quiet", password));
    talk(s->savePort(), loginRequest("quiet", password));
    talk(s->savePort(), uploadRequest("quiet", password, "{\"m\":\"" + marker + "\"}"));
    talk(s->savePort(), downloadRequest("quiet", password));
    // The wrong password contains the right one, so the same search also covers what is logged for
    // a failed login.
    talk(s->savePort(), loginRequest("quiet", password + "x"));
    s->kill(SIGTERM);
    EXPECT_EQ(s->wait(5s), 0);
    // The log is read after the process has ended, so it includes everything written during
    // shutdown.
    const std::string log = s->log();
    EXPECT_NE(log.find("stopped"), std::string::npos) << log;
    EXPECT_EQ(log.find("Secret42"), std::string::npos) << log;
    EXPECT_EQ(log.find(marker), std::string::npos) << log;
}

}  // namespace
