// idle-game on a data directory whose disk fills up while it plays: a small tmpfs of its own, mounted for
// the test. The failing autosave shows why on screen, tries less and less often, and once space
// returns the next try lands and the notice goes.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "game_process.h"
#include "state/save_codec.h"

namespace {

using apptest::GameProcess;
using nlohmann::json;

// A tmpfs of `size` on a fresh folder, unmounted again whatever the test does.
class SmallDisk {
  public:
    explicit SmallDisk(const std::string& where, const char* size) : path_(where) {
        ::mkdir(path_.c_str(), 0700);
        const std::string options = std::string("size=") + size + ",mode=0700";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_, error_;
    bool mounted_ = false;
};

// Writes a filler file until the disk refuses more.
void fill(const std::string& file) {
    std::ofstream out(file, std::ios::binary);
    const std::string chunk(4096, 'x');
    for (int i = 0; i < 100000 && out; ++i)
        out.write(chunk.data(), std::streamsize(chunk.size())), out.flush();
}

std::vector<std::string> paths(GameProcess& g, const std::string& name) {
    json r = g.request({{"op", "find"}, {"name", name}});
    std::vector<std::string> out;
    if (r.contains("paths"))
        for (auto& p : r["paths"]) out.push_back(p.get<std::string>());
    return out;
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(FullDisk, TheNoticeShowsWhileSavesFailAndGoesWhenOneLands) {
    apptest::TempDir dir;
    SmallDisk disk(dir.file("disk"), "512k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
    GameProcess g(apptest::headlessArgs(disk.path()));
    ASSERT_EQ(g.request({{"op", "step"}, {"n", 1}})["ok"], true) << g.errorText();
    EXPECT_TRUE(paths(g, "存档失败提示").empty());

    const std::string filler = dir.file("disk/filler");
    fill(filler);
    ASSERT_EQ(g.request({{"op", "set"}, {"field", "钻石"}, {"value", 777}})["ok"], true);
    ASSERT_EQ(g.request({{"op", "step"}, {"n", 151}})["ok"], true);
    auto shown = paths(g, "存档失败提示");
    ASSERT_EQ(shown.size(), 1u) << g.errorText();
    const std::string notice = g.request({{"op", "text"}, {"path", shown[0]}})["text"];
    EXPECT_EQ(notice, "存档失败：存储空间已满，当前进度尚未保存。腾出空间后会自动再存。");

    // Ten more autosave turns: tries after 2 and 6 of them, not ten.
    ASSERT_EQ(g.request({{"op", "step"}, {"n", 151 * 10}})["ok"], true);
    EXPECT_EQ(countOf(g.errorText(), "writing Save.data failed"), 3) << g.errorText();
    EXPECT_EQ(paths(g, "存档失败提示").size(), 1u);

    // Space returns: the next try lands, with what was played meanwhile, and the notice goes.
    ASSERT_EQ(::unlink(filler.c_str()), 0);
    ASSERT_EQ(g.request({{"op", "step"}, {"n", 151 * 16}})["ok"], true);
    EXPECT_TRUE(paths(g, "存档失败提示").empty());
    std::string why;
    auto saved = game::decodeSave(apptest::readFile(disk.path() + "/Save.data"), &why);
    ASSERT_TRUE(saved) << why;
    EXPECT_EQ(saved->钻石, 777);
    ASSERT_EQ(g.request({{"op", "quit"}})["ok"], true);
    EXPECT_EQ(g.wait(), 0);
}

}  // namespace
