// Cloud-save requests as they arrive from the network, in pieces cut anywhere: the reader comes to the
// same result as for the same bytes in one piece, reads an upload only when its save is one whole JSON
// object between the markers, and never holds much more than its limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/common.h"
#include "services/json_scan.h"
#include "services/protocol.h"

namespace {

using svc::wire::RequestReader;
using Status = RequestReader::Status;

// Small enough that inputs of a few kilobytes reach the limit, and above the bound of the other requests.
constexpr size_t kMaxUpload = 6000;

bool sameRequest(const svc::wire::Request& a, const svc::wire::Request& b) {
    return a.op == b.op && a.account == b.account && a.password == b.password && a.save == b.save;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    RequestReader pieced(kMaxUpload);
    for (std::string_view piece : fuzz::pieces(input))
        if (pieced.feed(piece) != Status::NeedMore) break;
    const bool closedEarly = pieced.status() == Status::NeedMore;
    if (closedEarly) pieced.finish();
    if (pieced.bytes() > kMaxUpload + 1) fuzz::finding("the reader holds more than its limit");

    // The same bytes in one piece.
    RequestReader whole(kMaxUpload);
    const std::string_view held = input.substr(input.empty() ? 0 : 1).substr(0, pieced.bytes());
    whole.feed(held);
    if (closedEarly) whole.finish();
    if (whole.status() != pieced.status()) fuzz::finding("the result depends on how the bytes were cut");

    if (pieced.status() != Status::Complete) return 0;
    const svc::wire::Request& req = pieced.request();
    if (!sameRequest(req, whole.request()))
        fuzz::finding("the request read depends on how the bytes were cut");
    if (req.account.find(svc::wire::separator(req.op)) != std::string::npos)
        fuzz::finding("an account name holds the separator");
    if (req.op == svc::wire::Op::Upload) {
        svc::JsonObjectScanner scan;
        if (scan.scan(req.save) != svc::JsonObjectScanner::Result::Done || scan.end() != req.save.size())
            fuzz::finding("an upload was read whose save is not one JSON object", req.save);
    } else if (!req.save.empty()) {
        fuzz::finding("a save outside an upload");
    }
    (void)svc::wire::refuseCredentials(req.account, req.password);
    return 0;
}
