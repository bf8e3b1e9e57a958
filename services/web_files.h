#pragma once
// The phone build's files, served at / on the HTTP port from one folder. Only regular files whose real
// location (links resolved) is inside the folder are served; a folder's own address serves its
// index.html and never a listing. A file with a precompressed copy beside it (NAME.br, NAME.gz) is sent
// as that copy to a client that accepts the encoding. Cache rules: pages, scripts (the service worker
// among them), styles, manifests and modules are revalidated on every use ("no-cache"); names that
// carry a content hash ("game.3f2a9c1b.wasm") never change and are kept a year; other files (pictures,
// sounds) a day.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace svc {

struct WebFile {
    std::string path;           // what to send: the file, or its precompressed copy
    std::string_view type;      // the media type of the file itself
    std::string_view encoding;  // "br", "gzip" or ""
    std::string_view cache;     // Cache-Control
    bool negotiated = false;    // a precompressed copy exists: the reply depends on Accept-Encoding
    uint64_t size = 0;          // of what is sent
    std::string etag;           // of what is sent, quoted
};

class WebFiles {
  public:
    // `folder` "" serves nothing.
    explicit WebFiles(const std::string& folder);
    bool serving() const { return !root_.empty(); }
    const std::string& folder() const { return root_; }

    // The file for a request's path (percent-encoded, without the query), or nothing when there is
    // none to serve.
    std::optional<WebFile> find(std::string_view path, std::string_view acceptEncoding) const;

  private:
    std::optional<std::string> inside(const std::string& path) const;
    std::string root_;  // its real path, or "" when there is nothing to serve
};

// The folder to serve: `setting` when not empty, else share/idle-game/phone beside the folder of the
// running executable (<prefix>/bin/idle-services serves <prefix>/share/idle-game/phone), or, when that
// is missing and the executable is in a build tree (build/PRESET/services/), the phone build's
// build/wasm/phone. `exe` overrides the executable's path (tests).
std::string phoneBuildFolder(const std::string& setting, const std::string& exe = {});

// Whether an Accept-Encoding header value accepts `coding` (q above 0, by name or by "*").
bool acceptsEncoding(std::string_view header, std::string_view coding);

}  // namespace svc
