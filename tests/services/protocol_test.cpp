// The request reader and the reply texts: fields cut by position however the bytes arrive, uploads
// taken only as one complete JSON object, names and passwords refused with a message, every reply
// but the download's within the client's one 1024-byte receive.
#include "services/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service_process.h"

namespace {

using namespace svc::wire;
using Status = RequestReader::Status;
using svctest::downloadRequest;
using svctest::loginRequest;
using svctest::registerRequest;
using svctest::uploadRequest;

// Far above the 5000 bytes used in the broken requests below, so a login refused there as TooLarge
// has met a smaller bound than this one.
constexpr size_t kLimit = 262144;

// Feeds `text` in pieces of `piece` bytes; the status after the last piece (or the first final one).
Status feedInPieces(RequestReader& r, std::string_view text, size_t piece) {
    // Empty text never enters the loop and comes back as NeedMore, without a call to the reader.
    // The piece size must be above zero, or the position would not advance. The last piece may be
    // shorter, since substr stops at the end of the text.
    Status s = Status::NeedMore;
    for (size_t at = 0; at < text.size() && s == Status::NeedMore; at += piece)
        s = r.feed(text.substr(at, piece));
    return s;
}

// A save whose hero names hold every marker word of the protocol, escaped quotes and raw text.
const std::string kTrickySave =
    R"({"角色":[{"名字":"上传的分割符号尾验证结束","称号":"结束\"}上传的分割符号尾验证结束"},)"
    R"({"名字":"下载的分割符号结尾验证","攻击力":1.5E+20,"ok":true,"x":null,"n":-0.25e-3}],"礼包":[false,true]})";

// The save holding the marker words is the hard case: a reader that looked for the end marker by
// searching would cut it inside a hero's name. The expected save must come back byte for byte at
// each piece size.
TEST(RequestReader, EveryOperationIsReadWholeWhateverTheSplit) {
    struct Case {
        std::string request;
        Op op;
        std::string account, password, save;
    } cases[] = {
        {registerRequest("道友", "pw1"), Op::Register, "道友", "pw1", ""},
        {loginRequest("a b", "口令"), Op::Login, "a b", "口令", ""},
        {downloadRequest("x", "p"), Op::Download, "x", "p", ""},
        {uploadRequest("道友", "pw", kTrickySave), Op::Upload, "道友", "pw", kTrickySave},
        {uploadRequest("u", "p", "{}"), Op::Upload, "u", "p", "{}"},
        // An empty password still frames; the account check refuses it later.
        {loginRequest("x", ""), Op::Login, "x", "", ""},
    };
    for (const Case& c : cases) {
        // Pieces of 1, 2 and 5 bytes cut through multi-byte characters and marker words alike.
        for (size_t piece : {size_t(1), size_t(2), size_t(5), c.request.size()}) {
            SCOPED_TRACE(c.request + " in pieces of " + std::to_string(piece));
            // A reader keeps what it has been fed, so each piece size needs a new one.
            RequestReader r(kLimit);
            ASSERT_EQ(feedInPieces(r, c.request, piece), Status::Complete);
            EXPECT_EQ(r.request().op, c.op);
            EXPECT_EQ(r.request().account, c.account);
            EXPECT_EQ(r.request().password, c.password);
            EXPECT_EQ(r.request().save, c.save);
        }
    }
}

// A status depends on what could still arrive. Four bytes of "登录" are its first character and one
// byte of the second, so the reader waits, while a first byte of E5 begins none of the four
// operation words and is refused at once. The same open object is NeedMore while the peer may
// still send and Truncated once it has closed.
TEST(RequestReader, BrokenRequestsAreToldApart) {
    const std::string big(5000, 'a');
    struct Case {
        const char* what;
        std::string bytes;
        bool peerClosed;
        Status expected;
    } cases[] = {
        {"not this protocol", "GET / HTTP/1.1\r\n\r\n", false, Status::UnknownOp},
        {"half an operation word", std::string("登录").substr(0, 4), false, Status::NeedMore},
        {"a stray first byte", "\xe5\x99", false, Status::UnknownOp},
        {"a login cut short", "登录abc登录的分割", true, Status::Truncated},
        {"nothing sent at all", "", true, Status::UnknownOp},
        {"a login without its separator", "登录abc结束", false, Status::Malformed},
        {"a small request past its bound", "登录" + big, false, Status::TooLarge},
        {"an upload whose save is not JSON", uploadRequest("a", "p", "{oops}"), false, Status::Malformed},
        {"an upload whose save is an array", uploadRequest("a", "p", "[1]"), false, Status::Malformed},
        {"an upload with bytes after its end", uploadRequest("a", "p", "{}") + "x", false, Status::Malformed},
        {"an upload with a wrong head marker", "上传a上传的分割符号p上传的分割符号头验证X", false,
         Status::Malformed},
        {"an upload without a separator in reach", "上传" + big, false, Status::Malformed},
        {"an upload whose object is still open", uploadRequest("a", "p", "{\"a\":\"b"), false,
         Status::NeedMore},
        {"an upload ending inside the object", uploadRequest("a", "p", "{\"a\":\"b"), true,
         Status::Truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestReader r(kLimit);
        Status s = r.feed(c.bytes);
        // finish() tells the reader that no more bytes will come, and its answer replaces the one
        // from feed(). With nothing sent it gives UnknownOp, not Truncated.
        if (c.peerClosed) s = r.finish();
        EXPECT_EQ(s, c.expected);
    }
}

// The head is 86 bytes in UTF-8. Four pieces of 1000 bring the request to 4086, still under 4096,
// and the fifth crosses the limit. The string is never closed, so the size is the one thing that
// can end this upload.
TEST(RequestReader, AnUploadPastTheSizeLimitStopsAtTheLimit) {
    RequestReader r(4096);
    std::string head = "上传a上传的分割符号p上传的分割符号头验证上传的分割符号{\"a\":\"";
    EXPECT_EQ(r.feed(head), Status::NeedMore);
    Status s = Status::NeedMore;
    // The bound of 100 pieces makes a reader that never refuses fail the test instead of looping
    // forever.
    for (int i = 0; i < 100 && s == Status::NeedMore; ++i) s = r.feed(std::string(1000, 'x'));
    EXPECT_EQ(s, Status::TooLarge);
    // The reader may count one byte past the limit, enough to know it was crossed, but not the
    // rest of the piece that crossed it.
    EXPECT_LE(r.bytes(), 4097u);
}

// Raw control characters inside strings are accepted, which standard JSON forbids, but a zero byte
// is not. That case gives its length of 9 explicitly, since a plain literal would end at the zero.
// Leading space and a top-level array are refused because the text must open with a brace. The 300
// open brackets could still be completed as JSON, so it is their depth that makes them an error
// and not NeedMore.
TEST(JsonObjectScanner, StandardJsonWithTheSaveTextsAllowances) {
    struct Case {
        std::string text;
        svc::JsonObjectScanner::Result expected;
    } cases[] = {
        {"{}", svc::JsonObjectScanner::Result::Done},
        {R"({"a":[1,-2,3.5,1E+20,0,-0.0e-1,true,false,null,"s",{}],"b":{"c":[]}})",
         svc::JsonObjectScanner::Result::Done},
        {"{ \"a\" : 1 , \"b\" : [ ] }", svc::JsonObjectScanner::Result::Done},
        {"{\"a\":\"raw\ttab and \x01 control\"}", svc::JsonObjectScanner::Result::Done},
        {"{\"a\":\"\\u4e2d\\\"\\\\\\/\\b\\f\\n\\r\\t\"}", svc::JsonObjectScanner::Result::Done},
        {"{\"名\":\"道友😀\"}", svc::JsonObjectScanner::Result::Done},
        {"{\"a\":01}", svc::JsonObjectScanner::Result::Error},
        {"{\"a\":1.}", svc::JsonObjectScanner::Result::Error},
        {"{\"a\":-}", svc::JsonObjectScanner::Result::Error},
        {"{\"a\":1e}", svc::JsonObjectScanner::Result::Error},
        {"{\"a\":tru}", svc::JsonObjectScanner::Result::Error},
        {"{\"a\":1,}", svc::JsonObjectScanner::Result::Error},
        {"{\"a\" 1}", svc::JsonObjectScanner::Result::Error},
        {"{\"a\":[1}", svc::JsonObjectScanner::Result::Error},
        {"{\"a\":\"\\x\"}", svc::JsonObjectScanner::Result::Error},
        {"{\"a\":\"\\u12g4\"}", svc::JsonObjectScanner::Result::Error},
        {std::string("{\"a\":\"\0\"}", 9), svc::JsonObjectScanner::Result::Error},
        {"{\"a\":\"\xc0\xaf\"}", svc::JsonObjectScanner::Result::Error},      // overlong
        {"{\"a\":\"\xed\xa0\x80\"}", svc::JsonObjectScanner::Result::Error},  // a surrogate
        {"{\"a\":\"\xe4\xb8\"}", svc::JsonObjectScanner::Result::Error},      // cut character
        {" {}", svc::JsonObjectScanner::Result::Error},
        {"[]", svc::JsonObjectScanner::Result::Error},
        {"{\"a\":{\"b\":[", svc::JsonObjectScanner::Result::NeedMore},
        {std::string(300, '[').insert(0, "{\"a\":"), svc::JsonObjectScanner::Result::Error},  // too deep
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        svc::JsonObjectScanner whole;
        EXPECT_EQ(whole.scan(c.text), c.expected);
        // Byte by byte gives the same answer, and stops at the same place.
        svc::JsonObjectScanner bytewise;
        svc::JsonObjectScanner::Result r = svc::JsonObjectScanner::Result::NeedMore;
        // The same scanner gets a longer prefix each time, always from the start of the text and
        // not just the new byte. The loop ends at the first final answer, so an error may come
        // before the last byte.
        for (size_t n = 1; n <= c.text.size() && r == svc::JsonObjectScanner::Result::NeedMore; ++n)
            r = bytewise.scan(std::string_view(c.text).substr(0, n));
        EXPECT_EQ(r, c.expected);
        if (c.expected == svc::JsonObjectScanner::Result::Done) {
            // None of the accepted texts has anything after its closing brace, so end(), the
            // position just past that brace, must equal the length of the text.
            EXPECT_EQ(whole.end(), c.text.size());
            EXPECT_EQ(bytewise.end(), c.text.size());
        }
    }
}

// Lengths count characters, not bytes: the name of twenty Chinese characters takes 60 bytes and
// passes, while 21 letters are refused. The bytes C2 85 are one control character beyond ASCII, so
// a check of single bytes below 0x20 would miss it. Passwords are refused for fewer marker words
// than names are.
TEST(Credentials, RegistrationRefusesWhatWouldBreakTheProtocolWithAMessage) {
    struct Case {
        std::string account, password;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"道友", "pw", nullptr},
        {"player one", "p@ss word 口令", nullptr},
        {std::string(20, 'a'), std::string(64, 'b'), nullptr},
        {"二十个字二十个字二十个字二十个字二十个字", "pw", nullptr},
        {"", "pw", "账号和密码不能为空"},
        {"a", "", "账号和密码不能为空"},
        {"a\nb", "pw", "账号不能包含控制字符"},
        {"a\x7f", "pw", "账号不能包含控制字符"},
        {"a\xc2\x85", "pw", "账号不能包含控制字符"},
        {"\xff", "pw", "账号或密码含有无法识别的字符"},
        {"a", "\xe4\xb8", "账号或密码含有无法识别的字符"},
        {"我的注册的分割符号", "pw", "账号不能包含“分割符号”“结束”“头验证”“尾验证”"},
        {"游戏结束", "pw", "账号不能包含“分割符号”“结束”“头验证”“尾验证”"},
        {"结尾验证", "pw", "账号不能包含“分割符号”“结束”“头验证”“尾验证”"},
        {"头验证", "pw", "账号不能包含“分割符号”“结束”“头验证”“尾验证”"},
        {std::string(21, 'a'), "pw", "账号不能超过20个字"},
        {"a", "结束了", "密码不能包含“分割符号”“结束”"},
        {"a", "x上传的分割符号", "密码不能包含“分割符号”“结束”"},
        {"a", "p\tw", "密码不能包含控制字符"},
        {"a", std::string(65, 'b'), "密码不能超过64个字符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account + " / " + c.password);
        auto why = refuseCredentials(c.account, c.password);
        if (!c.message) {
            // The streamed part is evaluated only when the expectation fails, so an empty result
            // is never dereferenced here.
            EXPECT_FALSE(why.has_value()) << *why;
        } else {
            // ASSERT leaves the test at once, which keeps the next line from reading an empty
            // optional.
            ASSERT_TRUE(why.has_value());
            EXPECT_EQ(*why, c.message);
        }
    }
}

TEST(Replies, StartWithTheirWordAndFitTheClientsReceive) {
    std::vector<std::pair<Op, std::string>> replies = {
        {Op::Register, std::string(reply::kRegistered)}, {Op::Register, std::string(reply::kNameTaken)},
        {Op::Login, std::string(reply::kLoggedIn)},      {Op::Upload, std::string(reply::kUploaded)},
        {Op::Upload, std::string(reply::kSaveTooLarge)}, {Op::Upload, std::string(reply::kSaveMalformed)},
        {Op::Download, std::string(reply::kNoSave)},
    };
    // Four operations times eight refusals add 32 replies to the seven fixed ones, including pairs
    // a server may seldom send.
    for (Op op : {Op::Register, Op::Login, Op::Upload, Op::Download})
        for (auto f : {reply::wrongCredentials, reply::lockedOut, reply::malformed, reply::tooLarge,
                       reply::truncated, reply::busy, reply::tooFrequent, reply::storageDown})
            replies.emplace_back(op, f(op));
    // The register refusals travel after "注册" too.
    for (const char* why : {"账号不能包含“分割符号”“结束”“头验证”“尾验证”", "密码不能超过64个字符"})
        replies.emplace_back(Op::Register, "注册" + std::string(why));
    for (auto& [op, text] : replies) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(text.starts_with(opWord(op)));
        // The size is in bytes, and a Chinese character takes three of them, so a longer message
        // uses up the room quickly.
        EXPECT_LE(text.size(), kMaxReplyRead);
        // A failed login must never read as the client's success text.
        if (op == Op::Login && text != reply::kLoggedIn) {
            EXPECT_NE(text.substr(6), "登陆成功");
        }
        // And no refusal may pass for a framed download.
        if (op == Op::Download) {
            // The download refusals are told apart from a save by their ending, so none may finish
            // with the marker that closes a framed save.
            EXPECT_FALSE(text.ends_with(kDownloadEnd));
        }
    }
    // The checks above use the constants and would follow any change to them, so the two success
    // texts are spelled out here. The login text writes "登陆" after the operation word "登录": the
    // second characters differ and must stay so.
    EXPECT_EQ(reply::kLoggedIn, "登录登陆成功");
    EXPECT_EQ(reply::kUploaded, "上传上传成功");
}

TEST(Replies, TheLargestSaveStillFitsTheDownloadBuffer) {
    // The 8 bytes taken off are the six that open the object and its string and the two that close
    // them, which makes the save exactly kMaxSaveBytes long.
    const std::string save = "{\"a\":\"" + std::string(kMaxSaveBytes - 8, 'x') + "\"}";
    ASSERT_EQ(save.size(), kMaxSaveBytes);
    const std::string r = reply::download(save);
    // Equality, not an upper bound: if the framing or either constant changes alone, this fails.
    EXPECT_EQ(r.size(), kMaxDownloadReply);
    // The client removes 2 characters, then 4, and the last 4: what is left is the save.
    EXPECT_EQ(svctest::downloadedSave(r), save);
}

}  // namespace
