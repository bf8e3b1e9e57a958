#pragma once
// Whole-file reads that take only a regular file and never block on anything else: a named pipe, a
// device or a directory where a file is expected is refused at once, with the reason.
#include <cstddef>
#include <string>

namespace plat {

struct FileRead {
    enum class Status { Ok, Missing, NotRegular, TooLarge, Failed };
    Status status = Status::Failed;
    std::string bytes;  // the content, when Ok
    std::string error;  // otherwise why not, naming the file
    explicit operator bool() const { return status == Status::Ok; }
};

// Reads `path` whole when it is a regular file of at most `maxBytes`.
FileRead readRegularFile(const std::string& path, size_t maxBytes);

}  // namespace plat
