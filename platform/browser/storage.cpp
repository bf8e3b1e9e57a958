// Private storage in the page: the data directory's files live in the page's file table, which the page
// filled from IndexedDB before the game started. Reads come from the table; a replace or a move aside
// changes the table and queues one IndexedDB transaction, so a tab closed at any instant keeps the old
// file or the new one.
#include <emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/log.h"
#include "platform/storage.h"

// clang-format off
EM_JS(int, idle_file_size, (const char* name), {
    const bytes = Module.idleHost.files.get(UTF8ToString(name));
    return bytes === undefined ? -1 : bytes.length;
});
EM_JS(void, idle_file_copy, (const char* name, char* out), {
    HEAPU8.set(Module.idleHost.files.get(UTF8ToString(name)), out);
});
EM_JS(int, idle_file_replace, (const char* name, const char* bytes, int size), {
    return Module.idleHost.replace(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size)) ? 1 : 0;
});
EM_JS(int, idle_file_rename, (const char* from, const char* to), {
    return Module.idleHost.rename(UTF8ToString(from), UTF8ToString(to)) ? 1 : 0;
});
EM_JS(int, idle_file_remove, (const char* name), {
    return Module.idleHost.remove(UTF8ToString(name)) ? 1 : 0;
});
// The table's names, one a line, in a buffer the caller frees.
EM_JS(char*, idle_file_names, (), {
    const text = Array.from(Module.idleHost.files.keys()).join('\n');
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

namespace plat {

namespace {

constexpr int kMaxReadBytes = 64 << 20;

bool validName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::string describe(int err) {
    return std::error_code(err, std::generic_category()).message();
}

}  // namespace

// The page has no directories to hold.
void DirHandle::reset() {
    fd = -1;
}

Storage::Storage(std::string dir) : dir_(std::move(dir)) {
    if (dir_.empty()) dir_ = ".";
}

std::string Storage::path(std::string_view name) const {
    return dir_ + "/" + std::string(name);
}

bool Storage::exists(std::string_view name) const {
    return validName(name) && idle_file_size(std::string(name).c_str()) >= 0;
}

// The page's file table keeps no change stamps; without one, a caller that would trust a stamp reads
// the file instead.
std::optional<FileStamp> Storage::stamp(std::string_view) const {
    return std::nullopt;
}

std::optional<std::string> Storage::read(std::string_view name) const {
    if (!validName(name)) return std::nullopt;
    const std::string key(name);
    const int size = idle_file_size(key.c_str());
    if (size < 0) return std::nullopt;
    if (size > kMaxReadBytes) {
        log().warn("storage: {} is not a readable file of sensible size", path(name));
        return std::nullopt;
    }
    std::string out(size_t(size), '\0');
    if (size > 0) idle_file_copy(key.c_str(), out.data());
    return out;
}

bool Storage::replace(std::string_view name, std::string_view bytes, std::string* error, unsigned) {
    lastError_ = 0;
    auto fail = [&](const std::string& why, int err = EIO) {
        lastError_ = err;
        log().error("storage: replacing {} failed: {}", path(name), why);
        if (error) *error = why;
        return false;
    };
    if (!validName(name)) return fail("not a file name");
    // The page has one step: the transaction that puts the bytes.
    if (int err = fault(IoStep::Write))
        return fail(std::string(ioStepName(IoStep::Write)) + ": " + describe(err), err);
    if (!idle_file_replace(std::string(name).c_str(), bytes.data(), int(bytes.size())))
        return fail("the page's storage refused the file");
    return true;
}

std::string Storage::moveAside(std::string_view name, std::string_view suffix) {
    if (!validName(name) || suffix.find('/') != std::string_view::npos) return {};
    const std::string base = std::string(name) + std::string(suffix);
    std::string to = base;
    for (int i = 1; exists(to) && i < 1000; ++i) to = base + "-" + std::to_string(i);
    if (exists(to)) {
        log().error("storage: no free name to move {} aside", path(name));
        return {};
    }
    int err = fault(IoStep::Rename);
    if (!err && !idle_file_rename(std::string(name).c_str(), to.c_str())) err = ENOENT;
    if (err) {
        log().error("storage: moving {} aside failed: {} (errno {})", path(name), describe(err), err);
        return {};
    }
    return to;
}

bool Storage::remove(std::string_view name) {
    if (!validName(name)) return false;
    if (exists(name)) idle_file_remove(std::string(name).c_str());
    return true;
}

// One table holds every folder's files; the callers pick theirs by name.
std::vector<std::string> Storage::list() const {
    std::vector<std::string> names;
    char* text = idle_file_names();
    std::string_view all(text);
    while (!all.empty()) {
        const size_t end = all.find('\n');
        std::string_view name = all.substr(0, end);
        if (validName(name)) names.emplace_back(name);
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }
    std::free(text);
    return names;
}

bool Storage::ensureDir(std::string*) const {
    return true;  // the page's file table is always there
}

bool Storage::syncDir(std::string*) const {
    return true;
}

std::string defaultDataDir() {
    return "idle-game";
}

}  // namespace plat
