/*
 * Gives each test its own uniquely named directory under the system temporary path, so tests share
 * no files.
 */
#pragma once
// A fresh directory for one test, removed with everything in it afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testutil {

class TempDir {
  public:
    TempDir() {
        // mkdtemp overwrites the X characters in place, so it needs a writable buffer.
        std::string tmpl = (std::filesystem::temp_directory_path() / "idle-test-XXXXXX").string();
        if (char* p = ::mkdtemp(tmpl.data())) path_ = p;
        EXPECT_FALSE(path_.empty()) << "mkdtemp failed";
    }
    ~TempDir() {
        std::error_code ec;
        // Owner rights come back first so removal can succeed; the error_code overloads keep
        // failures from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace testutil
