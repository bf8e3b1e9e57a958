#pragma once
// The cloud-save text protocol as the game's client speaks it. A request is the concatenation
//   register  注册 A 注册的分割符号 P 结束
//   login     登录 A 登录的分割符号 P 结束
//   upload    上传 A 上传的分割符号 P 上传的分割符号头验证上传的分割符号 J 上传的分割符号尾验证结束
//   download  下载 A 下载的分割符号 P 结束
// (A account, P password, J the save's JSON text), and the reply is one text, after which the server
// closes the connection. Register, login and upload replies are read by the client with one receive of
// 1024 bytes; a download reply ("下载", four characters, J, "结尾验证") may be 102,400 bytes at most.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "services/json_scan.h"

namespace svc::wire {

enum class Op { Register, Login, Upload, Download };

inline constexpr std::string_view kEnd = "结束";
inline constexpr std::string_view kUploadHead = "头验证上传的分割符号";  // after the upload's P separator
inline constexpr std::string_view kUploadTail = "上传的分割符号尾验证结束";
inline constexpr std::string_view kDownloadTag = "云端存档";  // the four characters after "下载"
inline constexpr std::string_view kDownloadEnd = "结尾验证";
inline constexpr size_t kMaxDownloadReply = 102400;
inline constexpr size_t kMaxReplyRead = 1024;  // the client's one receive for the other replies
inline constexpr size_t kOpBytes = 6;          // every operation word is two characters of UTF-8

// The longest save whose download reply still fits the client's buffer.
inline constexpr size_t kMaxSaveBytes =
    kMaxDownloadReply - kOpBytes - kDownloadTag.size() - kDownloadEnd.size();

// Account names and passwords, counted in characters.
inline constexpr size_t kMaxNameChars = 20;
inline constexpr size_t kMaxPasswordChars = 64;

std::string_view opWord(Op op);     // "注册", "登录", "上传", "下载"
std::string_view separator(Op op);  // "注册的分割符号", ...
std::string_view opName(Op op);     // "register", ... for logs and metrics

struct Request {
    Op op = Op::Login;
    std::string account;
    std::string password;
    std::string save;  // upload only
};

// Reads one request from bytes as they arrive. Fields are cut by position: the account ends at the first
// separator (names may not contain one), the password at the next marker, and an upload's save is the
// one JSON object that follows, however many marker words its strings hold.
class RequestReader {
  public:
    enum class Status {
        NeedMore,
        Complete,
        UnknownOp,  // not this protocol: the connection is closed without a reply
        Malformed,
        TooLarge,
        Truncated,  // the peer finished sending before the end of the request
    };

    // `maxUploadBytes` bounds an upload request; the other requests are small and bounded much lower.
    explicit RequestReader(size_t maxUploadBytes);

    Status feed(std::string_view bytes);
    // The peer closed its sending side.
    Status finish();

    Status status() const { return status_; }
    std::optional<Op> op() const { return op_; }
    const Request& request() const { return request_; }
    size_t bytes() const { return buf_.size(); }

  private:
    Status parse();
    Status parseSmall();
    Status parseUpload();

    static constexpr size_t kMaxSmallBytes = 4096;
    size_t maxUpload_;
    std::string buf_;
    Status status_ = Status::NeedMore;
    std::optional<Op> op_;
    Request request_;
    // Upload progress: where the password starts and the save starts, once known.
    size_t passwordAt_ = 0;
    size_t saveAt_ = 0;
    JsonObjectScanner scanner_;
};

// Why an account name or password is refused at registration, as the register reply's message (without
// the leading "注册"); nothing when both are acceptable.
std::optional<std::string_view> refuseCredentials(std::string_view account, std::string_view password);

// Replies. Each starts with its operation word, and all but the download's fit the client's one receive.
namespace reply {
inline constexpr std::string_view kRegistered = "注册注册成功，请登录绑定账号";
inline constexpr std::string_view kNameTaken = "注册该账号已被注册，请换一个账号";
inline constexpr std::string_view kLoggedIn = "登录登陆成功";
inline constexpr std::string_view kUploaded = "上传上传成功";
inline constexpr std::string_view kSaveTooLarge = "上传存档过大，无法保存到云端";
inline constexpr std::string_view kSaveMalformed = "上传存档数据不完整，未保存";
inline constexpr std::string_view kNoSave = "下载该账号还没有云端存档";

// The refusals shared by every operation; `op` gives the leading word.
std::string wrongCredentials(Op op);  // unknown account and wrong password alike
std::string lockedOut(Op op);
std::string malformed(Op op);
std::string tooLarge(Op op);
std::string truncated(Op op);
std::string busy(Op op);
std::string tooFrequent(Op op);
std::string storageDown(Op op);

// "下载" + the four characters + the save + "结尾验证".
std::string download(std::string_view save);
}  // namespace reply

}  // namespace svc::wire
