#pragma once
// Private storage: one directory, whole-file reads, and a crash-safe whole-file replace (temporary file
// in the same directory, flushed, renamed over the old one, directory flushed), so a crash at any
// instant leaves the old file or the new one, never a mix. A replace keeps the directory open for the
// next one, which then takes the same steps without walking the path or reopening the directory; one
// Storage is used by one thread at a time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The system-call steps of a crash-safe replace, in the order they run.
enum class IoStep { Open, Write, Sync, Close, Rename, OpenDir, SyncDir };
const char* ioStepName(IoStep step);

// Who a file is and when it last changed, as the file system tells it: the same stamp read twice says
// the file was neither written nor replaced in between.
struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const FileStamp&) const = default;
};

// A directory held open by a Storage; a copy holds none until it opens its own.
class DirHandle {
  public:
    DirHandle() = default;
    DirHandle(const DirHandle&) {}
    DirHandle& operator=(const DirHandle&) {
        reset();
        return *this;
    }
    ~DirHandle() { reset(); }
    void reset();  // closes it
    int fd = -1;
    uint64_t device = 0, inode = 0;  // which directory it is, to tell when another stands at the path
};

class Storage {
  public:
    explicit Storage(std::string dir);
    const std::string& dir() const { return dir_; }
    std::string path(std::string_view name) const;  // dir + "/" + name

    bool exists(std::string_view name) const;
    std::optional<FileStamp> stamp(std::string_view name) const;  // none where no stamps are kept
    std::optional<std::string> read(std::string_view name) const;
    // False on failure, with the failing step and errno in `error` and in the log; the old file stays.
    bool replace(std::string_view name, std::string_view bytes, std::string* error = nullptr,
                 unsigned mode = 0644);
    // The errno of the last replace() that failed, 0 after one that succeeded: lets a caller tell a full
    // disk from a read-only one.
    int lastError() const { return lastError_; }
    // Deletes a file; true when it is gone (or was never there).
    bool remove(std::string_view name);
    // Names of the regular files in the directory, in no particular order.
    std::vector<std::string> list() const;
    // Renames a file out of the way; returns the new name, or empty on failure.
    std::string moveAside(std::string_view name, std::string_view suffix);
    // Creates the directory (and parents) when missing.
    bool ensureDir(std::string* error = nullptr) const;

    // Test hook: asked before each step of replace() and moveAside(); a nonzero errno fails that step as
    // the system call would have.
    void setFaultHook(std::function<int(IoStep)> hook) { fault_ = std::move(hook); }

  private:
    int fault(IoStep step) const { return fault_ ? fault_(step) : 0; }
    // The held directory, opened when none is; -1 when it cannot be opened (missing, or not readable),
    // and the steps then go by path.
    int heldDir() const;
    // The held directory if it is still the one at the path; otherwise the one now there. A replace
    // starts here, so a directory moved aside or swapped for another never takes a new file.
    int dirAtPath() const;
    bool syncDir(std::string* error) const;
    std::string dir_;
    mutable DirHandle held_;
    std::function<int(IoStep)> fault_;
    int lastError_ = 0;
};

// The default data directory: $XDG_DATA_HOME/idle-game, else ~/.local/share/idle-game.
std::string defaultDataDir();

}  // namespace plat
