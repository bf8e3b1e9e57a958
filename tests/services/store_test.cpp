// Storage on both back ends: accounts, the five kept uploads, the current one, group commits, and the
// admin command that lists and restores uploads.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/gcc_warnings.h"
#include "service_process.h"
#include "services/admin.h"
#include "services/request_rate.h"
#include "services/store.h"
#include "services/store_service.h"

namespace {

using svctest::PgCluster;
using svctest::TempDir;

class StoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (GetParam() == "postgresql") IDLE_PG_DATABASE_OR_SKIP(url_);
    }
    std::unique_ptr<svc::StoreConnection> open() { return svc::openStore(url_, dir_.path()); }
    svc::ServicesConfig config() {
        svc::ServicesConfig c;
        c.storageUrl = url_;
        return c;
    }

    TempDir dir_;
    std::string url_;
};

std::string save(int n) {
    return "{\"关卡\":" + std::to_string(n) + ",\"名字\":\"结束\\\"上传的分割符号尾验证结束\"}";
}

TEST_P(StoreTest, KeepsTheNewestFiveUploadsAndServesTheCurrentOne) {
    auto db = open();
    EXPECT_TRUE(db->insertAccount("道友", "$hash", 1));
    EXPECT_FALSE(db->insertAccount("道友", "$other", 2));  // taken: nothing changes
    auto acc = db->findAccount("道友");
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->passwordHash, "$hash");
    EXPECT_FALSE(db->findAccount("道友 "));
    EXPECT_FALSE(db->findAccount("' OR '1'='1"));
    EXPECT_FALSE(db->currentSave(acc->id));

    for (int i = 1; i <= 7; ++i) {
        db->begin();
        db->addSave(acc->id, save(i), 1000 * i);
        db->commit();
    }
    EXPECT_EQ(db->currentSave(acc->id), save(7));
    auto list = db->listSaves(acc->id);
    ASSERT_EQ(list.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list[size_t(i)].body, save(7 - i));
    EXPECT_TRUE(list[0].current);
    EXPECT_FALSE(list[1].current);

    // A rolled-back upload leaves no trace.
    db->begin();
    db->addSave(acc->id, save(99), 99);
    db->rollback();
    EXPECT_EQ(db->currentSave(acc->id), save(7));
    EXPECT_EQ(db->listSaves(acc->id).size(), 5u);

    // Bytes come back exactly, whatever they are.
    std::string odd = "{\"a\":\"\x01\x1f\xe9\x81\x93\xf0\x9f\x98\x80\"}";
    db->begin();
    db->addSave(acc->id, odd, 8000);
    db->commit();
    EXPECT_EQ(db->currentSave(acc->id), odd);
}

TEST_P(StoreTest, AdminListsAndRestoresAnEarlierUpload) {
    {
        auto db = open();
        db->insertAccount("道友", "$hash", 1);
        auto acc = db->findAccount("道友");
        for (int i = 1; i <= 3; ++i) {
            db->begin();
            db->addSave(acc->id, save(i * 10), 1767225600000 + i * 60000);  // 2026-01-01 08:01 UTC+8 ...
            db->commit();
        }
    }
    std::ostringstream out, err;
    EXPECT_EQ(svc::runAdmin({"list", "道友"}, config(), dir_.path(), out, err), 0) << err.str();
    EXPECT_EQ(out.str(),
              "uploads of account '道友', newest first (UTC+8):\n"
              "  1  2026-01-01 08:03:00  " +
                  std::to_string(save(30).size()) +
                  " bytes  stage 30  (downloaded now)\n"
                  "  2  2026-01-01 08:02:00  " +
                  std::to_string(save(20).size()) +
                  " bytes  stage 20\n"
                  "  3  2026-01-01 08:01:00  " +
                  std::to_string(save(10).size()) + " bytes  stage 10\n");

    out.str("");
    EXPECT_EQ(svc::runAdmin({"restore", "道友", "3"}, config(), dir_.path(), out, err), 0) << err.str();
    EXPECT_NE(out.str().find("now downloads upload 3 of 2026-01-01 08:01:00"), std::string::npos)
        << out.str();
    auto db = open();
    EXPECT_EQ(db->currentSave(db->findAccount("道友")->id), save(10));
    EXPECT_EQ(db->listSaves(db->findAccount("道友")->id).size(), 3u);  // nothing lost by restoring

    struct Bad {
        std::vector<std::string> args;
        int status;
        const char* message;
    } bad[] = {
        {{"restore", "道友", "4"}, 1, "has 3 uploads, no upload 4"},
        {{"restore", "道友", "0"}, 2, "N must be a number from 1 to 5"},
        {{"restore", "道友", "x"}, 2, "N must be a number"},
        {{"list", "nobody"}, 1, "no account named 'nobody'"},
        {{"list"}, 2, "usage:"},
        {{"drop", "道友"}, 2, "usage:"},
    };
    for (const Bad& b : bad) {
        std::ostringstream o, e;
        EXPECT_EQ(svc::runAdmin(b.args, config(), dir_.path(), o, e), b.status);
        EXPECT_NE(e.str().find(b.message), std::string::npos) << e.str();
    }
    EXPECT_EQ(db->currentSave(db->findAccount("道友")->id), save(10));
}

TEST_P(StoreTest, ConcurrentWritesShareCommitsAndAllArriveAfterTheirCommit) {
    svc::Store store([this] { return open(); }, 2, [](const std::string& line) { ADD_FAILURE() << line; });
    std::string error;
    ASSERT_TRUE(store.start(error)) << error;
    std::mutex m;
    std::condition_variable cv;
    int pending = 0;
    std::vector<int64_t> ids;
    for (int i = 0; i < 20; ++i) {
        std::lock_guard lock(m);
        ++pending;
        // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
        IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
        ASSERT_TRUE(store.createAccount("a" + std::to_string(i), "$h", [&](bool ok, bool created) {
            EXPECT_TRUE(ok && created);
            std::lock_guard l(m);
            --pending;
            cv.notify_all();
        }));
        IDLE_GCC_FALSE_WARNING_END
    }
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return pending == 0; });
    }
    auto db = open();
    // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
    IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
    for (int i = 0; i < 20; ++i) ids.push_back(db->findAccount("a" + std::to_string(i))->id);
    IDLE_GCC_FALSE_WARNING_END
    for (int round = 0; round < 5; ++round)
        for (int i = 0; i < 20; ++i) {
            std::lock_guard lock(m);
            ++pending;
            ASSERT_TRUE(store.addSave(ids[size_t(i)], save(round * 100 + i), [&](bool ok) {
                EXPECT_TRUE(ok);
                std::lock_guard l(m);
                --pending;
                cv.notify_all();
            }));
        }
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return pending == 0; });
    }
    EXPECT_EQ(store.writesCommitted(), 120u);
    // Each account's uploads kept their order: the last round is current.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(db->currentSave(ids[size_t(i)]), save(400 + i));
    store.stop();
}

// Asks for one bucket that queue up while its row is held are decided together: each still gets its
// own answer, and together they take no more than the bucket holds.
TEST_P(StoreTest, ABusyBucketAnswersEveryAskAndGivesOutOnlyItsTokens) {
    svc::Store store([this] { return open(); }, 2, [](const std::string& line) { ADD_FAILURE() << line; });
    std::string error;
    ASSERT_TRUE(store.start(error)) << error;
    if (!store.sharesLoginCounters()) GTEST_SKIP() << "kept in memory by the instance on this back end";
    std::mutex m;
    std::condition_variable cv;
    int answered = 0, taken = 0, failed = 0;
    auto ask = [&](const std::string& key, int64_t nowMs) {
        ASSERT_TRUE(store.takeTokens(key, 10, nowMs, 1, [&](bool ok, int got) {
            std::lock_guard lock(m);
            ++answered;
            taken += got;
            failed += !ok;
            cv.notify_all();
        }));
    };
    auto settle = [&](int asks) {
        std::unique_lock lock(m);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return answered == asks; }));
        EXPECT_EQ(failed, 0);
        const int got = taken;
        answered = taken = failed = 0;
        return got;
    };
    constexpr int64_t kNow = 1'800'000'000'000;
    for (int i = 0; i < 60; ++i) ask("save:busy", kNow);
    EXPECT_EQ(settle(60), 10) << "a full bucket of 10";
    // Ten a minute: six seconds later one more.
    for (int i = 0; i < 5; ++i) ask("save:busy", kNow + 6000);
    ask("save:other", kNow + 6000);
    EXPECT_EQ(settle(6), 2) << "one refilled, and the other address's own";
    store.stop();
}

// Instances sharing the database take several of an address's tokens at once when its requests crowd
// in, and hand them out themselves: together they still allow no more than the bucket holds.
TEST_P(StoreTest, RequestsCrowdingInOnTwoInstancesGetNoMoreThanTheSharedBucketHolds) {
    auto onError = [](const std::string& line) { ADD_FAILURE() << line; };
    svc::Store one([this] { return open(); }, 2, onError), two([this] { return open(); }, 2, onError);
    std::string error;
    ASSERT_TRUE(one.start(error) && two.start(error)) << error;
    if (!one.sharesLoginCounters()) GTEST_SKIP() << "kept in memory by the instance on this back end";
    constexpr int kPerMinute = 40, kAsks = 300;
    svc::RequestRate first(one, kPerMinute), second(two, kPerMinute);
    std::mutex m;
    std::condition_variable cv;
    int answered = 0, allowed = 0;
    const int64_t started = svc::steadyMs();
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < kAsks / 4; ++i)
                ((t + i) % 2 ? first : second).check("203.0.113.9", [&](bool ok) {
                    std::lock_guard lock(m);
                    ++answered;
                    allowed += ok;
                    cv.notify_all();
                });
        });
    for (auto& t : senders) t.join();
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return answered == kAsks; }));
    // A full bucket, and what it refilled while the asks were answered.
    const int64_t refilled = (svc::steadyMs() - started) * kPerMinute / 60000;
    EXPECT_GE(allowed, kPerMinute);
    EXPECT_LE(allowed, kPerMinute + refilled);
    lock.unlock();
    one.stop();
    two.stop();
}

// Where the login counters live beside the accounts, an admission reads its account in the same
// transaction, and a password already known right is settled there at once: its held failure never
// stays, while the counters still refuse it once wrong ones have filled them.
TEST_P(StoreTest, AnAdmissionReadsItsAccountAndSettlesAPasswordKnownRight) {
    auto db = open();
    if (!db->sharesLoginCounters()) GTEST_SKIP() << "kept in memory by the instance on this back end";
    ASSERT_TRUE(db->insertAccount("道友", "$hash", 1));
    svc::LoginLimits limits;
    limits.accountFailures = 3;
    int64_t now = 1'800'000'000'000;
    struct Attempt {
        const char* account;
        const char* address;
        bool right;  // known right without a hash
        bool admitted, settled, found;
        // The hash a remembered login was verified against: settled by one statement, without asking
        // `right`, while the account has it and the device is known with no failure held.
        const char* remembered = nullptr;
    };
    const Attempt attempts[] = {
        {"道友", "10.0.0.1", false, true, false, true, "$hash"},  // not known yet as a device
        {"道友", "10.0.0.1", true, true, true, true},             // settled: the device is known from now on
        {"道友", "10.0.0.1", true, true, true, true},
        {"道友", "10.0.0.1", true, true, true, true},
        {"道友", "10.0.0.1", true, true, true, true},
        {"道友", "10.0.0.1", false, true, false, true},
        {"道友", "10.0.0.1", false, true, false, true},
        {"道友", "10.0.0.1", false, true, false, true},
        // The device's counter is at its limit: even a right password waits now.
        {"道友", "10.0.0.1", true, false, false, true},
        {"道友", "10.0.0.1", false, false, false, true, "$hash"},
        // Those failures were the known device's alone: from elsewhere the account is not slowed.
        {"道友", "10.0.0.3", true, true, true, true},
        {"道友", "10.0.0.3", false, true, true, true, "$hash"},
        {"道友", "10.0.0.3", false, true, false, true, "$old"},   // the password changed since
        {"道友", "10.0.0.3", false, true, false, true, "$hash"},  // a failure is held
        {"无名", "10.0.0.2", true, true, false, false},           // no account: nothing to know right
        {"无名", "10.0.0.2", false, true, false, false, "$hash"},
    };
    for (const Attempt& t : attempts) {
        SCOPED_TRACE(std::string(t.account) + (t.right ? " right" : " unchecked"));
        svc::StoreConnection::AccountLookup lookup{t.account,
                                                   [&](const svc::AccountRow& row) {
                                                       EXPECT_EQ(row.passwordHash, "$hash");
                                                       return t.right;
                                                   },
                                                   t.remembered ? t.remembered : ""};
        const svc::LoginAdmission a =
            db->admitLogin(limits, svc::loginKeys(t.account, t.address), ++now, &lookup);
        EXPECT_EQ(a.admitted, t.admitted);
        EXPECT_EQ(lookup.settled, t.settled);
        ASSERT_EQ(lookup.row.has_value(), t.found);
        if (t.found) {
            EXPECT_EQ(lookup.row->name, t.account);
        }
    }
    // A download's admission settled by the one statement brings the current upload along; any other
    // leaves it to be read after.
    const auto account = db->findAccount("道友");
    ASSERT_TRUE(account);
    db->addSave(account->id, "当前存档", ++now);
    struct Download {
        bool right;
        const char* remembered;
        bool settled, saveRead;
    };
    const Download downloads[] = {
        {true, "", true, false},  // the device becomes known
        {false, "$hash", true, true},
        {false, "$old", false, false},
    };
    for (const Download& d : downloads) {
        SCOPED_TRACE(d.remembered);
        svc::StoreConnection::AccountLookup lookup{"道友", [&](const svc::AccountRow&) { return d.right; },
                                                   d.remembered, true};
        EXPECT_TRUE(db->admitLogin(limits, svc::loginKeys("道友", "10.0.0.4"), ++now, &lookup).admitted);
        EXPECT_EQ(lookup.settled, d.settled);
        ASSERT_TRUE(lookup.row);
        EXPECT_EQ(lookup.row->saveRead, d.saveRead);
        if (d.saveRead) {
            EXPECT_EQ(lookup.row->save, "当前存档");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

TEST(StoreUrl, PasswordsNeverReachALogLine) {
    EXPECT_EQ(svc::redactedUrl("postgresql://idle:s3cret@db:5432/idle"),
              "postgresql://idle:***@db:5432/idle");
    EXPECT_EQ(svc::redactedUrl("postgresql://idle@db/idle"), "postgresql://idle@db/idle");
    EXPECT_EQ(svc::redactedUrl("postgresql://db/idle?user=u&password=s3cret&x=1"),
              "postgresql://db/idle?user=u&password=***&x=1");
}

}  // namespace
