// The HTTP port over TLS with a throwaway certificate: time, files and the cloud-save WebSocket over
// https and wss, and what start-up says about TLS settings that cannot work.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "service_process.h"
#include "services/protocol.h"
#include "web_client.h"

namespace {

using namespace svctest;
namespace reply = svc::wire::reply;

// Each test starts with a folder holding a new certificate, its key and a one-line page; args()
// then turns a certificate and key into start-up settings. No service is started here, since one
// test needs it to run and the other needs it to refuse.
class TlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cert_ = makeTestCertificate(dir_.path());
        // makeTestCertificate sends the command's output to openssl.log in the same folder, so a
        // failure here shows the reason. The assertion also keeps the test body from running with
        // empty paths.
        ASSERT_FALSE(cert_.certificate.empty()) << readFile(dir_.file("openssl.log"));
        std::filesystem::create_directories(dir_.file("phone"));
        std::ofstream(dir_.file("phone/index.html")) << "<!doctype html>首页";
    }

    // The pair is passed in, not taken from cert_, so that a test can mix files that do not belong
    // together or leave one empty, which becomes a bare "tls.key=".
    std::vector<std::string> args(const std::string& certificate, const std::string& key) {
        auto a = testSettings();
        a.insert(a.end(), {"--data-dir", dir_.path(), "--set", "web.root=" + dir_.file("phone"), "--set",
                           "tls.certificate=" + certificate, "--set", "tls.key=" + key});
        return a;
    }

    TempDir dir_;
    TestCertificate cert_;
};

TEST_F(TlsTest, HttpsAndWssServeWhatPlainHttpDoes) {
    ServiceProcess s(args(cert_.certificate, cert_.key), dir_.file("log.txt"));
    ASSERT_TRUE(s.ready()) << s.log();
    EXPECT_NE(s.log().find("(TLS)"), std::string::npos);
    // The certificate is self-signed, so it serves as its own authority: the client checks the
    // server against the same file the server presents.
    const Tls tls{cert_.certificate};
    const int port = s.httpPort();
    EXPECT_EQ(webRequest(port, "GET", "/time", {}, tls).status, 200);
    WebReply page = webRequest(port, "GET", "/", {}, tls);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<!doctype html>首页");

    // The page's own origin is an https one now.
    const std::string own = "https://127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(webRequest(port, "GET", "/time", {"Origin: " + own}, tls).header("access-control-allow-origin"),
              own);
    // Same host and port as the accepted origin with only the scheme changed, so the refusal shows
    // that the scheme counts too.
    SaveSocket plainOrigin(port, "http://127.0.0.1:" + std::to_string(port), tls);
    EXPECT_FALSE(plainOrigin.open());
    SaveSocket ws(port, own, tls);
    ASSERT_TRUE(ws.open()) << ws.error();
    EXPECT_EQ(ws.request(registerRequest("道友", "口令")), reply::kRegistered);
    EXPECT_EQ(ws.request(uploadRequest("道友", "口令", "{\"关卡\":3}")), reply::kUploaded);
    EXPECT_EQ(downloadedSave(ws.request(downloadRequest("道友", "口令")).value_or("")), "{\"关卡\":3}");

    // Plain HTTP on the TLS port gets no HTTP answer, and the port goes on serving.
    Exchange plain = talk(port, "GET /time HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(plain.closed);
    EXPECT_FALSE(plain.reply.starts_with("HTTP/"));
    EXPECT_EQ(webRequest(port, "GET", "/time", {}, tls).status, 200);
    // A client that trusts another certificate refuses this server: the check is real.
    TempDir elsewhere;
    TestCertificate other = makeTestCertificate(elsewhere.path());
    ASSERT_FALSE(other.certificate.empty());
    // The handshake fails inside connect(), before a request is written, so the reply keeps its
    // default status 0.
    EXPECT_EQ(webRequest(port, "GET", "/time", {}, Tls{other.certificate}).status, 0);
    EXPECT_EQ(readFile(dir_.file("log.txt")).find("PRIVATE KEY"), std::string::npos);
}

TEST_F(TlsTest, StartUpRefusesTlsSettingsThatCannotWork) {
    TempDir second;
    TestCertificate stranger = makeTestCertificate(second.path());
    ASSERT_FALSE(stranger.certificate.empty());
    struct Case {
        const char* what;
        std::string certificate, key;
        int status;
        std::string message;
    } cases[] = {
        {"certificate without key", cert_.certificate, "", 2,
         "key 'tls.key': expected a PEM file when 'tls.certificate' names one"},
        {"key without certificate", "", cert_.key, 2,
         "key 'tls.certificate': expected a PEM file when 'tls.key' names one"},
        {"no such certificate", dir_.file("none.pem"), cert_.key, 1, "tls.certificate: cannot use "},
        {"a key that is not a key", cert_.certificate, cert_.certificate, 1, "tls.key: cannot use "},
        {"another certificate's key", cert_.certificate, stranger.key, 1, "tls.key: cannot use "},
    };
    // Rows with half of the pair empty expect status 2; rows that name both but with an unusable
    // file expect 1. In the last row each file is good on its own and only the match fails.
    // Messages are searched for as fragments, so the text after "cannot use " may vary.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = runServices(args(c.certificate, c.key), dir_.path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("PRIVATE KEY"), std::string::npos);
    }
}

}  // namespace
