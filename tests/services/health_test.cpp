// /healthz against a real failing disk: the data directory on a small file system of its own, filled
// up while the server runs, then freed again.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "service_process.h"
#include "services/protocol.h"

namespace {

using namespace svctest;
namespace reply = svc::wire::reply;

// Fills the file system holding `path` with one file, to the last byte it takes.
bool fillUp(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string block(65536, 'f');
    for (size_t size = block.size(); size > 0; size /= 2)
        while (::write(fd, block.data(), size) == ssize_t(size)) {
        }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

TEST(Health, UnhealthyWhileTheDiskIsFullAndHealthyOnceItHasRoom) {
    TempDir dir;
    const std::string disk = dir.file("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (needs root): " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};

    auto args = testSettings();
    args.insert(args.end(), {"--data-dir", disk, "--set", "storage.health_probe_ms=0"});
    ServiceProcess s(args, dir.file("log.txt"));
    ASSERT_TRUE(s.ready()) << s.log();
    const int port = s.savePort(), http = s.httpPort();
    ASSERT_EQ(talk(port, registerRequest("p", "pw")).reply, reply::kRegistered);
    ASSERT_EQ(talk(port, uploadRequest("p", "pw", "{\"a\":1}")).reply, reply::kUploaded);
    EXPECT_EQ(httpGet(http, "/healthz").status, 200);

    ASSERT_TRUE(fillUp(disk + "/filler"));
    HttpReply sick = httpGet(http, "/healthz");
    EXPECT_EQ(sick.status, 503);
    EXPECT_NE(sick.body.find("write probe failed"), std::string::npos) << sick.body;
    // An upload now is either kept for good or refused, never acknowledged and lost.
    const std::string big = "{\"a\":\"" + std::string(90000, 'z') + "\"}";
    const std::string during = talk(port, uploadRequest("p", "pw", big)).reply;
    EXPECT_TRUE(during == reply::kUploaded || during == reply::storageDown(svc::wire::Op::Upload)) << during;
    EXPECT_EQ(httpGet(http, "/healthz").status, 503);

    ASSERT_EQ(::unlink((disk + "/filler").c_str()), 0);
    EXPECT_EQ(talk(port, uploadRequest("p", "pw", "{\"a\":2}")).reply, reply::kUploaded);
    HttpReply well = httpGet(http, "/healthz");
    EXPECT_EQ(well.status, 200);
    EXPECT_EQ(well.body, "ok\n");
    EXPECT_EQ(downloadedSave(talk(port, downloadRequest("p", "pw")).reply), "{\"a\":2}");
}

}  // namespace
