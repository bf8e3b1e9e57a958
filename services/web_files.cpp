/*
 * Turns a request path into a file under one root folder, with the media type, cache rule, size
 * and etag to send it with. The constructor resolves the folder's real path once. After that, find
 * decodes and checks the path, maps a folder to its index.html, and puts each candidate through
 * inside, so a link leading out of the folder yields nothing. Precompressed copies are looked up
 * last and replace the plain file when acceptsEncoding agrees. phoneBuildFolder separately works
 * out a default folder from the executable's place.
 */
#include "services/web_files.h"

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/web_text.h"

namespace svc {
namespace {

std::optional<std::string> realPath(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

// At least eight hex characters with a decimal digit among them, so a word such as "deadbeef" is
// not taken for a digest and cached for a year.
bool hexWord(std::string_view s) {
    if (s.size() < 8) return false;
    bool digit = false;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (!((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return digit;
}

// "game.3f2a9c1b.wasm", "app-3f2a9c1b.js": a part before the extension that is a hex digest.
bool hashedName(std::string_view name) {
    const size_t dot = name.rfind('.');
    std::string_view stem = name.substr(0, dot);
    while (!stem.empty()) {
        // "app-3f2a9c1b.js" has the stem "app-3f2a9c1b": "app" is too short, then "3f2a9c1b"
        // matches.
        const size_t cut = stem.find_first_of(".-_");
        if (hexWord(stem.substr(0, cut))) return true;
        if (cut == std::string_view::npos) break;
        stem = stem.substr(cut + 1);
    }
    return false;
}

std::string_view cacheRule(std::string_view name, std::string_view type) {
    // Tested before the type, or a hashed script or module would fall under "no-cache" below.
    if (hashedName(name)) return "public, max-age=31536000, immutable";
    for (std::string_view t : {"text/html", "text/javascript", "text/css", "application/json",
                               "application/manifest+json", "application/wasm"})
        if (type.starts_with(t)) return "no-cache";
    return "public, max-age=86400";
}

// Each segment a plain name: no "." or "..", no hidden files, no control bytes or backslashes. The
// last segment may be empty (a folder's address).
bool plainPath(std::string_view p) {
    // Drops the leading slash; p must not be empty, which find sees to.
    std::string_view rest = p.substr(1);
    while (true) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        // "/a/b/" ends here with an empty part and passes, while "/a//b" meets its empty part
        // below and fails.
        if (slash == std::string_view::npos) return part.empty() || part.front() != '.';
        if (part.empty() || part.front() == '.') return false;
        rest = rest.substr(slash + 1);
    }
}

bool cleanBytes(std::string_view p) {
    for (char c : p)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\') return false;
    return true;
}

// Size and modification time in nanoseconds, both in hex: 4096 bytes changed at second 1 give
// "1000-3b9aca00", quotes included.
std::string etagOf(const struct stat& st) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ULL +
                      static_cast<unsigned long long>(st.st_mtim.tv_nsec));
    return buf;
}

}  // namespace

WebFiles::WebFiles(const std::string& folder) {
    if (folder.empty()) return;
    struct stat st {};
    auto real = realPath(folder);
    // root_ stays empty when the folder is missing or is no directory, and also for "/" itself;
    // serving() is then false.
    if (real && ::stat(real->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) root_ = *real == "/" ? "" : *real;
}

std::optional<std::string> WebFiles::inside(const std::string& path) const {
    auto real = realPath(path);
    // The character after the prefix must be a slash: with root_ "/srv/web", the path
    // "/srv/web2/x" shares the prefix but lies outside.
    if (!real || !real->starts_with(root_) || (real->size() > root_.size() && (*real)[root_.size()] != '/'))
        return std::nullopt;
    return real;
}

std::optional<WebFile> WebFiles::find(std::string_view path, std::string_view acceptEncoding) const {
    if (!serving() || path.empty() || path.front() != '/') return std::nullopt;
    auto decoded = plat::percentDecode(path, false);
    // These checks need the decoded text, where "%2e%2e" has become "..". A zero byte must go too,
    // as it would cut the path short in c_str().
    if (!decoded || !cleanBytes(*decoded) || !plainPath(*decoded)) return std::nullopt;
    std::string wanted = root_ + *decoded;
    if (wanted.back() == '/') wanted += "index.html";
    auto real = inside(wanted);
    struct stat st {};
    if (!real || ::stat(real->c_str(), &st) != 0) return std::nullopt;
    if (S_ISDIR(st.st_mode)) {
        // A folder asked for without its final slash. The index goes through inside again because
        // it may itself be a link.
        wanted += "/index.html";
        real = inside(wanted);
        if (!real || ::stat(real->c_str(), &st) != 0) return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    // Type and cache rule follow the name asked for, not the name a link resolves to.
    const std::string_view name = std::string_view(wanted).substr(wanted.rfind('/') + 1);
    WebFile f;
    f.path = *real;
    f.type = plat::mimeType(name);
    if (f.type.empty()) f.type = "application/octet-stream";
    f.cache = cacheRule(name, f.type);
    f.size = uint64_t(st.st_size);
    f.etag = etagOf(st);
    if (name.ends_with(".br") || name.ends_with(".gz")) return f;
    // The smaller encoding first.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kCopies = {
        {{"br", ".br"}, {"gzip", ".gz"}}};
    for (auto& [coding, ext] : kCopies) {
        auto copy = inside(wanted + std::string(ext));
        struct stat cs {};
        if (!copy || ::stat(copy->c_str(), &cs) != 0 || !S_ISREG(cs.st_mode)) continue;
        // Set even when the client refuses the copy, since the plain reply then depends on the
        // header as well.
        f.negotiated = true;
        // The first accepted coding wins, so "gzip, br" still gets br when both copies exist.
        if (!f.encoding.empty() || !acceptsEncoding(acceptEncoding, coding)) continue;
        f.path = *copy;
        f.encoding = coding;
        f.size = uint64_t(cs.st_size);
        f.etag = etagOf(cs);
        // Goes in before the closing quote, giving "1000-3b9aca00-br", so two encodings differ
        // even with equal size and time.
        f.etag.insert(f.etag.size() - 1, "-" + std::string(coding));
    }
    return f;
}

std::string phoneBuildFolder(const std::string& setting, const std::string& exe) {
    if (!setting.empty()) return setting;
    std::error_code ec;
    const std::filesystem::path self =
        exe.empty() ? std::filesystem::read_symlink("/proc/self/exe", ec) : std::filesystem::path(exe);
    if (ec || self.empty()) return "";
    const std::filesystem::path installed =
        self.parent_path().parent_path() / "share" / "idle-game" / "phone";
    // A build tree: build/PRESET/services/idle-services beside the phone build's build/wasm/phone.
    const std::filesystem::path built = self.parent_path().parent_path().parent_path() / "wasm" / "phone";
    // From build/debug/services/idle-services, three parents up is build, hence build/wasm/phone.
    // When neither folder exists the installed path is returned all the same, and a WebFiles built
    // on it serves nothing.
    if (!std::filesystem::is_directory(installed, ec) && std::filesystem::is_directory(built, ec))
        return built.string();
    return installed.string();
}

// `coding` must be in lower case, as the header's names are lowered before the comparison.
bool acceptsEncoding(std::string_view header, std::string_view coding) {
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    };
    // Kept apart so that a coding's own entry beats "*" in either order: "*, br;q=0" refuses br
    // but accepts gzip.
    std::optional<bool> named, star;
    while (!header.empty()) {
        const size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const size_t semi = item.find(';');
        const std::string name = plat::asciiLower(trim(item.substr(0, semi)));
        bool positive = true;
        if (semi != std::string_view::npos) {
            const std::string params = plat::asciiLower(item.substr(semi + 1));
            const size_t q = params.find("q=");
            // q=0, q=0.0, q=0.000: refused; anything else is some preference.
            if (q != std::string::npos) {
                std::string_view v = trim(std::string_view(params).substr(q + 2));
                v = v.substr(0, v.find_first_of("; "));
                // Any character besides "0" and "." counts as a preference: "0.001" passes, "0.0"
                // and an empty value do not.
                positive = v.find_first_not_of("0.") != std::string_view::npos;
            }
        }
        if (name == coding) named = positive;
        if (name == "*") star = positive;
    }
    return named ? *named : star.value_or(false);
}

}  // namespace svc
