// The phone build's files served at / on the HTTP port of the real idle-services: media types,
// precompressed copies, cache rules, and nothing outside the folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "service_process.h"
#include "services/web_files.h"
#include "web_client.h"

namespace {

using namespace svctest;
namespace fs = std::filesystem;

// Creates missing parent folders first. The temporary stream is closed at the end of the
// statement, so the file is complete before the next step.
void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Runs a real service over a small folder tree built anew for each test. The tests tell files
// apart by their short contents, so each body shows which file was sent.
class WebFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string root = dir_.file("phone"), out = dir_.file("outside");
        write(root + "/index.html", "<!doctype html>首页");
        // The length is given because the data starts with a NUL byte; without it the string would
        // be empty.
        write(root + "/game.wasm", std::string("\0asm\1\0\0\0", 8));
        // Not real compressed data: the client does not decompress, so the body shows directly
        // which copy was chosen.
        write(root + "/game.wasm.br", "BROTLI");
        write(root + "/game.wasm.gz", "GZIP");
        write(root + "/sw.js", "self.addEventListener('fetch', () => {});");
        write(root + "/manifest.webmanifest", "{}");
        write(root + "/icons/icon-192.png", "PNG");
        write(root + "/game.3f2a9c1b.js", "hashed");
        write(root + "/sub/index.html", "sub page");
        fs::create_directories(root + "/empty");
        write(root + "/.hidden", "hidden");
        write(root + "/leak.js", "plain leak");
        write(out + "/secret.txt", "secret");
        write(out + "/leak.js.br", "secret br");
        // Three of these links lead out of the root: a file, a whole folder and a precompressed
        // copy beside an ordinary leak.js. The fourth stays inside and must still be served, so
        // links as such are not refused.
        fs::create_symlink(out + "/secret.txt", root + "/link-out.txt");
        fs::create_symlink(out, root + "/escape");
        fs::create_symlink(out + "/leak.js.br", root + "/leak.js.br");
        fs::create_symlink(root + "/index.html", root + "/link-in.html");
        auto a = testSettings();
        a.insert(a.end(), {"--data-dir", dir_.path(), "--set", "web.root=" + root});
        server_ = std::make_unique<ServiceProcess>(a, dir_.file("log.txt"));
        ASSERT_TRUE(server_->ready()) << server_->log();
    }

    TempDir dir_;
    // Declared after dir_, so the service is destroyed before the folder it serves from.
    std::unique_ptr<ServiceProcess> server_;
};

TEST_F(WebFilesTest, ServesTheFolderWithTypesEncodingsAndCacheRules) {
    // 86400 seconds is one day and 31536000 is 365 days. The year goes to the script with a hash
    // in its name, the day to the icon; pages, the manifest, sw.js and game.wasm are revalidated.
    const std::string noCache = "no-cache", day = "public, max-age=86400",
                      year = "public, max-age=31536000, immutable";
    // vary is true for each game.wasm row, even where the plain file is sent, because the answer
    // depends on the request header. With "*" both copies are acceptable and br is chosen;
    // "br;q=0, gzip;q=0.5" rules br out and leaves gzip. leak.js expects no Vary, since its only
    // copy is not offered.
    struct Case {
        std::string target, acceptEncoding;
        std::string type, encoding, cache, body;
        bool vary = false;
    } cases[] = {
        {"/", "", "text/html; charset=utf-8", "", noCache, "<!doctype html>首页"},
        {"/index.html", "gzip, br", "text/html; charset=utf-8", "", noCache, "<!doctype html>首页"},
        {"/game.wasm", "gzip, deflate, br", "application/wasm", "br", noCache, "BROTLI", true},
        {"/game.wasm", "gzip", "application/wasm", "gzip", noCache, "GZIP", true},
        {"/game.wasm", "br;q=0, gzip;q=0.5", "application/wasm", "gzip", noCache, "GZIP", true},
        {"/game.wasm", "*", "application/wasm", "br", noCache, "BROTLI", true},
        {"/game.wasm", "identity", "application/wasm", "", noCache, std::string("\0asm\1\0\0\0", 8), true},
        {"/game.wasm", "", "application/wasm", "", noCache, std::string("\0asm\1\0\0\0", 8), true},
        {"/sw.js", "", "text/javascript; charset=utf-8", "", noCache,
         "self.addEventListener('fetch', () => {});"},
        {"/manifest.webmanifest", "", "application/manifest+json", "", noCache, "{}"},
        {"/icons/icon-192.png", "", "image/png", "", day, "PNG"},
        {"/game.3f2a9c1b.js", "", "text/javascript; charset=utf-8", "", year, "hashed"},
        {"/sub/", "", "text/html; charset=utf-8", "", noCache, "sub page"},
        {"/sub", "", "text/html; charset=utf-8", "", noCache, "sub page"},
        {"/link-in.html", "", "text/html; charset=utf-8", "", noCache, "<!doctype html>首页"},
        // A copy whose real place is outside the folder is not offered.
        {"/leak.js", "br", "text/javascript; charset=utf-8", "", noCache, "plain leak"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.target + " with " + c.acceptEncoding);
        std::vector<std::string> h;
        // An empty value means the header is left out, not sent empty.
        if (!c.acceptEncoding.empty()) h.push_back("Accept-Encoding: " + c.acceptEncoding);
        WebReply r = webRequest(server_->httpPort(), "GET", c.target, h);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.header("content-type"), c.type);
        EXPECT_EQ(r.header("content-encoding"), c.encoding);
        EXPECT_EQ(r.header("cache-control"), c.cache);
        // header() gives an empty string for a missing header, so the rows with "" expect no Vary,
        // and likewise no Content-Encoding.
        EXPECT_EQ(r.header("vary"), c.vary ? "Accept-Encoding" : "");
        EXPECT_EQ(r.header("x-content-type-options"), "nosniff");
        EXPECT_EQ(r.body, c.body);
    }
}

// Besides links and hidden files, the targets try escapes: %2e is a dot, %2f a slash, %00 a NUL,
// and %zz is no valid escape. "/icons/%2e%2e/index.html" would resolve to a file inside the folder
// and still gets 404, so a parent step is refused wherever it leads.
TEST_F(WebFilesTest, NothingOutsideTheFolderAndNoListings) {
    for (const char* target :
         {"/empty/", "/empty", "/.hidden", "/missing.js", "/link-out.txt", "/escape/secret.txt", "/escape/",
          "/../outside/secret.txt", "/%2e%2e/outside/secret.txt", "/icons/..%2f..%2foutside/secret.txt",
          "/icons/%2e%2e/index.html", "/sub//index.html", "/index.html%00.png", "/sub\\..\\index.html",
          "/%zz"}) {
        SCOPED_TRACE(target);
        WebReply r = webRequest(server_->httpPort(), "GET", target);
        EXPECT_EQ(r.status, 404);
        // Some targets contain the word themselves, so this also requires that their 404 page does
        // not repeat the path.
        EXPECT_EQ(r.body.find("secret"), std::string::npos);
    }
    // The services' own routes still answer beside the files.
    EXPECT_EQ(webRequest(server_->httpPort(), "GET", "/time").status, 200);
}

TEST_F(WebFilesTest, HeadRevalidationAndMethods) {
    const int port = server_->httpPort();
    // HEAD must describe the same copy that GET would send: "BROTLI" is 6 bytes long, while the
    // plain file has 8.
    WebReply head = webRequest(port, "HEAD", "/game.wasm", {"Accept-Encoding: br"});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), "6");  // of the copy sent
    EXPECT_EQ(head.header("content-encoding"), "br");
    EXPECT_EQ(head.body, "");

    for (const std::string ae : {"br", ""}) {
        SCOPED_TRACE(ae);
        std::vector<std::string> h;
        if (!ae.empty()) h.push_back("Accept-Encoding: " + ae);
        const std::string etag = webRequest(port, "GET", "/game.wasm", h).header("etag");
        ASSERT_FALSE(etag.empty());
        // The tag is sent back with the same Accept-Encoding it was obtained with, since the br
        // copy and the plain file have different tags.
        h.push_back("If-None-Match: " + etag);
        WebReply again = webRequest(port, "GET", "/game.wasm", h);
        EXPECT_EQ(again.status, 304);
        EXPECT_EQ(again.body, "");
        EXPECT_EQ(again.header("etag"), etag);
    }
    // Each encoding is its own representation.
    EXPECT_NE(webRequest(port, "GET", "/game.wasm", {"Accept-Encoding: br"}).header("etag"),
              webRequest(port, "GET", "/game.wasm").header("etag"));
    // The file exists, so the refusal is about the method and is 405, not 404.
    EXPECT_EQ(webRequest(port, "POST", "/index.html").status, 405);
}

// With no web.root set, the default is found from the executable's path: up from bin to /opt/idle,
// then share/idle-game/phone. A configured folder is returned as it stands.
TEST(WebFolder, DefaultBesideTheExecutableAndAMissingOneNamed) {
    EXPECT_EQ(svc::phoneBuildFolder("", "/opt/idle/bin/idle-services"), "/opt/idle/share/idle-game/phone");
    EXPECT_EQ(svc::phoneBuildFolder("/srv/phone", "/opt/idle/bin/idle-services"), "/srv/phone");
    // A build tree without the installed folder finds the phone build's own output.
    TempDir tree;
    // Only the phone build's output exists at this point, so the lookup from
    // build/release/services falls back to build/wasm/phone.
    std::filesystem::create_directories(tree.file("build/wasm/phone"));
    EXPECT_EQ(svc::phoneBuildFolder("", tree.file("build/release/services/idle-services")),
              tree.file("build/wasm/phone"));
    // With both folders present the installed one wins. It has to be created after the check
    // above, or the fallback would never be seen.
    std::filesystem::create_directories(tree.file("build/release/share/idle-game/phone"));
    EXPECT_EQ(svc::phoneBuildFolder("", tree.file("build/release/services/idle-services")),
              tree.file("build/release/share/idle-game/phone"));

    TempDir dir;
    auto a = testSettings();
    a.insert(a.end(), {"--data-dir", dir.path(), "--set", "web.root=" + dir.file("nowhere")});
    RunResult r = runServices(a, dir.path());
    // A root that does not exist stops start-up, and the message names the path so that the
    // setting can be corrected.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("web.root: no folder at " + dir.file("nowhere")), std::string::npos) << r.output;
}

// Names match whole and without regard to case, so "BR" counts while "xbr" and "gzipped" do not. A
// weight of zero, also written 0.000, refuses the encoding. An explicit entry beats the wildcard:
// "*;q=0, gzip" allows only gzip, and "br;q=0, *" allows gzip but not br.
TEST(WebFolder, AcceptEncodingValues) {
    struct Case {
        const char* header;
        bool br, gzip;
    } cases[] = {
        {"", false, false},
        {"gzip, deflate, br", true, true},
        {"BR", true, false},
        {"br;q=0", false, false},
        {"br; q=0.000, gzip;q=1", false, true},
        {"br;q=0.1", true, false},
        {"*", true, true},
        {"*;q=0, gzip", false, true},
        {"br;q=0, *", false, true},
        {"xbr, gzipped", false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.header);
        // Both encodings are asked of the same header, so each row also shows that a weight given
        // to one does not carry over to the other.
        EXPECT_EQ(svc::acceptsEncoding(c.header, "br"), c.br);
        EXPECT_EQ(svc::acceptsEncoding(c.header, "gzip"), c.gzip);
    }
}

}  // namespace
