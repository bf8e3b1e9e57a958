/*
 * Checks that credentials survive from one store object to the next in an owner-only JSON file,
 * that a failed write changes nothing, and that secret text stays out of the log. The stores in a
 * test share the fixture's Storage, so one built later reads what an earlier one left on disk.
 * Tests reach into the I/O through a fault hook: it is told each step, and returning 0 lets the
 * step go on while an errno value makes it fail.
 */
#include "platform/credential_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/log.h"
#include "platform/storage.h"
#include "tests/platform/temp_dir.h"

namespace {

using plat::CredentialStore;
using plat::IoStep;
using plat::Storage;

// Keeps only the permission bits, without the file type. A failed stat marks the test failed but
// still returns, with 0 from the zeroed struct.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

class CredentialStoreTest : public ::testing::Test {
  protected:
    CredentialStoreTest() : old_(::umask(0)) {}  // even a permissive umask must not widen the file
    // The umask belongs to the whole process, so it is put back for later tests.
    ~CredentialStoreTest() override { ::umask(old_); }
    testutil::TempDir tmp;
    // Must stay below tmp: members are initialized in declaration order, and this one uses the
    // directory's path.
    Storage storage{tmp.path()};

  private:
    mode_t old_;
};

TEST_F(CredentialStoreTest, SecretsPersistInAnOwnerOnlyFile) {
    unsigned modeWhileWriting = 0;
    // Samples the temporary file during the write, because a check after the rename would miss a
    // file that was briefly readable by others. If the hook never ran, the 0 would fail the check
    // below.
    storage.setFaultHook([&](IoStep step) {
        if (step == IoStep::Write) modeWhileWriting = modeOf(tmp.file("credentials.json.tmp"));
        return 0;
    });
    {
        CredentialStore c(storage);
        EXPECT_FALSE(c.get("玩家").has_value());
        // The quote and the backslash must be escaped in the JSON to come back unchanged.
        ASSERT_TRUE(c.put("玩家", "密码\"\\1"));
        ASSERT_TRUE(c.put("other", "x"));
        ASSERT_TRUE(c.remove("other"));
        // Removing a name that is not stored counts as success.
        ASSERT_TRUE(c.remove("never"));
    }
    EXPECT_EQ(modeWhileWriting, 0600u);
    EXPECT_EQ(modeOf(tmp.file("credentials.json")), 0600u);
    CredentialStore again(storage);
    EXPECT_EQ(again.get("玩家").value(), "密码\"\\1");
    EXPECT_FALSE(again.get("other").has_value());
}

TEST_F(CredentialStoreTest, LooseFileModeIsTightenedOnLoad) {
    ASSERT_TRUE(storage.replace("credentials.json", R"({"a":"b"})", nullptr, 0644));
    CredentialStore c(storage);
    EXPECT_EQ(modeOf(tmp.file("credentials.json")), 0600u);
    EXPECT_EQ(c.get("a").value(), "b");
}

TEST_F(CredentialStoreTest, FailedWriteChangesNothing) {
    CredentialStore c(storage);
    ASSERT_TRUE(c.put("acct", "old"));
    // Rename is the last chance to fail before the new file takes the old one's place.
    storage.setFaultHook([](IoStep step) { return step == IoStep::Rename ? EIO : 0; });
    EXPECT_FALSE(c.put("acct", "new"));
    EXPECT_FALSE(c.put("fresh", "x"));
    EXPECT_FALSE(c.remove("acct"));
    // The store's own view must not run ahead of the disk, where the old value still stands.
    EXPECT_EQ(c.get("acct").value(), "old");
    EXPECT_FALSE(c.get("fresh").has_value());
    storage.setFaultHook({});
    EXPECT_EQ(CredentialStore(storage).get("acct").value(), "old");
}

TEST_F(CredentialStoreTest, NoSecretReachesTheLog) {
    const std::string logPath = tmp.file("diag.log");
    plat::initLog(logPath);
    {
        // A corrupt file holding a secret, then a failing write of another.
        ASSERT_TRUE(storage.replace("credentials.json", R"({"acct":"hunter2-in-file", )"));
        CredentialStore c(storage);
        EXPECT_FALSE(c.get("acct").has_value());
        EXPECT_TRUE(storage.exists("credentials.json.corrupt"));
        storage.setFaultHook([](IoStep step) { return step == IoStep::Write ? EIO : 0; });
        EXPECT_FALSE(c.put("acct", "hunter2-in-put"));
    }
    // Buffered lines must reach the file before it is read back.
    plat::log().flush();
    plat::initLog();
    std::stringstream logged;
    logged << std::ifstream(logPath).rdbuf();
    // An empty log would pass the secret check, so this first proves that something was written.
    EXPECT_NE(logged.str().find("credentials"), std::string::npos) << "the failures were logged";
    EXPECT_EQ(logged.str().find("hunter2"), std::string::npos) << logged.str();
}

}  // namespace
