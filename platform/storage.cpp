/*
 * Reads, replaces, renames, deletes and lists the files of one directory through POSIX calls. The
 * calls that take a name and touch the disk check it with validName() first. replace() picks its
 * directory with dirAtPath(), fills and flushes a temporary file, renames it over the old one and
 * ends in syncDir(), which moveAside() uses too. held_ carries the open directory from one call to
 * the next, and lastError_ is set by replace() alone. Steps that ask fault() first can be made to
 * fail by a hook, and then take the same error path as a real failure.
 */
#include "platform/storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/file_read.h"
#include "platform/log.h"

namespace plat {

namespace {

// A save is tens of kilobytes; anything far larger is not ours and is not read into memory.
constexpr off_t kMaxReadBytes = off_t(64) << 20;

std::string describe(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// Keeps a name inside the directory: "a/b" and ".." would lead elsewhere, and a zero byte would
// end the C string early, so that the system call acted on a shorter name.
bool validName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

void setError(std::string* error, std::string msg) {
    if (error) *error = std::move(msg);
}

}  // namespace

// Brings the directory to a form to which path() can add a slash: "saves//" becomes "saves", "/"
// stays, and an empty string becomes the working directory. Nothing is opened or created yet.
Storage::Storage(std::string dir) : dir_(std::move(dir)) {
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
    if (dir_.empty()) dir_ = ".";
}

std::string Storage::path(std::string_view name) const {
    std::string p = dir_;
    p += '/';
    p += name;
    return p;
}

bool Storage::exists(std::string_view name) const {
    if (!validName(name)) return false;
    struct stat st;
    return ::stat(path(name).c_str(), &st) == 0;
}

std::optional<FileStamp> Storage::stamp(std::string_view name) const {
    if (!validName(name)) return std::nullopt;
    // By path, as read() goes: the stamp is of the file a read would get.
    struct stat st;
    if (::stat(path(name).c_str(), &st) != 0) return std::nullopt;
    // One integer per time, 2 s and 5 ns giving 2000000005, so stamps compare by plain equality.
    auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return FileStamp{uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), ns(st.st_mtim),
                     ns(st.st_ctim)};
}

std::optional<std::string> Storage::read(std::string_view name) const {
    if (!validName(name)) return std::nullopt;
    FileRead r = readRegularFile(path(name), size_t(kMaxReadBytes));
    if (!r) {
        // A missing file is an ordinary answer and stays silent; other failures are logged. The
        // caller gets nullopt for both.
        if (r.status != FileRead::Status::Missing) log().warn("storage: {}", r.error);
        return std::nullopt;
    }
    return std::move(r.bytes);
}

void DirHandle::reset() {
    // Setting fd to -1 keeps a second reset(), such as the destructor's, from closing a number
    // that may by then belong to another file.
    if (fd >= 0) ::close(fd);
    fd = -1;
    device = inode = 0;
}

// Opens the directory on first need and keeps it in held_, which is mutable so that const methods
// can fill it. A failed open leaves -1, and the next call tries again.
int Storage::heldDir() const {
    if (held_.fd >= 0) return held_.fd;
    held_.fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    // After a failed open fstat() is not called, so the errno of open() is still there for
    // syncDir() to report.
    if (held_.fd >= 0 && ::fstat(held_.fd, &st) == 0) {
        held_.device = uint64_t(st.st_dev);
        held_.inode = uint64_t(st.st_ino);
    }
    return held_.fd;
}

// An open descriptor follows its directory through a rename, so the path is looked up afresh and
// device and inode are compared. If "saves" was renamed to "old" and a new "saves" made, the
// numbers differ, and reset() lets heldDir() open the new one.
int Storage::dirAtPath() const {
    struct stat st;
    if (held_.fd >= 0 && (::stat(dir_.c_str(), &st) != 0 || uint64_t(st.st_dev) != held_.device ||
                          uint64_t(st.st_ino) != held_.inode))
        held_.reset();
    return heldDir();
}

// A rename is a change to the directory, which fsync() on the file does not cover, so the
// directory needs a flush of its own.
bool Storage::syncDir(std::string* error) const {
    int err = fault(IoStep::OpenDir);
    int dfd = err ? -1 : heldDir();
    if (dfd < 0) {
        // err is still 0 here only if heldDir() itself failed, so errno is that of its open().
        if (!err) err = errno;
        setError(error, std::string(ioStepName(IoStep::OpenDir)) + " " + dir_ + ": " + describe(err));
        return false;
    }
    err = fault(IoStep::SyncDir);
    if (!err && ::fsync(dfd) != 0) err = errno;
    if (err) {
        setError(error, std::string(ioStepName(IoStep::SyncDir)) + " " + dir_ + ": " + describe(err));
        return false;
    }
    return true;
}

bool Storage::replace(std::string_view name, std::string_view bytes, std::string* error, unsigned mode) {
    if (!validName(name)) {
        setError(error, "invalid file name");
        log().error("storage: refused to write a file named \"{}\"", name);
        return false;
    }
    // Names relative to the held directory, or whole paths where none could be opened.
    const std::string tmpName = std::string(name) + ".tmp";
    const int at = dirAtPath();
    const int dirAt = at >= 0 ? at : AT_FDCWD;
    // dirAt and where() belong together: a held descriptor takes the bare name, while AT_FDCWD
    // takes the path built from dir_.
    auto where = [&](const std::string& n) { return at >= 0 ? n : path(n); };
    lastError_ = 0;
    // Shared exit for the steps up to the rename, when the old file is still untouched. The errno
    // comes in as an argument because unlinkat() may overwrite the global one. removeTemp is false
    // only for Open, where no temporary file was created.
    auto failed = [&](IoStep step, int err, bool removeTemp) {
        if (removeTemp) ::unlinkat(dirAt, where(tmpName).c_str(), 0);
        lastError_ = err;
        std::string msg = std::string(ioStepName(step)) + " failed: " + describe(err) + " (errno " +
                          std::to_string(err) + ")";
        log().error("storage: replacing {} failed at {}: {} (errno {}); the old file is kept", path(name),
                    ioStepName(step), describe(err), err);
        setError(error, std::move(msg));
        return false;
    };

    // A temporary file left by an interrupted write is stale; creating ours afresh (O_EXCL) also makes
    // sure it has exactly the requested mode from the first byte.
    int err = fault(IoStep::Open);
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    auto create = [&] { return ::openat(dirAt, where(tmpName).c_str(), flags, mode_t(mode)); };
    int fd = err ? -1 : create();
    // Mostly there is none, and the removal is spared.
    if (fd < 0 && !err && errno == EEXIST) {
        ::unlinkat(dirAt, where(tmpName).c_str(), 0);
        // Tried once more only; if this fails too, its errno is reported as a failure of the Open
        // step.
        fd = create();
    }
    if (fd < 0) return failed(IoStep::Open, err ? err : errno, false);

    size_t off = 0;
    while (off < bytes.size()) {
        err = fault(IoStep::Write);
        // write() may take only part of the data: if 4096 of 10000 bytes went out, the next round
        // starts at offset 4096 with 5904 left. EINTR means nothing was taken, so the same piece
        // is sent again.
        ssize_t n = err ? -1 : ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (!err && errno == EINTR) continue;
            if (!err) err = errno;
            ::close(fd);
            return failed(IoStep::Write, err, true);
        }
        off += size_t(n);
    }
    // The data must reach the disk before the rename, or after a power cut the final name could
    // stand for an incomplete file.
    err = fault(IoStep::Sync);
    if (!err && ::fsync(fd) != 0) err = errno;
    if (err) {
        ::close(fd);
        return failed(IoStep::Sync, err, true);
    }
    err = fault(IoStep::Close);
    // close() runs even when the hook fails this step, so the descriptor does not leak. Its own
    // error counts too, since some file systems report a late write failure only here.
    if (::close(fd) != 0 && !err) err = errno;
    if (err) return failed(IoStep::Close, err, true);

    err = fault(IoStep::Rename);
    if (!err && ::renameat(dirAt, where(tmpName).c_str(), dirAt, where(std::string(name)).c_str()) != 0)
        err = errno;
    if (err) return failed(IoStep::Rename, err, true);

    // The new file is in place; without the directory flush a power cut may still bring back the old
    // one, so the caller hears of it. The flush goes to the directory the file went into.
    std::string dirError;
    if (!syncDir(&dirError)) {
        log().error("storage: {} replaced, but {}", path(name), dirError);
        setError(error, dirError);
        // lastError() gives EIO for either directory step; the actual errno is described in the
        // message only.
        lastError_ = EIO;
        return false;
    }
    return true;
}

std::string Storage::moveAside(std::string_view name, std::string_view suffix) {
    if (!validName(name) || suffix.find('/') != std::string_view::npos) return {};
    // The rename goes by path: the flush after it goes to the directory now at the path.
    held_.reset();
    const std::string from = path(name);
    std::string base = std::string(name) + std::string(suffix);
    std::string to = base;
    // Tries "x.corrupt", then "x.corrupt-1" and so on up to "x.corrupt-999".
    for (int i = 1; exists(to) && i < 1000; ++i) to = base + "-" + std::to_string(i);
    // The loop also ends when the numbers run out, so the last name is checked again: rename()
    // would overwrite a file that has it.
    if (exists(to)) {
        log().error("storage: no free name to move {} aside", from);
        return {};
    }
    int err = fault(IoStep::Rename);
    if (!err && ::rename(from.c_str(), path(to).c_str()) != 0) err = errno;
    if (err) {
        log().error("storage: moving {} aside failed: {} (errno {})", from, describe(err), err);
        return {};
    }
    std::string dirError;
    // The file already bears its new name, so a failed flush is only a warning and the name is
    // still returned.
    if (!syncDir(&dirError)) log().warn("storage: {} moved aside, but {}", from, dirError);
    log().info("storage: moved {} aside as {}", from, to);
    return to;
}

bool Storage::remove(std::string_view name) {
    if (!validName(name)) return false;
    const std::string p = path(name);
    // ENOENT counts as success, so deleting the same name twice is harmless.
    if (::unlink(p.c_str()) == 0 || errno == ENOENT) return true;
    log().warn("storage: cannot delete {}: {}", p, describe(errno));
    return false;
}

std::vector<std::string> Storage::list() const {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir_.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        struct stat st;
        // lstat() does not follow links, so a link to a regular file is left out. A file that
        // vanishes between readdir() and this call is skipped.
        if (validName(name) && ::lstat(path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(std::move(name));
    }
    ::closedir(d);
    return names;
}

// Climbs from dir_ to the nearest existing ancestor, noting what is missing, then creates from the
// outermost inwards. With only "/a" present, "/a/b/c" notes "/a/b/c" and "/a/b", and the reverse
// walk makes "/a/b" first.
bool Storage::ensureDir(std::string* error) const {
    std::vector<std::string> missing;
    std::string p = dir_;
    struct stat st;
    while (::stat(p.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            setError(error, p + ": " + describe(errno));
            return false;
        }
        missing.push_back(p);
        size_t slash = p.find_last_of('/');
        // No slash means the parent is the working directory, and a slash at 0 means it is the
        // root; neither needs creating.
        if (slash == std::string::npos || slash == 0) break;
        p.resize(slash);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // Private storage: directories we create are the owner's alone.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            setError(error, "create " + *it + ": " + describe(errno));
            return false;
        }
    }
    // mkdir() accepts EEXIST, which a plain file at the path also causes, so the final kind is
    // checked here.
    if (::stat(dir_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        setError(error, dir_ + " is not a directory");
        return false;
    }
    return true;
}

// Falls back from XDG_DATA_HOME to HOME, then to the account's home directory, then to a relative
// name. It only works out the path; ensureDir() does the creating.
std::string defaultDataDir() {
    // Relative values are ignored, as the base-directory convention asks.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/idle-game";
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] ? home : "";
    if (h.empty()) {
        struct passwd pw, *res = nullptr;
        char buf[4096];
        // pw_dir points into buf, so it is copied to h before buf goes out of scope. An entry too
        // long for buf makes the call fail, and h stays empty.
        if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir) h = res->pw_dir;
    }
    if (h.empty()) return "idle-game-data";
    return h + "/.local/share/idle-game";
}

}  // namespace plat
