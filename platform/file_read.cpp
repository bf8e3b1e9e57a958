/*
 * Reads a file whole into memory: open, examine the open descriptor, then read to the end, with
 * the size limit applied both before and during the reading. A step that fails closes the
 * descriptor if one is open and returns through failure(), so a result holds either the content or
 * a status with a message, not partial bytes.
 */
#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace plat {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

FileRead failure(FileRead::Status status, std::string error) {
    FileRead r;
    r.status = status;
    r.error = std::move(error);
    return r;
}

std::string describe(int err) {
    return std::error_code(err, std::generic_category()).message();
}

}  // namespace

FileRead readRegularFile(const std::string& path, size_t maxBytes) {
    // Opening a pipe without a writer, or some devices, would wait here without O_NONBLOCK; the kind
    // is then judged on the opened descriptor, so nothing can be swapped in between.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Copied at once, because building the message may itself change errno.
        const int err = errno;
        return failure(err == ENOENT ? FileRead::Status::Missing : FileRead::Status::Failed,
                       "cannot open " + path + ": " + describe(err));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return failure(FileRead::Status::Failed, "cannot examine " + path + ": " + describe(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return failure(FileRead::Status::NotRegular,
                       path + " is " + kindOf(st.st_mode) + ", not a regular file; not read");
    }
    // The limit is inclusive: with maxBytes 10, a size of 10 is read and 11 is refused.
    if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        return failure(FileRead::Status::TooLarge, path + " is larger than the " + std::to_string(maxBytes) +
                                                       " bytes read from it; not read");
    }
    FileRead r;
    // Only a hint that saves reallocations; the loop goes by what read() returns, not by this
    // size.
    r.bytes.reserve(size_t(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal came before any data was read, so the call is simply repeated.
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return failure(FileRead::Status::Failed, "reading " + path + " failed: " + describe(err));
        }
        if (n == 0) break;
        // The file may have grown since fstat(). With maxBytes 100000, a first chunk of 65536
        // fits, but a second of 40000 would make 105536 and is refused.
        if (r.bytes.size() + size_t(n) > maxBytes) {
            ::close(fd);
            return failure(FileRead::Status::TooLarge, path + " grew beyond the size read from it; not read");
        }
        r.bytes.append(buf, size_t(n));
    }
    ::close(fd);
    r.status = FileRead::Status::Ok;
    return r;
}

}  // namespace plat
