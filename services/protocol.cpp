/*
 * Reads cloud-save requests from a byte stream, checks their credentials and builds the reply
 * texts. feed() gathers bytes in buf_ and parses again after each piece: the operation word comes
 * first and picks parseSmall() or parseUpload(), which fill request_ and report whether more is
 * needed. Any status other than NeedMore is final, and finish() settles a request whose input has
 * ended. Parsing checks form only, so refuseCredentials() is a separate step on the parsed name
 * and password.
 */
#include "services/protocol.h"

#include <array>

#include "platform/utf8.h"

namespace svc::wire {
namespace {

constexpr std::array<Op, 4> kOps = {Op::Register, Op::Login, Op::Upload, Op::Download};

// How far into a request a field may run before its separator must have appeared. Far above any
// acceptable name or password, so an over-long one is still read and refused with a message.
constexpr size_t kFieldWindow = 1024;

// Words that would make a request ambiguous if a name or password held them.
constexpr std::array<std::string_view, 4> kNameWords = {"分割符号", "结束", "头验证", "尾验证"};
constexpr std::array<std::string_view, 2> kPasswordWords = {"分割符号", "结束"};

bool control(char32_t c) {
    // C0 controls, DEL with the C1 controls, and the Unicode line and paragraph separators.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// A search by bytes is enough: in valid UTF-8 a match cannot begin in the middle of a character.
// refuseCredentials() has decoded both strings before it gets here.
template <size_t N>
bool holdsAny(std::string_view s, const std::array<std::string_view, N>& words) {
    for (auto w : words)
        if (s.find(w) != std::string_view::npos) return true;
    return false;
}

}  // namespace

std::string_view opWord(Op op) {
    switch (op) {
        case Op::Register:
            return "注册";
        case Op::Login:
            return "登录";
        case Op::Upload:
            return "上传";
        case Op::Download:
            return "下载";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new Op is not handled.
    return "";
}

std::string_view separator(Op op) {
    switch (op) {
        case Op::Register:
            return "注册的分割符号";
        case Op::Login:
            return "登录的分割符号";
        case Op::Upload:
            return "上传的分割符号";
        case Op::Download:
            return "下载的分割符号";
    }
    return "";
}

std::string_view opName(Op op) {
    switch (op) {
        case Op::Register:
            return "register";
        case Op::Login:
            return "login";
        case Op::Upload:
            return "upload";
        case Op::Download:
            return "download";
    }
    return "";
}

RequestReader::RequestReader(size_t maxUploadBytes) : maxUpload_(maxUploadBytes) {}

RequestReader::Status RequestReader::feed(std::string_view bytes) {
    // Once the request is settled, further bytes are ignored and the same answer is given.
    if (status_ != Status::NeedMore) return status_;
    // Never hold more than one byte past the limit: that is enough to know the limit was passed.
    const size_t limit = op_ && *op_ != Op::Upload ? kMaxSmallBytes : maxUpload_;
    // With a limit of 100 and 98 bytes held, at most 3 more are taken. The subtraction cannot
    // wrap: a request still at NeedMore has not passed its limit. Until the operation is known the
    // upload limit applies, and parseSmall() then refuses a small request that came in too long.
    if (buf_.size() + bytes.size() > limit + 1) bytes = bytes.substr(0, limit + 1 - buf_.size());
    buf_.append(bytes);
    status_ = parse();
    return status_;
}

RequestReader::Status RequestReader::finish() {
    // Input that ends inside the operation word, or before any byte, counts as UnknownOp, not
    // Truncated.
    if (status_ == Status::NeedMore) status_ = op_ ? Status::Truncated : Status::UnknownOp;
    return status_;
}

RequestReader::Status RequestReader::parse() {
    if (!op_) {
        const std::string_view head = std::string_view(buf_).substr(0, kOpBytes);
        for (Op op : kOps)
            if (opWord(op).starts_with(head)) {
                // A partial head must not choose: the words for upload and download share their
                // first two bytes in UTF-8, so two bytes would match Upload for either.
                if (head.size() == kOpBytes) op_ = op;
                break;
            }
        // The head is either the start of some word, and more bytes may complete it, or can no
        // longer become one.
        if (!op_) {
            for (Op op : kOps)
                if (opWord(op).starts_with(head)) return Status::NeedMore;
            return Status::UnknownOp;
        }
        request_.op = *op_;
    }
    return *op_ == Op::Upload ? parseUpload() : parseSmall();
}

RequestReader::Status RequestReader::parseSmall() {
    if (buf_.size() > kMaxSmallBytes) return Status::TooLarge;
    // The client sends the whole request and then waits, so the end word closes it.
    if (buf_.size() < kOpBytes + kEnd.size() || !std::string_view(buf_).ends_with(kEnd))
        return Status::NeedMore;
    const std::string_view sep = separator(*op_);
    // The search starts after the operation word and takes the first separator, which is why a
    // name must not contain one.
    const size_t at = buf_.find(sep, kOpBytes);
    // The separator must end before the end word begins; the size check above keeps the
    // subtraction from wrapping. Empty fields pass here and are left to refuseCredentials().
    if (at == std::string::npos || at + sep.size() > buf_.size() - kEnd.size()) return Status::Malformed;
    request_.account = buf_.substr(kOpBytes, at - kOpBytes);
    // A two-byte name puts `at` at kOpBytes + 2, and the password starts 21 bytes later, the
    // separator being seven characters of three bytes each.
    const size_t p = at + sep.size();
    request_.password = buf_.substr(p, buf_.size() - kEnd.size() - p);
    return Status::Complete;
}

RequestReader::Status RequestReader::parseUpload() {
    if (buf_.size() > maxUpload_) return Status::TooLarge;
    const std::string_view text(buf_);
    const std::string_view sep = separator(Op::Upload);
    // A separator found within the window ends the field; none within it means a broken request.
    auto findField = [&](size_t from, size_t& at) {
        // The separator is 21 bytes, so the window ends 1045 bytes past `from`: a separator may
        // begin up to 1024 bytes in and still be found whole.
        const size_t windowEnd = from + kFieldWindow + sep.size();
        at = text.substr(0, std::min(text.size(), windowEnd)).find(sep, from);
        if (at != std::string_view::npos) return Status::Complete;
        // With the window not yet full, the separator may still be on its way or cut in two
        // between reads.
        return text.size() >= windowEnd ? Status::Malformed : Status::NeedMore;
    };
    // 0 means not found yet; a real offset comes after the operation word and cannot be 0. Keeping
    // it lets later calls skip the name.
    if (passwordAt_ == 0) {
        size_t at;
        if (Status s = findField(kOpBytes, at); s != Status::Complete) return s;
        request_.account = buf_.substr(kOpBytes, at - kOpBytes);
        passwordAt_ = at + sep.size();
    }
    if (saveAt_ == 0) {
        size_t at;
        if (Status s = findField(passwordAt_, at); s != Status::Complete) return s;
        const size_t head = at + sep.size();
        // Compares as much of the head as has arrived, so wrong bytes are refused at once instead
        // of after the rest. While it is incomplete saveAt_ stays 0, and the next call finds the
        // password's separator again.
        const size_t have = std::min(text.size() - head, kUploadHead.size());
        if (text.substr(head, have) != kUploadHead.substr(0, have)) return Status::Malformed;
        if (have < kUploadHead.size()) return Status::NeedMore;
        request_.password = buf_.substr(passwordAt_, at - passwordAt_);
        saveAt_ = head + kUploadHead.size();
    }
    // The scanner is given the save from its first byte each time, so its end() counts from
    // saveAt_ and not from the newest bytes.
    switch (scanner_.scan(text.substr(saveAt_))) {
        case JsonObjectScanner::Result::NeedMore:
            return Status::NeedMore;
        case JsonObjectScanner::Result::Error:
            return Status::Malformed;
        case JsonObjectScanner::Result::Done:
            break;
    }
    const size_t end = saveAt_ + scanner_.end();
    const std::string_view rest = text.substr(end);
    // Nothing but the tail may follow the object. An incomplete tail is waited for if it matches
    // so far, and a single byte after a full one makes the request malformed.
    if (rest.size() < kUploadTail.size())
        return kUploadTail.starts_with(rest) ? Status::NeedMore : Status::Malformed;
    if (rest != kUploadTail) return Status::Malformed;
    // Copied only once the tail is confirmed, so request_.save is the JSON object alone.
    request_.save = buf_.substr(saveAt_, end - saveAt_);
    return Status::Complete;
}

std::optional<std::string_view> refuseCredentials(std::string_view account, std::string_view password) {
    if (account.empty() || password.empty()) return "账号和密码不能为空";
    // Decoding both rejects invalid UTF-8 and lets the limits below count characters: 20 Chinese
    // characters are 60 bytes but count as 20.
    auto name = plat::utf8::decodeAll(account);
    auto pass = plat::utf8::decodeAll(password);
    if (!name || !pass) return "账号或密码含有无法识别的字符";
    for (char32_t c : *name)
        if (control(c)) return "账号不能包含控制字符";
    // The first failing check supplies the message, so a name that is both too long and holds a
    // reserved word is told about the word.
    if (holdsAny(account, kNameWords)) return "账号不能包含“分割符号”“结束”“头验证”“尾验证”";
    if (name->size() > kMaxNameChars) return "账号不能超过20个字";
    for (char32_t c : *pass)
        if (control(c)) return "密码不能包含控制字符";
    if (holdsAny(password, kPasswordWords)) return "密码不能包含“分割符号”“结束”";
    if (pass->size() > kMaxPasswordChars) return "密码不能超过64个字符";
    return std::nullopt;
}

namespace reply {

std::string wrongCredentials(Op op) {
    return std::string(opWord(op)) + "账号或密码错误";
}
std::string lockedOut(Op op) {
    return std::string(opWord(op)) + "失败次数过多，已暂时锁定，请稍后再试";
}
std::string malformed(Op op) {
    return std::string(opWord(op)) + "请求格式错误";
}
std::string tooLarge(Op op) {
    // An upload gets a fixed text of its own; the other operations get their word in front, as in
    // the neighbouring replies.
    return op == Op::Upload ? std::string(kSaveTooLarge) : std::string(opWord(op)) + "请求过长";
}
std::string truncated(Op op) {
    return std::string(opWord(op)) + "请求不完整";
}
std::string busy(Op op) {
    return std::string(opWord(op)) + "服务器繁忙，请稍后再试";
}
std::string tooFrequent(Op op) {
    return std::string(opWord(op)) + "请求过于频繁，请稍后再试";
}
std::string storageDown(Op op) {
    return std::string(opWord(op)) + "云端存储暂时不可用，请稍后再试";
}

std::string download(std::string_view save) {
    std::string out;
    // Sized for all four parts, so a large save is appended without the string growing on the way.
    out.reserve(kOpBytes + kDownloadTag.size() + save.size() + kDownloadEnd.size());
    out += opWord(Op::Download);
    out += kDownloadTag;
    out += save;
    out += kDownloadEnd;
    return out;
}

}  // namespace reply

}  // namespace svc::wire
