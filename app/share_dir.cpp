#include "app/share_dir.h"

#include <filesystem>
#include <system_error>

namespace app {

std::string shareDirBeside(const std::string& exe) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path self = exe.empty() ? fs::read_symlink("/proc/self/exe", ec) : fs::path(exe);
    if (ec || self.empty()) return {};
    // Lexical only: the build tree's share/ holds links, and they must stay links to be followed later.
    return (self.parent_path().parent_path() / "share" / "idle-game").lexically_normal().string();
}

}  // namespace app
